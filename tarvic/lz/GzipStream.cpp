/*
 * Joins the members of a gzip file by starting the next one whenever the current one returns 0 and
 * input remains; the first member starts the same way.
 */
#include <tarvic/lz/GzipStream.hpp>

namespace tarvic
{
	namespace lz
	{
		// The 64 KiB of putback match the inflater's input buffer, the most it can have to return.
		GzipStream::GzipStream(std::istream & in)
		: wrapper(in, 64 * 1024, 64 * 1024), single(wrapper), gcnt(0), totalcnt(0), eof(false)
		{
		}

		uint64_t GzipStream::read(char * p, uint64_t n)
		{
			uint64_t got = 0;
			while (got < n && !eof)
			{
				uint64_t const r = single.read(p + got, n - got);
				if (r)
				{
					got += r;
					continue;
				}
				// between members: another one follows unless the input is exhausted
				if (wrapper.peek() == std::istream::traits_type::eof())
				{
					eof = true;
					break;
				}
				single.startNewBlock();
			}
			gcnt = got;
			totalcnt += got;
			return got;
		}
	}
}
