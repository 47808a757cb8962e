/*
 * HeaderLine: one parsed SAM header line ("@XY\tKK:value...").
 *
 * The constructor parses a line (without its newline): the first tab-separated field must be
 * '@' plus two characters, else TarvicException "Malformed SAM header line: " + line. Fields of
 * the form KK:value fill `fields` (a later key replaces an earlier one); any other field of a
 * non-@CO line is ignored silently (isMalformedField).
 * removeMalformedFields(text): the text without such fields; each distinct line that loses a field
 * is reported once on standard error as "Malformed SAM header line: " + line. BamHeader runs it
 * once when it sets up a header, so the text it keeps and writes holds only well-formed fields
 * and later parses of that text find nothing to report.
 * getValue() throws for a missing key. extractLines*() parse every non-empty line of a text.
 *
 * Light views for headers of millions of lines (no map per line; the views point into the text):
 * fieldsOf(line): the KK:value fields of one line as HeaderLine keeps them (malformed fields
 *   skipped, a later key replacing an earlier one, keys ascending).
 * sqLinesByName(text): every @SQ line by its SN value (a later line replacing an earlier one);
 *   throws like the constructor for a line whose first field is not '@' plus two characters,
 *   and like getValue for an @SQ line without SN.
 */
#ifndef TARVIC_ALNIO_HEADERLINE_HPP
#define TARVIC_ALNIO_HEADERLINE_HPP

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct HeaderLine
		{
			std::string line;
			std::string type;
			std::map<std::string, std::string> fields;

			HeaderLine() {}
			explicit HeaderLine(std::string const & rline);
			HeaderLine(HeaderLine const &) = default;
			HeaderLine(HeaderLine &&) = default;
			HeaderLine & operator=(HeaderLine const &) = default;
			HeaderLine & operator=(HeaderLine &&) = default;

			bool hasKey(std::string const & key) const { return fields.find(key) != fields.end(); }
			std::string const & getValue(std::string const & key) const;

			// rebuilds `line` from type and fields: canonical keys of the type first, then the rest
			void constructLine();
			// writes "\tKK:value" for the keys of a null-terminated list that are present, then
			// for every other key in ascending order
			void printAttributesInOrder(std::ostream & out, char const * const * keys) const;

			static std::vector<std::string> splitTabs(std::string const & s);
			static bool isMalformedField(std::string const & field) { return !(field.size() > 2 && field[2] == ':'); }
			static std::string removeMalformedFields(std::string const & text);

			typedef std::vector<std::pair<std::string_view, std::string_view>> field_views;
			// the line of text starting at pos (without its newline), pos moved past it; false at
			// the end of the text. pos ends above text.size() after a last line without newline.
			static bool nextLine(std::string_view const text, uint64_t & pos, std::string_view & line)
			{
				if (pos >= text.size())
					return false;
				uint64_t const high = std::min<uint64_t>(text.find('\n', pos), text.size());
				line = text.substr(pos, high - pos);
				pos = high + 1;
				return true;
			}
			// the first field is '@' plus two characters (else the constructor throws)
			static bool hasLineType(std::string_view const line)
			{
				return std::min<uint64_t>(line.find('\t'), line.size()) == 3 && line[0] == '@';
			}
			static void fieldsOf(std::string_view line, field_views & fields);
			static std::unordered_map<std::string_view, std::string_view> sqLinesByName(std::string const & text);
			static std::vector<HeaderLine> extractLines(std::string const & text);
			static std::vector<HeaderLine> extractLinesByType(std::string const & text, std::set<std::string> const & types);
			static std::vector<HeaderLine> extractLinesByType(std::string const & text, std::string const & type);
			// the @PG lines of a text, checked: IDs present and unique, every PP names an ID
			static std::vector<HeaderLine> extractProgramLines(std::string const & text);
		};
	}
}
#endif
