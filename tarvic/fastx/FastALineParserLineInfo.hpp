/*
 * FastALineParserLineInfo: one classified line of FASTA text as FastALineParser gives it: a
 * pointer to its first significant character, its type and its length.
 */
#ifndef TARVIC_FASTX_FASTALINEPARSERLINEINFO_HPP
#define TARVIC_FASTX_FASTALINEPARSERLINEINFO_HPP

#include <cstdint>

namespace tarvic
{
	namespace fastx
	{
		struct FastALineParserLineInfo
		{
			enum line_type
			{
				line_type_identifier = 0,
				line_type_base = 1,
				line_type_eof = 2
			};

			char const * line;
			int32_t linetype;
			uint64_t linelen;

			FastALineParserLineInfo() : line(nullptr), linetype(line_type_eof), linelen(0) {}
		};
	}
}
#endif
