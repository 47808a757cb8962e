/*
 * Pattern: one FASTA record as the record reader (FastAReaderTemplate) delivers it: the header
 * text after ">" up to the line end, and the sequence with all white space removed.
 *
 * PatternBase holds the sequence length and the record number (counted from the reader's first
 * record id); the two further counters are 0 here. Pattern adds the header text, the sequence
 * text and a pointer to the sequence's characters (null in a new record, which prints as
 * "null").
 *
 * getShortStringId(): the header up to its first white-space character (isspace).
 * printMultiLine(out, width): ">", header, "\n", then the sequence in lines of width characters
 * (width must be at least 1; a record of length 0 gives the header line alone).
 * operator<<: ">", header, "\n", the whole sequence on one line, "\n".
 * Writes go to the stream; the caller checks its state.
 */
#ifndef TARVIC_FASTX_PATTERN_HPP
#define TARVIC_FASTX_PATTERN_HPP
#include <cassert>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		struct PatternBase
		{
			uint64_t patlen = 0;
			uint64_t patid = 0;
			uint64_t reserved0 = 0;
			uint64_t reserved1 = 0;
			virtual ~PatternBase() {}
		};

		struct Pattern : public PatternBase
		{
			std::string sid;
			std::string spattern;
			char const * pattern = nullptr;
			std::string reserved2;
			std::string reserved3;

			std::string const & getStringId() const { return sid; }

			std::string getShortStringId() const
			{
				std::string::size_type i = 0;
				while (i < sid.size() && !std::isspace(static_cast<unsigned char>(sid[i])))
					++i;
				return sid.substr(0, i);
			}

			std::ostream & printMultiLine(std::ostream & out, unsigned int const width) const
			{
				assert(width >= 1);
				// the record is assembled in one reused buffer and written at once
				thread_local std::string text;
				text.clear();
				text.reserve(sid.size() + 2 + (pattern ? patlen + patlen / width + 1 : 0));
				text.push_back('>');
				text.append(sid);
				text.push_back('\n');
				if (pattern)
					for (uint64_t i = 0; i < patlen; i += width)
					{
						uint64_t const n = (patlen - i < width) ? (patlen - i) : width;
						text.append(pattern + i, n);
						text.push_back('\n');
					}
				out.write(text.data(), text.size());
				return out;
			}
		};

		inline std::ostream & operator<<(std::ostream & out, Pattern const & P)
		{
			out.put('>');
			out.write(P.sid.data(), P.sid.size());
			out.put('\n');
			if (P.pattern)
				out.write(P.pattern, P.patlen);
			else
				out << "null";
			out.put('\n');
			return out;
		}
	}
}
#endif
