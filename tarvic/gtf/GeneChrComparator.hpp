/*
 * GeneChrComparator: orders genes by their chromosome names (C string comparison, byte order).
 * It holds the start of the annotation's text pool, which must stay in place while it is used;
 * get(gene) gives the gene's chromosome name.
 */
#ifndef TARVIC_GTF_GENECHRCOMPARATOR_HPP
#define TARVIC_GTF_GENECHRCOMPARATOR_HPP

#include <tarvic/gtf/Gene.hpp>

#include <cstring>

namespace tarvic
{
	namespace gtf
	{
		struct GeneChrComparator
		{
			char const * pool;

			explicit GeneChrComparator(char const * rpool) : pool(rpool) {}

			char const * get(Gene const & G) const { return pool + G.chr_name_offset; }

			bool operator()(Gene const & A, Gene const & B) const
			{
				return std::strcmp(get(A), get(B)) < 0;
			}
		};
	}
}
#endif
