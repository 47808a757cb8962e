/*
 * BamFormatAuxiliary: reusable scratch buffers for SAM formatting (decoded bases, quality text).
 * They only grow, so formatting many records allocates only for the longest one.
 */
#ifndef TARVIC_ALNIO_BAMFORMATAUXILIARY_HPP
#define TARVIC_ALNIO_BAMFORMATAUXILIARY_HPP

#include <tarvic/autoarray/AutoArray.hpp>

namespace tarvic
{
	namespace alnio
	{
		struct BamFormatAuxiliary
		{
			tarvic::autoarray::AutoArray<char> seq;
			tarvic::autoarray::AutoArray<char> qual;

			BamFormatAuxiliary() : seq(), qual() {}
		};
	}
}
#endif
