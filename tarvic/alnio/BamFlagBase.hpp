/*
 * BamFlagBase: alignment flag words (PAIRED, PROPER_PAIR, ..., SUPPLEMENTARY) for options that
 * select or exclude alignments by their flags.
 *
 * stringToFlag(word): the standard BAM/SAM flag bit of one word; words match exactly, upper case
 * only. stringToFlags(list): the OR of the bits of a comma-separated list; the empty text gives
 * 0 and a trailing comma adds no word, but an empty word between two commas is an unknown word.
 * An unknown word throws a TarvicException "Unknown flag <word>" (with a line end); for a list
 * the first unknown word in list order is reported.
 *
 * bam_flags and bam_cigar_ops: the flag bits and CIGAR operation codes (M 0 ... X 8) of the
 * SAM/BAM format, the enumerations of BamAlignmentDecoderBase.hpp under this class's name.
 */
#ifndef TARVIC_ALNIO_BAMFLAGBASE_HPP
#define TARVIC_ALNIO_BAMFLAGBASE_HPP

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamFlagBase
		{
			typedef tarvic::alnio::bam_flags bam_flags;
			typedef tarvic::alnio::bam_cigar_ops bam_cigar_ops;

			static uint64_t stringToFlag(std::string const & word);
			static uint64_t stringToFlags(std::string const & list);
		};
	}
}
#endif
