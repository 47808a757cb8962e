/*
 * StreamFastReaderBase: the character source of a FASTA record reader over a caller's
 * std::istream (not owned), read in chunks of the given size into a reused buffer.
 *
 * getNextCharacter(): the next byte (0 to 255), or -1 at the end of the stream; getC(): the
 * number of bytes delivered so far. The stream is read to its real end (a pipe or standard
 * input as much as a file). A read error of the stream (badbit) is thrown as a TarvicException,
 * never taken for the end of the input.
 *
 * For the reader's scanning loops the unread part of the buffer is [pc, pe); fill() refills it
 * when it is used up and returns false at the end; consume(n) counts n bytes taken from it.
 */
#ifndef TARVIC_FASTX_STREAMFASTREADERBASE_HPP
#define TARVIC_FASTX_STREAMFASTREADERBASE_HPP
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <cstdint>
#include <istream>

namespace tarvic
{
	namespace fastx
	{
		struct StreamFastReaderBase
		{
			std::istream * in;
			tarvic::autoarray::AutoArray<uint8_t> buffer;
			uint8_t const * pc;
			uint8_t const * pe;
			uint64_t c;

			StreamFastReaderBase(std::istream * rin, uint64_t const chunksize)
			: in(rin), buffer(chunksize ? chunksize : 1, false), pc(buffer.begin()), pe(buffer.begin()), c(0) {}

			bool fill()
			{
				if (pc != pe)
					return true;
				in->read(reinterpret_cast<char *>(buffer.begin()), buffer.size());
				if (in->bad())
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] StreamFastReaderBase: failed to read the FASTA input" << std::endl;
					se.finish();
					throw se;
				}
				pc = buffer.begin();
				pe = pc + in->gcount();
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
