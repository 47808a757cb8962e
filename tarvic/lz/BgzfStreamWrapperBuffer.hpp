/*
 * BgzfStreamWrapperBuffer: std::streambuf over a BgzfInflate. Each underflow inflates the next
 * block that holds data straight into the get area (buffer size must be at least 65536), skipping
 * empty blocks inside the stream; the empty last block or a finished range is end-of-file.
 * Up to putback size bytes delivered last are kept for putback. Errors of the reader pass out of
 * underflow as TarvicExceptions.
 */
#ifndef TARVIC_LZ_BGZFSTREAMWRAPPERBUFFER_HPP
#define TARVIC_LZ_BGZFSTREAMWRAPPERBUFFER_HPP

#include <tarvic/lz/BgzfInflateInfo.hpp>
#include <tarvic/lz/StreamWrapperBuffer.hpp>
#include <cstdint>

namespace tarvic
{
	namespace lz
	{
		// Refills with the next BGZF block that holds data; 0 only at the end of the stream.
		struct BgzfBlockRefill
		{
			template<typename source_type>
			static uint64_t refill(source_type & stream, char * const data, uint64_t const n)
			{
				while (true)
				{
					BgzfInflateInfo const info = stream.readAndInfo(data, n);
					if (info.uncompressed)
						return info.uncompressed;
					if (info.streameof)
						return 0;
				}
			}
		};

		template<typename source_type>
		using BgzfStreamWrapperBuffer = StreamWrapperBuffer<source_type, BgzfBlockRefill>;
	}
}
#endif
