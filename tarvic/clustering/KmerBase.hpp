/*
 * KmerBase: slides a window of k bases over a DNA text and reports every k-mer that holds only
 * A, C, G and T (either case) to a callback.
 *
 * kmerCallbackPosForwardOnly(sequence, n, callback, buffer, k, low, high, shift): for each window
 * start j from 0 to n - k in increasing order whose k bytes are all bases and whose code shifted
 * right by shift lies in [low, high], calls callback(code, j) (both unsigned 64-bit; the result
 * is ignored). The code packs the window's bases two bits each, the first base highest; buffer
 * must have been built for k bases and holds the last window's code afterwards. Nothing is
 * reported when n is below k. The sequence is read as bytes and not copied.
 */
#ifndef TARVIC_CLUSTERING_KMERBASE_HPP
#define TARVIC_CLUSTERING_KMERBASE_HPP

#include <tarvic/clustering/HashCreationBase.hpp>
#include <tarvic/fastx/SingleWordDNABitBuffer.hpp>

#include <cstdint>

namespace tarvic
{
	namespace clustering
	{
		struct KmerBase : public HashCreationBase
		{
			tarvic::autoarray::AutoArray<uint32_t> E;
			tarvic::autoarray::AutoArray<uint8_t> S;
			tarvic::autoarray::AutoArray<uint8_t> R;

			KmerBase() : E(createErrorMap()), S(createSymMap()), R(createRevSymMap()) {}
			KmerBase(KmerBase const &) = delete;
			KmerBase & operator=(KmerBase const &) = delete;

			template<typename iterator, typename callback_type>
			void kmerCallbackPosForwardOnly(
				iterator sequence, uint64_t const n, callback_type && callback,
				tarvic::fastx::SingleWordDNABitBuffer & buffer, uint64_t const k,
				uint64_t const low, uint64_t const high, uint64_t const shift
			) const
			{
				if (n < k)
					return;

				auto byteAt = [&](uint64_t const i) -> uint8_t { return static_cast<uint8_t>(sequence[i]); };

				buffer.reset();
				uint64_t errors = 0;
				for (uint64_t i = 0; i < k; ++i)
				{
					uint8_t const c = byteAt(i);
					errors += E[c];
					buffer.pushBackUnmasked(S[c]);
				}

				uint64_t const last = n - k;
				for (uint64_t j = 0;; ++j)
				{
					if (!errors)
					{
						uint64_t const lead = shift < 64 ? (buffer.buffer >> shift) : 0;
						if (lead >= low && lead <= high)
							callback(static_cast<uint64_t>(buffer.buffer), j);
					}
					if (j == last)
						break;
					uint8_t const out = byteAt(j);
					uint8_t const in = byteAt(j + k);
					errors -= E[out];
					buffer.pushBackMasked(S[in]);
					errors += E[in];
				}
			}
		};
	}
}
#endif
