/*
 * CigarStringParser: CIGAR operations as SAM text, as (operation, length) pairs and as edit
 * scripts (tarvic::lcs::AlignmentTraceContainer). The text parser (parseCigarString,
 * getOperationCode) is CigarStringParserBase's; this class adds the script conversions.
 *
 * traceToCigar(trace, blocks, cigar, frontHard, frontSoft, backSoft, backHard): the clips that
 * are not 0 (H, S at the front, S, H at the back) around one pair per run of equal steps: match
 * =, mismatch X, insertion I, deletion D. blocks is scratch for getOpBlocks; cigar is grown when
 * smaller (contents kept); returns the number of pairs written from index 0.
 *
 * cigarToTrace(begin, end, trace, ignoreUnknown): I, D, = and X pairs become as many insertion,
 * deletion, match and mismatch steps; M, N, S, H and P throw "CigarStringParser::cigarToTrace():
 * unsupported CIGAR operation <code>" unless ignoreUnknown, when they are skipped; codes above 8
 * are always skipped. The trace is resized to exactly the number of steps.
 */
#ifndef TARVIC_ALNIO_CIGARSTRINGPARSER_HPP
#define TARVIC_ALNIO_CIGARSTRINGPARSER_HPP

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/CigarStringParserBase.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lcs/AlignmentTraceContainer.hpp>

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct CigarStringParser : public CigarStringParserBase
		{
			typedef tarvic::lcs::AlignmentTraceContainer trace_type;
			typedef trace_type::step_type step_type;

			template<typename blocks_array_type, typename cigar_array_type>
			static uint64_t traceToCigar(trace_type const & trace, blocks_array_type & blocks, cigar_array_type & cigar,
				uint64_t const frontHard, uint64_t const frontSoft, uint64_t const backSoft, uint64_t const backHard)
			{
				typedef typename cigar_array_type::value_type pair_type;
				uint64_t const c = (frontHard != 0) + (frontSoft != 0) + (backSoft != 0) + (backHard != 0);
				uint64_t const b = trace.getOpBlocks(blocks);
				if (cigar.size() < c + b)
					cigar.resize(c + b);
				uint64_t o = 0;
				auto put = [&](int const op, uint64_t const len) {
					cigar[o++] = pair_type(op, static_cast<typename pair_type::second_type>(len));
				};
				if (frontHard)
					put(TARVIC_ALNIO_CHARD_CLIP, frontHard);
				if (frontSoft)
					put(TARVIC_ALNIO_CSOFT_CLIP, frontSoft);
				for (uint64_t i = 0; i < b; ++i)
					put(stepToCigarOp(blocks[i].first), blocks[i].second);
				if (backSoft)
					put(TARVIC_ALNIO_CSOFT_CLIP, backSoft);
				if (backHard)
					put(TARVIC_ALNIO_CHARD_CLIP, backHard);
				return o;
			}

			template<typename iterator>
			static void cigarToTrace(iterator const begin, iterator const end, trace_type & trace, bool const ignoreUnknown = false)
			{
				uint64_t n = 0;
				for (iterator it = begin; it != end; ++it)
				{
					step_type s;
					if (cigarOpToStep(static_cast<int>((*it).first), ignoreUnknown, s))
						n += static_cast<uint64_t>((*it).second);
				}
				trace.resize(n);
				for (iterator it = end; it != begin;)
				{
					--it;
					step_type s;
					if (cigarOpToStep(static_cast<int>((*it).first), ignoreUnknown, s))
						for (uint64_t i = 0; i < static_cast<uint64_t>((*it).second); ++i)
							trace.push_front(s);
				}
			}

			static int stepToCigarOp(step_type const s);
			// false for an operation that gives no steps; throws for M, N, S, H, P unless ignoreUnknown
			static bool cigarOpToStep(int const op, bool const ignoreUnknown, step_type & s);
		};
	}
}
#endif
