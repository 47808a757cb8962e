/*
 * ConstantStringHash: a perfect hash over a fixed set of entries (the read groups of a header).
 *
 * The table has 2^b slots; slot (h AND m) holds the index of the entry whose hash() is h, or -1.
 * b is chosen by widening the mask from 0 bits until the masked hash values of all entries are
 * distinct, then taking one bit more.
 *
 * ConstantStringHash(begin, end, maxn): every entry must offer hash() (an unsigned value). Throws
 *   a TarvicException "Cannot create perfect hash of size <= maxn for N elements" when no table
 *   of at most maxn slots separates the values; before that, each entry whose hash value repeats
 *   that of an earlier entry is reported on standard error.
 * constructShared(begin, end, maxn): the same as a shared pointer, or an empty pointer when the
 *   construction fails.
 * operator[](h): the entry index stored for h, or -1. Entries whose masked hash values coincide
 *   with h's cannot be told apart: the caller compares the names itself.
 */
#ifndef TARVIC_HASHING_CONSTANTSTRINGHASH_HPP
#define TARVIC_HASHING_CONSTANTSTRINGHASH_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/FatalAssert.hpp>

#include <cstdint>
#include <iostream>
#include <iterator>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tarvic
{
	namespace hashing
	{
		struct ConstantStringHash
		{
			typedef ConstantStringHash this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			private:
			unsigned int b;
			uint64_t n;
			uint64_t m;
			tarvic::autoarray::AutoArray<int64_t> H;

			public:
			template<typename iterator>
			ConstantStringHash(iterator ita, iterator ite, uint64_t const maxn)
			: b(0), n(1), m(0), H()
			{
				std::vector<uint64_t> hashes;
				for (iterator it = ita; it != ite; ++it)
					hashes.push_back(static_cast<uint64_t>(it->hash()));

				// Equal hash values can never be separated: no need to widen the mask for them.
				bool repeated = false;
				{
					std::unordered_set<uint64_t> seen;
					for (auto const h : hashes)
						if (!seen.insert(h).second)
							repeated = true;
				}

				bool ok = false;
				while (!ok && !repeated && b < 64)
				{
					if (n > maxn)
						break;

					std::vector<uint8_t> count(n, 0);
					ok = true;
					for (auto const h : hashes)
						if (++count[h & m] > 1)
						{
							ok = false;
							break;
						}

					b += 1;
					n <<= 1;
					m = (m << 1) | 1;
				}

				if (!ok)
				{
					std::unordered_set<uint64_t> seen;
					for (auto const h : hashes)
						if (!seen.insert(h).second)
							std::cerr << "[E] ConstantStringHash hash value " << h << " is not unique." << std::endl;

					tarvic::exception::TarvicException lme;
					lme.getStream() << "Cannot create perfect hash of size <= " << maxn << " for " << hashes.size() << " elements" << std::endl;
					lme.finish(false);
					throw lme;
				}

				tarvic::autoarray::AutoArray<int64_t> T(n, false);
				for (uint64_t i = 0; i < n; ++i)
					T[i] = -1;
				for (uint64_t i = 0; i < hashes.size(); ++i)
					T[hashes[i] & m] = static_cast<int64_t>(i);
				for (uint64_t i = 0; i < hashes.size(); ++i)
					TARVIC_FATAL_ASSERT(T[hashes[i] & m] == static_cast<int64_t>(i));
				H = T;
			}

			ConstantStringHash(ConstantStringHash const & o) : b(o.b), n(o.n), m(o.m), H(o.H.clone()) {}
			ConstantStringHash & operator=(ConstantStringHash const &) = delete;

			template<typename iterator>
			static shared_ptr_type constructShared(iterator ita, iterator ite, uint64_t const maxn)
			{
				try
				{
					return std::make_shared<this_type>(ita, ite, maxn);
				}
				catch (...)
				{
					return shared_ptr_type();
				}
			}

			shared_ptr_type sclone() const { return std::make_shared<this_type>(*this); }

			int64_t operator[](uint64_t const h) const { return H[h & m]; }

			unsigned int getBits() const { return b; }
			uint64_t size() const { return n; }
		};
	}
}
#endif
