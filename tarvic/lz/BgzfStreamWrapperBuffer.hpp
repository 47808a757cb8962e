/*
 * BgzfStreamWrapperBuffer: std::streambuf over a BgzfInflate. Each underflow inflates the next
 * block that holds data straight into the get area (buffer size must be at least 65536), skipping
 * empty blocks inside the stream; the empty last block or a finished range is end-of-file.
 * Up to putback size bytes delivered last are kept for putback. Errors of the reader pass out of
 * underflow as TarvicExceptions.
 */
#ifndef TARVIC_LZ_BGZFSTREAMWRAPPERBUFFER_HPP
#define TARVIC_LZ_BGZFSTREAMWRAPPERBUFFER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/BgzfInflateInfo.hpp>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <streambuf>

namespace tarvic
{
	namespace lz
	{
		template<typename _source_type>
		struct BgzfStreamWrapperBuffer : public std::streambuf
		{
			typedef _source_type source_type;

			source_type & stream;
			uint64_t const buffersize;
			uint64_t const pushbackspace;
			tarvic::autoarray::AutoArray<char> buffer;
			uint64_t symsread;

			BgzfStreamWrapperBuffer(source_type & rstream, uint64_t const rbuffersize, uint64_t const rpushbackspace)
			: stream(rstream), buffersize(rbuffersize), pushbackspace(rpushbackspace),
			  buffer(buffersize + pushbackspace, false), symsread(0)
			{
				setg(buffer.end(), buffer.end(), buffer.end());
			}

			BgzfStreamWrapperBuffer(BgzfStreamWrapperBuffer const &) = delete;
			BgzfStreamWrapperBuffer & operator=(BgzfStreamWrapperBuffer const &) = delete;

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

				uint64_t n = 0;
				while (true)
				{
					BgzfInflateInfo const info = stream.readAndInfo(data, buffersize);
					if (info.uncompressed)
					{
						n = info.uncompressed;
						break;
					}
					if (info.streameof)
						break;
				}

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
