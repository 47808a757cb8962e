/*
 * ExternalMemoryIndexGenerator: writes a multi-level sampled index of sorted record runs.
 *
 * Per run: setup() returns the index file position where the run's block will start; put()
 * adds one sample (record with its two positions) to level 0; flush() builds the coarser
 * levels (every 2^innerlevellog-th entry of the level below, until a level holds at most
 * 2^innerlevellog entries), writes the block and returns the index file position after it.
 *
 * Block at position P for levels with c0 .. c(L-1) entries of E = S + 16 bytes each:
 * 8 bytes P + 8 + D + 16L + 8 (D = E * all entries), the entries level by level, then per
 * level (position of its first entry, entry count), then L; all numbers 8 bytes big-endian.
 * An entry is the two positions (8 bytes big-endian each) and the record's fixed-width form.
 *
 * Levels are built in temporary files prefix + "_" + level + ".ext", each registered for
 * removal before it is created and removed once copied. A second flush without setup, a put
 * without an open level-0 file and any position mismatch throw a TarvicException.
 *
 * The record type needs default construction, serialise(std::ostream &) and the static
 * getSerialisedObjectSize().
 */
#ifndef TARVIC_INDEX_EXTERNALMEMORYINDEXGENERATOR_HPP
#define TARVIC_INDEX_EXTERNALMEMORYINDEXGENERATOR_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/sorting/SortIo.hpp>
#include <tarvic/util/NumberSerialisation.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace index
	{
		template<typename data_type, unsigned int baselevellog, unsigned int innerlevellog>
		struct ExternalMemoryIndexGenerator
		{
			typedef ExternalMemoryIndexGenerator<data_type, baselevellog, innerlevellog> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			static uint64_t constexpr base_index_step = 1ull << baselevellog;
			static uint64_t constexpr inner_index_step = 1ull << innerlevellog;

			std::string tmpprefix;
			std::unique_ptr<std::ostream> levelZero;
			std::vector<uint64_t> levelcnts;
			std::unique_ptr<std::ostream> PCOS;
			std::ostream & COS;
			bool flushed;

			static std::string const & checkPrefix(std::string const & prefix)
			{
				if (prefix.empty())
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] ExternalMemoryIndexGenerator: temporary prefix is empty" << std::endl;
					se.finish();
					throw se;
				}
				return prefix;
			}

			// the name of a level's temporary file, registered for removal as it is formed
			std::string getLevelFileName(uint64_t const level) const
			{
				std::ostringstream ostr;
				ostr << tmpprefix << "_" << level << ".ext";
				std::string const name = ostr.str();
				tarvic::sorting::SortIo::registerTempFile(name);
				return name;
			}

			void openLevelZero()
			{
				levelZero.reset();
				std::string const name = getLevelFileName(0);
				tarvic::sorting::SortIo::removeFile(name);
				levelZero = tarvic::sorting::SortIo::openOutput(name);
				levelcnts.assign(1, 0);
			}

			ExternalMemoryIndexGenerator(std::string const & indexfilename, std::string const & rtmpprefix)
			: tmpprefix(checkPrefix(rtmpprefix)), levelZero(), levelcnts(), PCOS(), COS(openIndex(indexfilename)), flushed(false)
			{
				openLevelZero();
			}

			std::ostream & openIndex(std::string const & indexfilename)
			{
				PCOS = tarvic::sorting::SortIo::openOutput(indexfilename);
				return *PCOS;
			}

			~ExternalMemoryIndexGenerator()
			{
				levelZero.reset();
				if (!flushed)
					tarvic::sorting::SortIo::removeFile(getLevelFileName(0));
			}

			uint64_t getPosition()
			{
				return static_cast<uint64_t>(COS.tellp());
			}

			uint64_t setup()
			{
				flushed = false;
				openLevelZero();
				return getPosition();
			}

			void put(data_type const & D, std::pair<uint64_t, uint64_t> const & P)
			{
				if (!levelZero)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] ExternalMemoryIndexGenerator::put: no run is open (setup() was not called)" << std::endl;
					se.finish();
					throw se;
				}
				::tarvic::util::NumberSerialisation::serialiseNumber(*levelZero, P.first);
				::tarvic::util::NumberSerialisation::serialiseNumber(*levelZero, P.second);
				D.serialise(*levelZero);
				levelcnts[0] += 1;
			}

			[[noreturn]] static void throwPosition(char const * what, uint64_t const pos, uint64_t const exppos)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] ExternalMemoryIndexGenerator::flush: " << what << " OSIpos=" << pos << " exppos=" << exppos << std::endl;
				se.finish();
				throw se;
			}

			static void checkStream(std::ostream & out, std::string const & name)
			{
				out.flush();
				if (!out)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] ExternalMemoryIndexGenerator::flush: failed to write " << name << std::endl;
					se.finish();
					throw se;
				}
			}

			uint64_t flush()
			{
				if (flushed)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "ExternalMemoryIndexGenerator::flush(): generator is already flushed" << std::endl;
					se.finish();
					throw se;
				}

				uint64_t const E = data_type::getSerialisedObjectSize() + 2 * sizeof(uint64_t);
				checkStream(*levelZero, getLevelFileName(0));
				levelZero.reset();

				std::vector<char> entry(E);
				for (uint64_t l = 0; levelcnts[l] > inner_index_step; ++l)
				{
					uint64_t const n = levelcnts[l];
					std::unique_ptr<std::istream> in(tarvic::sorting::SortIo::openInput(getLevelFileName(l)));
					std::string const outname = getLevelFileName(l + 1);
					std::unique_ptr<std::ostream> out(tarvic::sorting::SortIo::openOutput(outname));
					uint64_t written = 0;
					for (uint64_t i = 0; i < n; ++i)
					{
						in->read(entry.data(), E);
						if (static_cast<uint64_t>(in->gcount()) != E)
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "[E] ExternalMemoryIndexGenerator::flush: level file " << getLevelFileName(l) << " ends before entry " << i << " of " << n << std::endl;
							se.finish();
							throw se;
						}
						if ((i % inner_index_step) == 0)
						{
							out->write(entry.data(), E);
							++written;
						}
					}
					checkStream(*out, outname);
					uint64_t const pos = out->tellp();
					if (pos != written * E)
						throwPosition("writing layer files", pos, written * E);
					levelcnts.push_back(written);
				}

				uint64_t const numlevels = levelcnts.size();
				uint64_t total = 0;
				std::vector<uint64_t> offsets;
				for (uint64_t l = 0; l < numlevels; ++l)
				{
					offsets.push_back(total * E);
					total += levelcnts[l];
				}
				uint64_t const D = total * E;
				uint64_t const P = getPosition();
				uint64_t const blockend = P + 8 + D + 16 * numlevels + 8;

				::tarvic::util::NumberSerialisation::serialiseNumber(COS, blockend);
				for (uint64_t l = 0; l < numlevels; ++l)
				{
					std::string const name = getLevelFileName(l);
					{
						std::unique_ptr<std::istream> in(tarvic::sorting::SortIo::openInput(name));
						if (levelcnts[l])
							COS << in->rdbuf();
					}
					tarvic::sorting::SortIo::removeFile(name);
				}
				for (uint64_t l = 0; l < numlevels; ++l)
				{
					::tarvic::util::NumberSerialisation::serialiseNumber(COS, P + 8 + offsets[l]);
					::tarvic::util::NumberSerialisation::serialiseNumber(COS, levelcnts[l]);
				}
				::tarvic::util::NumberSerialisation::serialiseNumber(COS, numlevels);

				COS.flush();
				if (!COS)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] ExternalMemoryIndexGenerator::flush: failed to write index file" << std::endl;
					se.finish();
					throw se;
				}
				uint64_t const pos = getPosition();
				if (pos != blockend)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] ExternalMemoryIndexGenerator::flush: output stream OSIpos=" << pos << " exppos=" << blockend << "curp=" << P << " numlevels=" << numlevels << std::endl;
					se.finish();
					throw se;
				}

				flushed = true;
				return pos;
			}
		};
	}
}
#endif
