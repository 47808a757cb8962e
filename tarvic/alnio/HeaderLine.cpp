/*
 * Parses, cleans, indexes and rebuilds SAM header text. The constructor copies one line into a
 * sorted map of fields, and the extract functions filter and check lines parsed that way. For
 * large headers sqLinesByName() avoids these copies and returns views, so the text passed in must
 * outlive its result and stay unchanged. Both routes step through the text with nextLine() and
 * have to agree on which fields count and which duplicate wins.
 */
#include <tarvic/alnio/HeaderLine.hpp>

#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			[[noreturn]] void throwMalformed(std::string const & line)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Malformed SAM header line: " << line << std::endl;
				se.finish();
				throw se;
			}

			char const * const hdKeys[] = {"VN", "SO", nullptr};
			char const * const sqKeys[] = {"SN", "LN", "AS", "M5", "SP", "UR", nullptr};
			char const * const rgKeys[] = {"ID", "CN", "DS", "DT", "FO", "KS", "LB", "PG", "PI", "PL", "PU", "SM", nullptr};
			char const * const pgKeys[] = {"ID", "PN", "CL", "PP", "DS", "VN", nullptr};
			char const * const noKeys[] = {nullptr};

			char const * const * canonicalKeys(std::string const & type)
			{
				if (type == "HD") return hdKeys;
				if (type == "SQ") return sqKeys;
				if (type == "RG") return rgKeys;
				if (type == "PG") return pgKeys;
				// A type without a list of its own gets the empty one, so printAttributesInOrder()
				// writes all its fields in ascending key order.
				return noKeys;
			}

			// every line of the text split at newlines (the text after the last newline included)
			std::vector<std::string> splitLines(std::string const & text)
			{
				std::vector<std::string> V;
				uint64_t pos = 0;
				std::string_view line;
				while (HeaderLine::nextLine(text, pos, line))
					V.emplace_back(line);
				return V;
			}
		}

		// Empty tokens between tabs are kept, but a trailing tab adds none: "a\t\tb" gives "a",
		// "", "b", while "a\t" gives only "a". An empty string gives no tokens, which callers must
		// allow for before reading the first one.
		std::vector<std::string> HeaderLine::splitTabs(std::string const & s)
		{
			std::vector<std::string> V;
			uint64_t low = 0;
			while (low < s.size())
			{
				uint64_t high = s.find('\t', low);
				if (high == std::string::npos)
					high = s.size();
				V.push_back(s.substr(low, high - low));
				low = high + 1;
			}
			return V;
		}

		HeaderLine::HeaderLine(std::string const & rline) : line(rline)
		{
			std::vector<std::string> const tokens = splitTabs(line);
			// An empty line leaves type and fields empty instead of throwing; a line that starts
			// with a tab has an empty first token and does throw.
			if (tokens.empty())
				return;
			if (tokens[0].size() != 3 || tokens[0][0] != '@')
				throwMalformed(line);
			type = tokens[0].substr(1);
			for (uint64_t i = 1; i < tokens.size(); ++i)
			{
				std::string const & t = tokens[i];
				if (!isMalformedField(t))
					fields[t.substr(0, 2)] = t.substr(3);
			}
		}

		std::string HeaderLine::removeMalformedFields(std::string const & text)
		{
			// well-formed text is copied as it is; only a line with a malformed field is split
			auto const hasMalformed = [&text](uint64_t a, uint64_t const e) {
				// A line starting with @CO carries free text, where a tab need not introduce a
				// KK:value field, so it is kept unchanged.
				if (e - a >= 3 && text.compare(a, 3, "@CO") == 0)
					return false;
				uint64_t t = text.find('\t', a);
				while (t != std::string::npos && t < e)
				{
					uint64_t const f = t + 1;
					// The search runs over the whole text and may hit a tab of a later line or
					// nothing, hence the cut at e. As t < e, f is at most e and g - f cannot wrap;
					// a trailing tab gives length 0 and counts as malformed.
					uint64_t const g = std::min<uint64_t>(text.find('\t', f), e);
					if (!(g - f > 2 && text[f + 2] == ':'))
						return true;
					t = g;
				}
				return false;
			};

			std::string out;
			out.reserve(text.size());
			std::set<std::string> warned;
			uint64_t pos = 0;
			std::string_view view;
			while (nextLine(text, pos, view))
			{
				// The offset of the view turns it back into positions in text, which the check
				// above works on.
				uint64_t const low = static_cast<uint64_t>(view.data() - text.data());
				uint64_t const high = low + view.size();
				if (!hasMalformed(low, high))
					out.append(view);
				else
				{
					std::string const line(view);
					if (warned.insert(line).second)
						std::cerr << "Malformed SAM header line: " << line << std::endl;
					std::vector<std::string> const tokens = splitTabs(line);
					// Only a line holding a tab gets here, so there is at least one token, though
					// it may be empty.
					out += tokens[0];
					for (uint64_t i = 1; i < tokens.size(); ++i)
						if (!isMalformedField(tokens[i]))
							out += "\t" + tokens[i];
				}
				// nextLine() leaves pos at size + 1 only after a last line without newline, so the
				// output ends with a newline just when the input does.
				if (pos <= text.size())
					out += '\n';
			}
			return out;
		}

		void HeaderLine::fieldsOf(std::string_view const line, field_views & fields)
		{
			fields.clear();
			uint64_t t = line.find('\t');
			while (t != std::string_view::npos)
			{
				uint64_t const f = t + 1;
				t = line.find('\t', f);
				std::string_view const field = line.substr(f, (t == std::string_view::npos) ? std::string_view::npos : t - f);
				if (field.size() > 2 && field[2] == ':')
					fields.emplace_back(field.substr(0, 2), field.substr(3));
			}
			// as the map of the constructor: keys ascending, the last value of a key kept (a line has
			// a handful of fields: a stable insertion sort)
			for (uint64_t i = 1; i < fields.size(); ++i)
				for (uint64_t j = i; j > 0 && fields[j].first < fields[j - 1].first; --j)
					std::swap(fields[j], fields[j - 1]);
			// Compacts in place, with o as the number of entries kept. The sort left equal keys in
			// line order, so overwriting the kept entry makes the last value win: AS:x followed by
			// AS:y ends as AS:y.
			uint64_t o = 0;
			for (uint64_t i = 0; i < fields.size(); ++i)
			{
				if (o && fields[o - 1].first == fields[i].first)
					fields[o - 1] = fields[i];
				else
					fields[o++] = fields[i];
			}
			fields.resize(o);
		}

		std::unordered_map<std::string_view, std::string_view> HeaderLine::sqLinesByName(std::string const & text)
		{
			std::unordered_map<std::string_view, std::string_view> M;
			field_views fields;
			uint64_t pos = 0;
			std::string_view line;
			while (nextLine(text, pos, line))
			{
				// Blank lines must be passed over first, since hasLineType() is false for them and
				// they would be reported as malformed.
				if (line.empty())
					continue;
				if (!hasLineType(line))
					throwMalformed(std::string(line));
				if (line.compare(0, 3, "@SQ") != 0)
					continue;
				fieldsOf(line, fields);
				auto const sn = std::find_if(fields.begin(), fields.end(), [](auto const & f) { return f.first == "SN"; });
				// fieldsOf() and the constructor accept the same fields, so SN is missing from
				// this object too and getValue() throws; sn is therefore not dereferenced at the
				// end of the list.
				if (sn == fields.end())
					HeaderLine(std::string(line)).getValue("SN");
				M[sn->second] = line;
			}
			return M;
		}

		std::string const & HeaderLine::getValue(std::string const & key) const
		{
			auto const it = fields.find(key);
			if (it == fields.end())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "alnio::HeaderLine::getValue called for non existent key: " << key
					<< " for line of type " << type << std::endl;
				se.finish();
				throw se;
			}
			return it->second;
		}

		void HeaderLine::printAttributesInOrder(std::ostream & out, char const * const * keys) const
		{
			// Remembers what the key list has already written, so that the second loop adds only
			// the remaining fields. An RG line with LB, ID and XX comes out as ID, LB, XX.
			std::set<std::string> printed;
			for (char const * const * k = keys; *k; ++k)
			{
				auto const it = fields.find(*k);
				if (it != fields.end())
				{
					out << '\t' << it->first << ':' << it->second;
					printed.insert(it->first);
				}
			}
			for (auto const & f : fields)
				if (printed.find(f.first) == printed.end())
					out << '\t' << f.first << ':' << f.second;
		}

		void HeaderLine::constructLine()
		{
			// Works from the map alone, so fields the constructor skipped and earlier values of a
			// repeated key do not return in the rebuilt line.
			std::ostringstream ostr;
			ostr << '@' << type;
			printAttributesInOrder(ostr, canonicalKeys(type));
			line = ostr.str();
		}

		std::vector<HeaderLine> HeaderLine::extractLines(std::string const & text)
		{
			std::vector<HeaderLine> V;
			for (auto const & l : splitLines(text))
				if (!l.empty())
					V.push_back(HeaderLine(l));
			return V;
		}

		std::vector<HeaderLine> HeaderLine::extractLinesByType(std::string const & text, std::set<std::string> const & types)
		{
			std::vector<HeaderLine> V;
			// The temporary vector lives until the loop ends, so matching lines can be moved out
			// of it without copying their strings and maps.
			for (auto & h : extractLines(text))
				if (types.find(h.type) != types.end())
					V.push_back(std::move(h));
			return V;
		}

		std::vector<HeaderLine> HeaderLine::extractLinesByType(std::string const & text, std::string const & type)
		{
			return extractLinesByType(text, std::set<std::string>{type});
		}

		std::vector<HeaderLine> HeaderLine::extractProgramLines(std::string const & text)
		{
			std::vector<HeaderLine> V = extractLinesByType(text, "PG");
			std::vector<std::string> ids;
			for (auto const & h : V)
			{
				if (!h.hasKey("ID"))
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "PG line without ID field: " << h.line << std::endl;
					se.finish();
					throw se;
				}
				ids.push_back(h.getValue("ID"));
			}
			// Sorting puts equal IDs side by side for the check below (b, a, b becomes a, b, b)
			// and is also what binary_search needs later.
			std::sort(ids.begin(), ids.end());
			for (uint64_t i = 1; i < ids.size(); ++i)
				if (ids[i - 1] == ids[i])
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "PG ID " << ids[i] << " is not unique." << std::endl;
					se.finish();
					throw se;
				}
			// Runs after all IDs are collected, so a PP may name a program line that comes later
			// in the text.
			for (auto const & h : V)
				if (h.hasKey("PP") && !std::binary_search(ids.begin(), ids.end(), h.getValue("PP")))
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "PG line " << h.line << " references unknown PG ID via PP key." << std::endl;
					se.finish();
					throw se;
				}
			return V;
		}
	}
}
