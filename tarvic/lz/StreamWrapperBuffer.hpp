/*
 * StreamWrapperBuffer: std::streambuf over a byte source. Each underflow asks the refill policy
 * for up to buffer size bytes straight into the get area; 0 bytes is end-of-file. Up to putback
 * size bytes delivered last are kept for putback (unget). Errors of the source pass out of
 * underflow unchanged.
 *
 * The default policy, StreamReadRefill, reads from any source with read(p, n) and gcount() (a
 * std::istream, a GzipStream); BGZF sources use BgzfBlockRefill (BgzfStreamWrapperBuffer.hpp).
 */
#ifndef TARVIC_LZ_STREAMWRAPPERBUFFER_HPP
#define TARVIC_LZ_STREAMWRAPPERBUFFER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <streambuf>

namespace tarvic
{
	namespace lz
	{
		struct StreamReadRefill
		{
			template<typename source_type>
			static uint64_t refill(source_type & stream, char * const data, uint64_t const n)
			{
				stream.read(data, n);
				return stream.gcount();
			}
		};

		template<typename _source_type, typename _refill_type = StreamReadRefill>
		struct StreamWrapperBuffer : public std::streambuf
		{
			typedef _source_type source_type;
			typedef _refill_type refill_type;

			source_type & stream;
			uint64_t const buffersize;
			uint64_t const pushbackspace;
			tarvic::autoarray::AutoArray<char> buffer;
			uint64_t symsread;

			StreamWrapperBuffer(source_type & rstream, uint64_t const rbuffersize, uint64_t const rpushbackspace)
			: stream(rstream), buffersize(rbuffersize), pushbackspace(rpushbackspace),
			  buffer(buffersize + pushbackspace, false), symsread(0)
			{
				setg(buffer.end(), buffer.end(), buffer.end());
			}

			StreamWrapperBuffer(StreamWrapperBuffer const &) = delete;
			StreamWrapperBuffer & operator=(StreamWrapperBuffer const &) = delete;

			// bytes delivered by refills so far
			uint64_t getSymsRead() const { return symsread; }

			protected:
			int_type underflow() override
			{
				if (gptr() < egptr())
					return traits_type::to_int_type(*gptr());

				uint64_t const putbackcopy = std::min<uint64_t>(pushbackspace, gptr() - eback());
				char * const data = buffer.begin() + pushbackspace;
				if (putbackcopy)
					std::memmove(data - putbackcopy, gptr() - putbackcopy, putbackcopy);

				uint64_t const n = refill_type::refill(stream, data, buffersize);

				symsread += n;
				setg(data - putbackcopy, data, data + n);

				if (!n)
					return traits_type::eof();
				return traits_type::to_int_type(*gptr());
			}
		};
	}
}
#endif
