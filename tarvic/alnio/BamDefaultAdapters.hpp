/*
 * BamDefaultAdapters: the built-in set of sequencing adapters and primers.
 *
 * getDefaultAdapters(): a complete BGZF-compressed BAM file (header, one unmapped record per
 * adapter, end-of-file block) held in a string; each record's name is the adapter's name and its
 * sequence the adapter's sequence (no qualities). Built once, on first use, by our BAM writer.
 * getAdapterList(): the same set as (name, sequence) pairs, in record order.
 */
#ifndef TARVIC_ALNIO_BAMDEFAULTADAPTERS_HPP
#define TARVIC_ALNIO_BAMDEFAULTADAPTERS_HPP

#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamDefaultAdapters
		{
			static std::vector<std::pair<std::string, std::string> > const & getAdapterList();
			static std::string const & getDefaultAdapters();
		};
	}
}
#endif
