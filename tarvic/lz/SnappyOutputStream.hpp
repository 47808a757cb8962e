/*
 * SnappyOutputStream: writes bytes as a sequence of independently snappy-compressed blocks to an
 * output stream (not owned). Block: uncompressed length U and compressed length C as 8-byte
 * big-endian numbers, then the C bytes; U is at most the buffer size; an empty buffer writes no
 * block.
 *
 * write/put collect bytes and write a block whenever the buffer is full. flush() writes the
 * pending bytes as a block (the stream itself is not flushed) and throws the TarvicException
 * "Failed to flush SnappyOutputStream." when the stream has failed. getOffset() is (bytes written
 * by this writer so far, bytes pending): the block file offset, relative to where the writer
 * started, and the offset inside that block of the next byte. pack() makes the blocks of a
 * stretch of bytes away from the stream (on another thread, say) and writePacked() writes them:
 * the same bytes as writing the stretch between two flushes. The destructor writes the pending
 * block and never throws; call flush() to learn of errors.
 */
#ifndef TARVIC_LZ_SNAPPYOUTPUTSTREAM_HPP
#define TARVIC_LZ_SNAPPYOUTPUTSTREAM_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/SnappyCompress.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace tarvic
{
	namespace lz
	{
		template<typename _stream_type = std::ostream>
		struct SnappyOutputStream
		{
			typedef _stream_type stream_type;
			typedef SnappyOutputStream<stream_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			stream_type & out;
			tarvic::autoarray::AutoArray<char> B;
			char * const pa;
			char * pc;
			char * const pe;
			uint64_t c;
			std::string compbuf;

			SnappyOutputStream(stream_type & rout, uint64_t const bufsize = 64 * 1024)
			: out(rout), B(std::max<uint64_t>(bufsize, 1), true), pa(B.begin()), pc(pa), pe(B.end()), c(0)
			{
			}

			~SnappyOutputStream()
			{
				try
				{
					flush();
				}
				catch (...)
				{
				}
			}

			SnappyOutputStream(SnappyOutputStream const &) = delete;
			SnappyOutputStream & operator=(SnappyOutputStream const &) = delete;

			void write(char const * p, uint64_t n)
			{
				while (n)
				{
					uint64_t const k = std::min<uint64_t>(n, pe - pc);
					std::memcpy(pc, p, k);
					pc += k;
					p += k;
					n -= k;
					if (pc == pe)
						flush();
				}
			}

			void put(int const ch)
			{
				*(pc++) = static_cast<char>(ch);
				if (pc == pe)
					flush();
			}

			void flush()
			{
				uint64_t const u = pc - pa;
				pc = pa;
				if (!u)
					return;
				SnappyCompress::compress(pa, u, compbuf);
				tarvic::util::NumberSerialisation::serialiseNumber(out, u);
				tarvic::util::NumberSerialisation::serialiseNumber(out, compbuf.size());
				out.write(compbuf.data(), compbuf.size());
				c += 8 + 8 + compbuf.size();
				checkStream();
			}

			void checkStream() const
			{
				if (!out)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Failed to flush SnappyOutputStream." << std::endl;
					se.finish();
					throw se;
				}
			}

			std::pair<uint64_t, uint64_t> getOffset() const
			{
				return std::pair<uint64_t, uint64_t>(c, pc - pa);
			}

			uint64_t getBufferSize() const { return pe - pa; }

			// appends to packed the blocks that write(p, n) and flush() write from an empty
			// buffer of bufsize bytes (a stretch between two flushes), so that blocks can be compressed elsewhere (on other
			// threads) and handed to writePacked() in their order
			static void pack(char const * p, uint64_t n, uint64_t const bufsize, std::string & packed, std::string & compbuf)
			{
				while (n)
				{
					uint64_t const u = std::min<uint64_t>(n, std::max<uint64_t>(bufsize, 1));
					SnappyCompress::compress(p, u, compbuf);
					for (uint64_t const v : { u, static_cast<uint64_t>(compbuf.size()) })
						for (unsigned int i = 0; i < 8; ++i)
							packed.push_back(static_cast<char>(v >> (56 - 8 * i)));
					packed.append(compbuf);
					p += u;
					n -= u;
				}
			}

			// writes the pending bytes as a block, then blocks made by pack()
			void writePacked(char const * packed, uint64_t const n)
			{
				flush();
				out.write(packed, n);
				c += n;
				checkStream();
			}
		};
	}
}
#endif
