/*
 * ReadGroupVectorMerge: merges the read-group lists of several inputs. Read groups equal in ID,
 * fields and library index become one merged read group; read groups sharing an ID but
 * differing otherwise get unique IDs by appended apostrophes. The merged list is ascending by
 * ID (then fields, then library index). readgroupsmapping[i][j] is the merged index of read
 * group j of input i. The inputs stay owned by the caller.
 */
#ifndef TARVIC_ALNIO_READGROUPVECTORMERGE_HPP
#define TARVIC_ALNIO_READGROUPVECTORMERGE_HPP

#include <tarvic/alnio/ReadGroup.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct ReadGroupVectorMerge
		{
			std::vector<ReadGroup> readgroups;
			std::vector<std::vector<uint64_t> > readgroupsmapping;

			// orders (input, index) pairs by the read groups they name; a strict weak order
			struct ReadGroupIndexComparator
			{
				std::vector<std::vector<ReadGroup> const *> const & inputs;
				std::vector<std::vector<std::vector<std::pair<std::string, std::string> > > > sortedfields;

				explicit ReadGroupIndexComparator(std::vector<std::vector<ReadGroup> const *> const & rinputs);
				bool operator()(std::pair<uint64_t, uint64_t> const & a, std::pair<uint64_t, uint64_t> const & b) const;
				bool equal(std::pair<uint64_t, uint64_t> const & a, std::pair<uint64_t, uint64_t> const & b) const
				{
					return !(*this)(a, b) && !(*this)(b, a);
				}
			};

			explicit ReadGroupVectorMerge(std::vector<std::vector<ReadGroup> const *> const & inputs);
		};
	}
}
#endif
