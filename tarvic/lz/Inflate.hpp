/*
 * Inflate: streaming zlib inflater reading compressed bytes from a std::istream (not owned).
 *
 * Inflate(in, windowbits): windowbits as zlib's inflateInit2 (-15 raw deflate; 0 means zlib's
 * inflateInit). read(p, n) delivers up to n bytes, fewer only at the end of the deflate data or
 * of the input; streamEnded() tells which. Corrupt data is the TarvicException
 * "Inflate::fillBuffer(): zlib state clobbered after inflate(), state is <code> output size <n>".
 * zreset() starts the next deflate stream; ungetRest() puts the input bytes read but not consumed
 * back into the input stream, which must allow that many ungets (a StreamWrapper with enough
 * putback). getCrc()/getLength(): CRC-32 and length of the bytes inflated since the last reset.
 */
#ifndef TARVIC_LZ_INFLATE_HPP
#define TARVIC_LZ_INFLATE_HPP

#include <tarvic/lz/ZlibInterface.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <cstdint>
#include <istream>
#include <string>

namespace tarvic
{
	namespace lz
	{
		struct Inflate
		{
			static constexpr uint64_t input_buffer_size = 64 * 1024;
			static constexpr uint64_t output_buffer_size = 64 * 1024;

			ZlibInterface::unique_ptr_type zstream;
			std::istream & in;
			tarvic::autoarray::AutoArray<char> inbuf;
			tarvic::autoarray::AutoArray<char> outbuf;
			uint64_t outavail;
			uint64_t outpos;
			int ret;
			uint32_t crc;
			uint64_t length;

			Inflate(std::istream & in, int windowbits = 0);
			~Inflate();
			Inflate(Inflate const &) = delete;
			Inflate & operator=(Inflate const &) = delete;

			uint64_t read(char * p, uint64_t n);
			void zreset();
			void ungetRest();
			bool streamEnded() const;
			uint32_t getCrc() const { return crc; }
			uint64_t getLength() const { return length; }

			static std::string getErrorName(int code);

			private:
			void init(int windowbits);
			bool fillBuffer();
		};
	}
}
#endif
