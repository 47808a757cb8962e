/*
 * BamRawDecoderTemplate<true>: reads a BAM stream block by block and hands out each alignment
 * record as raw bytes (the encoded record after its 4-byte length field) together with the
 * BGZF positions at which it starts and ends. Nothing inside a record is decoded.
 *
 * BamRawDecoderTemplate(in, readheader, start) reads a stream the caller owns; the form with a
 * file name opens and owns the stream. start = (block offset, in-block offset): the stream is
 * sought to the block offset unless it is 0 (then it is read from where it stands and block
 * offsets count from 0), and the first in-block offset bytes of the first block are skipped.
 * With readheader a BAM header is parsed first (getHeader()).
 *
 * getPos() returns ((record bytes after the length field, length), interval); the pointer is
 * valid until the next call. A record's start is the position of its length field; its end is
 * the position after its last byte in the block where it ends, so a record that ends at a
 * block's end has (that block, its size) as end while the next one starts at (next block, 0).
 * Records may span any number of blocks; empty blocks are skipped. At the end of the stream:
 * ((null, 0), ((0, 0), (0, 0))), also on every later call. get(): getPos() without the interval.
 *
 * Errors (TarvicException): "[E] BamRawDecoder: EOF block with data", "... EOF while reading
 * header", "... EOF while reading data", a record length outside 32 .. 2^31-1 (checked before
 * anything is allocated), an in-block start offset beyond the first block, and the errors of the
 * BGZF reader (truncated or damaged block, CRC mismatch, a stream without its end-of-file block).
 * A decoder that has thrown is not used again. One thread at a time.
 */
