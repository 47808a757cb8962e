/*
 * SynchronousFastReaderBase: the character source of a FASTA record reader over a list of
 * named files (here always one), read in turn in chunks of the given size.
 *
 * The constructor skips every file whose size is not above the remaining byte offset, opens
 * the next one and seeks to what remains of the offset. A file that cannot be opened or sized
 * throws a TarvicException; so does a read error (InputStreamInstance throws on badbit).
 * getNextCharacter(): the next byte, or -1 after the last file; getC(): bytes delivered.
 * The scanning interface (pc, pe, fill, consume) is that of fastx::StreamFastReaderBase.
 */
#ifndef TARVIC_AIO_SYNCHRONOUSFASTREADERBASE_HPP
#define TARVIC_AIO_SYNCHRONOUSFASTREADERBASE_HPP
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvic
{
	namespace aio
	{
		struct SynchronousFastReaderBase
		{
			std::vector<std::string> filenames;
			uint64_t fileid;
			InputStreamInstance::unique_ptr_type stream;
			tarvic::autoarray::AutoArray<uint8_t> buffer;
			uint8_t const * pc;
			uint8_t const * pe;
			uint64_t c;

			static std::vector<std::string> singleToList(std::string const & name) { return std::vector<std::string>(1, name); }

			SynchronousFastReaderBase(std::string const & filename, uint32_t const /* numbuffers */, uint32_t const chunksize, uint64_t const offset)
			: filenames(singleToList(filename)), fileid(0), buffer(chunksize ? chunksize : 1, false), pc(buffer.begin()), pe(buffer.begin()), c(0)
			{
				setupInput(offset);
			}

			void setupInput(uint64_t offset)
			{
				while (fileid < filenames.size())
				{
					uint64_t const size = tarvic::util::GetFileSize::getFileSize(filenames[fileid]);
					if (size > offset)
						break;
					offset -= size;
					++fileid;
				}
				if (fileid < filenames.size())
				{
					stream.reset(new InputStreamInstance(filenames[fileid]));
					if (offset)
						stream->seekg(offset);
				}
			}

			bool fill()
			{
				while (pc == pe && stream)
				{
					stream->read(reinterpret_cast<char *>(buffer.begin()), buffer.size());
					pc = buffer.begin();
					pe = pc + stream->gcount();
					if (pc == pe)
					{
						stream.reset();
						if (++fileid < filenames.size())
							stream.reset(new InputStreamInstance(filenames[fileid]));
					}
				}
				return pc != pe;
			}

			void consume(uint64_t const n) { c += n; }

			int getNextCharacter()
			{
				if (!fill())
					return -1;
				++c;
				return *pc++;
			}

			uint64_t getC() const { return c; }
		};
	}
}
#endif
