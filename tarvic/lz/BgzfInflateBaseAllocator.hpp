/*
 * BgzfInflateBaseAllocator: makes a shared BGZF block decoder each time it is called.
 */
#ifndef TARVIC_LZ_BGZFINFLATEBASEALLOCATOR_HPP
#define TARVIC_LZ_BGZFINFLATEBASEALLOCATOR_HPP

#include <tarvic/lz/BgzfInflateBase.hpp>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateBaseAllocator
		{
			std::shared_ptr<BgzfInflateBase> operator()() const
			{
				return std::shared_ptr<BgzfInflateBase>(new BgzfInflateBase);
			}
		};
	}
}
#endif