#ifndef TARVIC_ALNIO_BAMRAWDECODER_HPP
#define TARVIC_ALNIO_BAMRAWDECODER_HPP
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamHeaderParserState.hpp>
#include <tarvic/alnio/BamRawDecoderBase.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <tarvic/lz/BgzfInflate.hpp>
#include <tarvic/lz/BgzfInflateInfo.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <algorithm>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		template<bool _throw_on_eof>
		struct BamRawDecoderTemplate : public BamRawDecoderBase
		{
			static_assert(_throw_on_eof, "only the instance that throws at a premature end is provided");

			typedef BamRawDecoderTemplate<_throw_on_eof> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::pair<uint8_t const *, uint64_t> data_type;

			// smallest and largest record length accepted (the fixed part is 32 bytes)
			static uint64_t constexpr minRecordLength = 32;
			static uint64_t constexpr maxRecordLength = 0x7fffffffull;

			private:
			std::unique_ptr<std::istream> pISI;
			std::istream & ISI;
			tarvic::lz::BgzfInflate<std::istream> inflate;
			tarvic::lz::BgzfInflateInfo info;
			bool eof;
			uint64_t blockskip;
			BamHeaderParserState bhps;
			bool readheader;
			bool headercomplete;
			uint64_t blockoffset;
			tarvic::autoarray::AutoArray<uint8_t> B;
			uint8_t * pa;
			uint8_t * pc;
			uint8_t * pe;
			BamHeader header;
			tarvic::autoarray::AutoArray<uint8_t> Astall;
			uint64_t Astallused;
			position_type stallstart;

			void init(uint64_t const offset)
			{
				headercomplete = false;
				if (offset)
				{
					ISI.clear();
					ISI.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
					ISI.clear();
				}
			}

			[[noreturn]] static void fail(char const * text)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamRawDecoder: " << text << std::endl;
				se.finish(false);
				throw se;
			}

			void checkLength(uint64_t const L, position_type const & where) const
			{
				if (L < minRecordLength || L > maxRecordLength)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] BamRawDecoder: invalid record length " << L << " at (" << where.first << ","
						<< where.second << ")" << std::endl;
					se.finish(false);
					throw se;
				}
			}

			void appendStall(uint8_t const * from, uint64_t const n)
			{
				Astall.push(Astallused, from, from + n);
			}

			// Reads the next block; false at the end of the stream.
			bool nextBlock()
			{
				blockoffset += info.blocksize;
				info = inflate.readAndInfo(reinterpret_cast<char *>(B.begin()), B.size());
				if (info.streameof)
				{
					if (info.uncompressed)
						fail("EOF block with data");
					if (readheader && !headercomplete)
						fail("EOF while reading header");
					if (Astallused)
						fail("EOF while reading data");
					eof = true;
					return false;
				}
				pa = pc = B.begin();
				pe = pa + info.uncompressed;
				if (blockskip > info.uncompressed)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] BamRawDecoder: start offset " << blockskip << " is beyond the uncompressed size "
						<< info.uncompressed << " of the block at " << blockoffset << std::endl;
					se.finish(false);
					throw se;
				}
				pc += blockskip;
				blockskip = 0;
				return true;
			}

			position_type here() const { return position_type(blockoffset, static_cast<uint64_t>(pc - pa)); }

			public:
			BamRawDecoderTemplate(std::istream & in, bool const rreadheader, position_type const & start = position_type(0, 0))
			: pISI(), ISI(in), inflate(ISI), info(), eof(false), blockskip(start.second), bhps(), readheader(rreadheader),
			  headercomplete(false), blockoffset(start.first), B(tarvic::lz::BgzfConstants::getBgzfMaxBlockSize(), false),
			  pa(B.begin()), pc(pa), pe(pa), header(), Astall(), Astallused(0), stallstart(0, 0)
			{
				init(start.first);
			}

			BamRawDecoderTemplate(std::string const & filename, bool const rreadheader, position_type const & start = position_type(0, 0))
			: pISI(new tarvic::aio::InputStreamInstance(filename)), ISI(*pISI), inflate(ISI), info(), eof(false),
			  blockskip(start.second), bhps(), readheader(rreadheader), headercomplete(false), blockoffset(start.first),
			  B(tarvic::lz::BgzfConstants::getBgzfMaxBlockSize(), false), pa(B.begin()), pc(pa), pe(pa), header(), Astall(),
			  Astallused(0), stallstart(0, 0)
			{
				init(start.first);
			}

			BamRawDecoderTemplate(this_type const &) = delete;
			this_type & operator=(this_type const &) = delete;

			BamHeader const & getHeader() const { return header; }

			std::pair<data_type, RawInterval> getPos()
			{
				while (true)
				{
					if (pc == pe)
					{
						if (eof || !nextBlock())
							return std::pair<data_type, RawInterval>(data_type(nullptr, 0), RawInterval());
					}
					else if (readheader && !headercomplete)
					{
						tarvic::util::GetCObject<uint8_t const *> G(pc);
						std::pair<bool, uint64_t> const P = bhps.parseHeader(G, static_cast<uint64_t>(pe - pc));
						if (P.first)
						{
							header.init(bhps);
							headercomplete = true;
							pc += P.second;
						}
						else
							pc = pe;
					}
					else if (Astallused)
					{
						while (Astallused < 4 && pc != pe)
							appendStall(pc++, 1);
						if (Astallused < 4)
							continue;
						uint64_t const L = static_cast<uint64_t>(Astall[0]) | (static_cast<uint64_t>(Astall[1]) << 8)
							| (static_cast<uint64_t>(Astall[2]) << 16) | (static_cast<uint64_t>(Astall[3]) << 24);
						checkLength(L, stallstart);
						if (pc != pe && Astallused < L + 4)
						{
							uint64_t const n = std::min<uint64_t>(pe - pc, L + 4 - Astallused);
							appendStall(pc, n);
							pc += n;
						}
						if (Astallused == L + 4)
						{
							Astallused = 0;
							return std::pair<data_type, RawInterval>(data_type(Astall.begin() + 4, L), RawInterval(stallstart, here()));
						}
					}
					else
					{
						uint64_t const rest = static_cast<uint64_t>(pe - pc);
						if (rest >= 4)
						{
							uint64_t const L = static_cast<uint64_t>(pc[0]) | (static_cast<uint64_t>(pc[1]) << 8)
								| (static_cast<uint64_t>(pc[2]) << 16) | (static_cast<uint64_t>(pc[3]) << 24);
							checkLength(L, here());
							if (rest >= L + 4)
							{
								position_type const start = here();
								uint8_t const * const p = pc + 4;
								pc += L + 4;
								return std::pair<data_type, RawInterval>(data_type(p, L), RawInterval(start, here()));
							}
						}
						stallstart = here();
						appendStall(pc++, 1);
					}
				}
			}

			data_type get() { return getPos().first; }
		};

		typedef BamRawDecoderTemplate<true> BamRawDecoder;
	}
}
#endif
