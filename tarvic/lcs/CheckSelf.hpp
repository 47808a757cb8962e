/*
 * CheckSelf: the self-check of the difference aligner. With self_check false check() is always
 * true; with self_check true it is true exactly when the two positions are different memory, so
 * that aligning a string with itself never slides along the diagonal that pairs each byte with
 * itself. Positions are compared as addresses (pointers, string iterators; end positions are
 * fine, nothing is dereferenced); iterators that hold no memory are never the same.
 */
#ifndef TARVIC_LCS_CHECKSELF_HPP
#define TARVIC_LCS_CHECKSELF_HPP

#include <iterator>
#include <memory>

namespace tarvic
{
	namespace lcs
	{
		template<typename iter_a, typename iter_b, bool self_check>
		struct CheckSelf
		{
			static bool check(iter_a const pa, iter_b const pb)
			{
				if constexpr (self_check && std::contiguous_iterator<iter_a> && std::contiguous_iterator<iter_b>)
					return static_cast<void const *>(std::to_address(pa)) != static_cast<void const *>(std::to_address(pb));
				else
				{
					(void)pa;
					(void)pb;
					return true;
				}
			}
		};
	}
}
#endif
