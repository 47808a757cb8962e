/*
 * ChromosomeVectorMerge: merges the reference lists of several inputs into one list.
 *
 * References compare by StrCmpNum of their names, then by length, then (with compareKV) by
 * their sorted extra @SQ fields; equal references collapse into the first one seen. The
 * merged order respects the reference order of every input when one such order exists
 * (topological true); otherwise it is the sorted order (topological false; the caller decides
 * what that means). Names are made unique in merged order by appending apostrophes.
 * chromosomesmap[i][k] is the merged id of reference k of input i. The inputs stay owned by
 * the caller. Throws only for malformed extra fields (with compareKV).
 */
#ifndef TARVIC_ALNIO_CHROMOSOMEVECTORMERGE_HPP
#define TARVIC_ALNIO_CHROMOSOMEVECTORMERGE_HPP

#include <tarvic/alnio/Chromosome.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct ChromosomeVectorMerge
		{
			std::vector<Chromosome> chromosomes;
			std::vector<std::vector<uint64_t> > chromosomesmap;
			bool topological;

			// orders (input, index) pairs by the references they name; a strict weak order
			struct ChromosomeIndexComparator
			{
				std::vector<std::vector<Chromosome> const *> const & inputs;
				bool const compareKV;
				std::vector<std::vector<std::vector<std::pair<std::string, std::string> > > > kv;

				ChromosomeIndexComparator(std::vector<std::vector<Chromosome> const *> const & rinputs, bool const rcompareKV);
				bool operator()(std::pair<uint64_t, uint64_t> const & a, std::pair<uint64_t, uint64_t> const & b) const;
				bool equal(std::pair<uint64_t, uint64_t> const & a, std::pair<uint64_t, uint64_t> const & b) const
				{
					return !(*this)(a, b) && !(*this)(b, a);
				}
			};

			ChromosomeVectorMerge(std::vector<std::vector<Chromosome> const *> const & inputs, bool const compareKV = true);
		};
	}
}
#endif
