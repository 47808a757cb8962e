/*
 * SnappyInputStreamArray: one SnappyInputStream per pair of neighbouring offsets over one shared
 * input stream (not owned): stream i reads the blocks from offsets[i] up to offsets[i + 1]. A list
 * of k offsets gives k - 1 streams (none for fewer than two). The streams may be used in any
 * alternation, from one thread.
 */
#ifndef TARVIC_LZ_SNAPPYINPUTSTREAMARRAY_HPP
#define TARVIC_LZ_SNAPPYINPUTSTREAMARRAY_HPP

#include <tarvic/lz/SnappyInputStream.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		struct SnappyInputStreamArray
		{
			typedef SnappyInputStreamArray this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			std::istream & in;
			uint64_t const n;
			tarvic::autoarray::AutoArray<SnappyInputStream::unique_ptr_type> A;

			template<typename iterator>
			static uint64_t countStreams(iterator ita, iterator ite)
			{
				uint64_t const k = std::distance(ita, ite);
				return k >= 2 ? k - 1 : 0;
			}

			template<typename iterator>
			SnappyInputStreamArray(std::istream & rin, iterator ita, iterator ite)
			: in(rin), n(countStreams(ita, ite)), A(n)
			{
				std::vector<uint64_t> const V(ita, ite);
				for (uint64_t i = 0; i < n; ++i)
					A[i] = SnappyInputStream::unique_ptr_type(new SnappyInputStream(in, V[i], true, V[i + 1]));
			}

			uint64_t size() const { return n; }

			SnappyInputStream & operator[](uint64_t const i) { return *(A[i]); }

			void setEofThrow(bool const v)
			{
				for (uint64_t i = 0; i < n; ++i)
					A[i]->setEofThrow(v);
			}
		};
	}
}
#endif
