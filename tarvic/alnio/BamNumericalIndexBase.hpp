/*
 * BamNumericalIndexBase: the name of the numerical index of a BAM file, name + ".numindex".
 *
 * The ".numindex" file gives random access to a BAM file by record number. All numbers are
 * 8-byte big-endian unsigned integers: the record count, the step (1024 as written by
 * BamNumExtractor), then for k = 0 .. ceil(count / step) - 1 the position (block offset,
 * in-block offset) of record k * step's length field. A record that begins at a block boundary
 * is entered as (next block, 0), the start the raw decoder reports. While the file is built the
 * count holds 0.
 */
#ifndef TARVIC_ALNIO_BAMNUMERICALINDEXBASE_HPP
#define TARVIC_ALNIO_BAMNUMERICALINDEXBASE_HPP
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamNumericalIndexBase
		{
			static std::string getIndexName(std::string const & name) { return name + ".numindex"; }
		};
	}
}
#endif
