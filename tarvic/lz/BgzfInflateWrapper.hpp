/*
 * BgzfInflateWrapper: owns one BgzfInflate over a std::istream; a base class that makes the
 * reader exist before a stream built on it. Constructors as those of BgzfInflate.
 */
#ifndef TARVIC_LZ_BGZFINFLATEWRAPPER_HPP
#define TARVIC_LZ_BGZFINFLATEWRAPPER_HPP

#include <tarvic/lz/BgzfInflate.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateWrapper
		{
			BgzfInflate<std::istream> bgzf;

			BgzfInflateWrapper(std::istream & in) : bgzf(in) {}
			BgzfInflateWrapper(std::istream & in, std::ostream & copy) : bgzf(in, copy) {}
			BgzfInflateWrapper(std::istream & in, BgzfVirtualOffset const & start, BgzfVirtualOffset const & end) : bgzf(in, start, end) {}
		};
	}
}
#endif
