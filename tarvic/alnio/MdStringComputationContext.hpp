/*
 * MdStringComputationContext: the reusable state of BamAlignmentDecoderBase::calculateMd.
 *
 * After calculateMd on a mapped record: mdText holds the computed MD as a NUL-terminated text,
 * nm the computed NM (inserted + deleted bases + mismatches), mdDiffers is true unless the record
 * held an MD text field equal to it, nmDiffers true unless it held an NM equal to nm, anyDiffers
 * the or of both, hadOldTags whether it held MD or NM. On an unmapped record only anyDiffers
 * changes (to false). auxFilter holds MD and NM for callers that strip the old fields before
 * appending new ones. readCodes and refCodes class bases for the comparison: A, C, G, T in either
 * case are 0..3, any other byte 4 (read) or 5 (reference), so N never matches N.
 *
 * The arrays only grow; one context per thread, reused for every record.
 */
#ifndef TARVIC_ALNIO_MDSTRINGCOMPUTATIONCONTEXT_HPP
#define TARVIC_ALNIO_MDSTRINGCOMPUTATIONCONTEXT_HPP

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamAuxFilterVector.hpp>
#include <tarvic/autoarray/AutoArray.hpp>

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct MdStringComputationContext
		{
			typedef MdStringComputationContext this_type;

			tarvic::autoarray::AutoArray<BamAlignmentDecoderBase::cigar_operation> cigarOps;
			tarvic::autoarray::AutoArray<char> mdText;
			uint8_t readCodes[256];
			uint8_t refCodes[256];
			BamAuxFilterVector auxFilter;
			uint64_t nm;
			bool mdDiffers;
			bool nmDiffers;
			bool anyDiffers;
			bool hadOldTags;

			MdStringComputationContext();
			MdStringComputationContext(this_type const &) = delete;
			this_type & operator=(this_type const &) = delete;

			// at least 2n + 1 bytes of mdText (replaced by a cleared array when smaller)
			void checkSize(uint64_t const n)
			{
				ensureMdBytes(2 * n + 1);
			}

			// at least n bytes of mdText (replaced by a cleared array when smaller)
			void ensureMdBytes(uint64_t const n)
			{
				if (mdText.size() < n)
					mdText = tarvic::autoarray::AutoArray<char>(n);
			}
		};
	}
}
#endif
