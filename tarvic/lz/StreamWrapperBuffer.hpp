/*
 * StreamWrapperBuffer: std::streambuf over any byte source with read(p, n) and gcount() (a
 * std::istream, a GzipStream). Each underflow reads up to buffer size bytes; a read giving 0
 * bytes is end-of-file. Up to putback size bytes delivered last are kept for putback (unget).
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
		template<typename _source_type>
		struct StreamWrapperBuffer : public std::streambuf
		{
			typedef _source_type source_type;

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

				stream.read(data, buffersize);
				uint64_t const n = stream.gcount();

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
