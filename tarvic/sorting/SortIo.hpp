/*
 * SortIo: the file, stream and byte-code services that the external sorts use, gathered in
 * one place.
 *
 * - encodeUTF8 / lengthUTF8 / decodeUTF8: the UTF-8 integer code for values below 2^31
 *   (encode and length throw a TarvicException for larger values).
 * - openOutput(name): a new, truncated output file; openInput(name): an existing file. Both
 *   throw a TarvicException when the file cannot be opened.
 * - registerTempFile(name): register the name for removal at exit and on fatal signals; call it
 *   before the file is created. removeFile(name): remove the file (absent files are ignored).
 *   renameFile(from, to): rename, replacing `to`; throws on failure.
 * - CountStream: an output stream that stores nothing and counts the bytes written (after
 *   flush). RangeStream: an input stream over a caller's byte range, which can be re-pointed.
 */
#ifndef TARVIC_SORTING_SORTIO_HPP
#define TARVIC_SORTING_SORTIO_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/UTF8.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace tarvic
{
	namespace sorting
	{
		struct SortIo
		{
			[[noreturn]] static void throwUTF8Range(uint64_t const x);

			static uint64_t lengthUTF8(uint64_t const x)
			{
				if (x >= (1ull << 31))
					throwUTF8Range(x);
				return ::tarvic::util::UTF8::lengthUTF8(static_cast<uint32_t>(x));
			}

			template<typename sink_type>
			static uint64_t encodeUTF8(uint64_t const x, sink_type & out)
			{
				if (x >= (1ull << 31))
					throwUTF8Range(x);
				return ::tarvic::util::UTF8::encodeUTF8(static_cast<uint32_t>(x), out);
			}

			// Reads one code from a byte pointer and advances it; continuation bytes are not
			// tested.
			static uint32_t decodeUTF8(uint8_t const * & p)
			{
				uint32_t const b = *(p++);
				if (b < 0x80)
					return b;
				unsigned int n = 0;
				while (n < 8 && (b & (0x80u >> n)))
					++n;
				if (n < 2 || n > 6)
					n = 6;
				uint32_t v = b & ((1u << (7 - n)) - 1);
				for (unsigned int i = 1; i < n; ++i)
					v = (v << 6) | (*(p++) & 0x3F);
				return v;
			}

			static std::unique_ptr<std::ostream> openOutput(std::string const & name);
			static std::unique_ptr<std::istream> openInput(std::string const & name);
			static void registerTempFile(std::string const & name);
			static void removeFile(std::string const & name);
			static void renameFile(std::string const & from, std::string const & to);

			struct CountBuffer : public std::streambuf
			{
				char area[16];
				uint64_t count;

				CountBuffer() : count(0) { setp(area, area + sizeof(area)); }

				int_type overflow(int_type c) override
				{
					count += pptr() - pbase();
					setp(area, area + sizeof(area));
					if (!traits_type::eq_int_type(c, traits_type::eof()))
						++count;
					return traits_type::not_eof(c);
				}
				std::streamsize xsputn(char const *, std::streamsize n) override
				{
					count += n;
					return n;
				}
				int sync() override
				{
					count += pptr() - pbase();
					setp(area, area + sizeof(area));
					return 0;
				}
			};

			struct CountStream : private CountBuffer, public std::ostream
			{
				CountStream() : CountBuffer(), std::ostream(static_cast<CountBuffer *>(this)) {}
				// bytes written since the last reset
				uint64_t getCount() { flush(); return CountBuffer::count; }
				void reset() { flush(); CountBuffer::count = 0; clear(); }
			};

			struct RangeBuffer : public std::streambuf
			{
				RangeBuffer() {}
				void setRange(uint8_t const * b, uint8_t const * e)
				{
					char * cb = const_cast<char *>(reinterpret_cast<char const *>(b));
					char * ce = const_cast<char *>(reinterpret_cast<char const *>(e));
					setg(cb, cb, ce);
				}
				int_type underflow() override { return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof(); }
				std::streamsize xsgetn(char * p, std::streamsize n) override
				{
					std::streamsize const av = egptr() - gptr();
					std::streamsize const c = n < av ? n : av;
					std::char_traits<char>::copy(p, gptr(), c);
					gbump(static_cast<int>(c));
					return c;
				}
			};

			struct RangeStream : private RangeBuffer, public std::istream
			{
				RangeStream() : RangeBuffer(), std::istream(static_cast<RangeBuffer *>(this)) {}
				void setRange(uint8_t const * b, uint8_t const * e) { RangeBuffer::setRange(b, e); clear(); }
				// bytes not yet read
				uint64_t remaining() const { return egptr() - gptr(); }
			};

			struct RangeOutBuffer : public std::streambuf
			{
				void setRange(uint8_t * b, uint8_t * e)
				{
					setp(reinterpret_cast<char *>(b), reinterpret_cast<char *>(e));
				}
				int_type overflow(int_type) override { return traits_type::eof(); }
				uint64_t written() const { return pptr() - pbase(); }
			};

			struct RangeOutStream : private RangeOutBuffer, public std::ostream
			{
				RangeOutStream() : RangeOutBuffer(), std::ostream(static_cast<RangeOutBuffer *>(this)) {}
				void setRange(uint8_t * b, uint8_t * e) { RangeOutBuffer::setRange(b, e); clear(); }
				uint64_t written() const { return RangeOutBuffer::written(); }
			};
		};
	}
}
#endif
