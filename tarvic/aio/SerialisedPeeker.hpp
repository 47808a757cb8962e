/*
 * SerialisedPeeker: reads a file of serialised records (a type with deserialise(std::istream &))
 * strictly forwards, with a look-ahead of one record.
 *
 * SerialisedPeeker(filename) opens the file (the stream layer throws a TarvicException when it
 * cannot). peekNext(d): copies the next record to d without consuming it; false at the end of the
 * file. getNext(d): the same, consuming the record. A file that ends inside a record (its length
 * is not a whole number of records) throws a TarvicException naming the file rather than ending
 * early; so does a read error. The peeker owns its stream and closes it on destruction; it
 * belongs to one thread.
 *
 * A record type of fixed size (a static serialisedSize and a static fromBytes(char const *)) is
 * read in blocks of many records, decoded from memory, rather than with a stream call (and a
 * look-ahead) per record; the records and the errors are the same.
 */
#ifndef TARVIC_AIO_SERIALISEDPEEKER_HPP
#define TARVIC_AIO_SERIALISEDPEEKER_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace tarvic
{
	namespace aio
	{
		template<typename _data_type>
		struct SerialisedPeeker
		{
			typedef _data_type data_type;
			typedef SerialisedPeeker<data_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			private:
			std::string filename;
			std::unique_ptr<tarvic::aio::InputStreamInstance> ISI;
			std::istream & in;
			data_type slot;
			bool slotfull;

			static constexpr bool fixedSize = requires(char const * p) {
				{ data_type::serialisedSize } -> std::convertible_to<uint64_t>;
				{ data_type::fromBytes(p) } -> std::convertible_to<data_type>;
			};
			// fixed-size records: the bytes read but not yet decoded are block[blockPos, blockEnd)
			std::vector<char> block;
			uint64_t blockPos = 0;
			uint64_t blockEnd = 0;

			[[noreturn]] void throwCut() const
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] SerialisedPeeker: file " << filename << " ends inside a record (truncated file?)" << std::endl;
				se.finish();
				throw se;
			}

			[[noreturn]] void throwReadError() const
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] SerialisedPeeker: failed to read file " << filename << std::endl;
				se.finish();
				throw se;
			}

			// false at the end of the file; a record cut short throws
			bool readRecord(data_type & d)
			{
				if constexpr (fixedSize)
					return readFixed(d);
				else
				{
					if (in.peek() == std::istream::traits_type::eof())
						return false;
					d.deserialise(in);
					if (!in)
						throwCut();
					return true;
				}
			}

			bool readFixed(data_type & d)
			{
				uint64_t const n = data_type::serialisedSize;
				if (blockEnd - blockPos < n)
				{
					uint64_t const rest = blockEnd - blockPos;
					if (block.empty())
						block.resize(std::max<uint64_t>(n, 16384 / n * n));
					std::memmove(block.data(), block.data() + blockPos, rest);
					blockPos = 0;
					blockEnd = rest;
					if (in)
					{
						in.read(block.data() + rest, static_cast<std::streamsize>(block.size() - rest));
						blockEnd += static_cast<uint64_t>(in.gcount());
						if (in.bad())
							throwReadError();
					}
					if (blockEnd == 0)
						return false;
					if (blockEnd < n)
						throwCut();
				}
				d = data_type::fromBytes(block.data() + blockPos);
				blockPos += n;
				return true;
			}

			public:
			SerialisedPeeker(std::string const & rfilename)
			: filename(rfilename), ISI(new tarvic::aio::InputStreamInstance(filename)), in(*ISI), slot(), slotfull(false)
			{
			}

			std::string const & getFileName() const { return filename; }

			bool peekNext(data_type & d)
			{
				if (!slotfull)
					slotfull = readRecord(slot);
				if (slotfull)
				{
					d = slot;
					return true;
				}
				return false;
			}

			bool getNext(data_type & d)
			{
				if (slotfull)
				{
					d = slot;
					slotfull = false;
					return true;
				}
				return readRecord(d);
			}
		};
	}
}
#endif
