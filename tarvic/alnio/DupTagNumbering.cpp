/*
 * Gives each pair a number derived from the tag strings of its two reads, so that pairs can be
 * compared by number instead of by text. Short nucleotide tags are packed straight into the
 * number; other text goes through a trie that remembers the keys seen so far, which makes its
 * numbers depend on call order.
 */
#include <tarvic/alnio/DupTagNumbering.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cctype>

namespace tarvic
{
	namespace alnio
	{
		DupTagNumbering::DupTagNumbering(Mode const rmode, std::string const & rfield)
		: mode(rmode), field(rfield), trie(), twobit(), key()
		{
			// With mode none the field is never read, so any name is accepted.
			if (mode != Mode::none && !validTag(field))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << (mode == Mode::tag ? "tag " : "nucltag ") << field << " is invalid" << std::endl;
				se.finish();
				throw se;
			}
			// the empty key is number 0
			std::string const empty;
			trie.insert(empty.begin(), empty.end());
		}

		bool DupTagNumbering::validTag(std::string const & s)
		{
			return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) && std::isalnum(static_cast<unsigned char>(s[1]));
		}

		bool DupTagNumbering::nuclCode(char const * s, tarvic::fastx::FastATwoBitTable const & T, uint64_t & code)
		{
			code = 0;
			if (!s)
				return true;
			uint64_t len = 0;
			for (char const * c = s; *c; ++c, ++len)
			{
				char const u = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
				if (len >= 13 || (u != 'A' && u != 'C' && u != 'G' && u != 'T'))
					return false;
				code = (code << 2) | T[*c];
			}
			// Thirteen bases fill bits 0 to 25, so the length starts at bit 26. Storing length + 1
			// keeps an empty tag (1) apart from an absent one (0), and the largest value, 14,
			// keeps the code below 2^30.
			code |= (len + 1) << 26;
			return true;
		}

		uint64_t DupTagNumbering::textNumber(char const * s1, char const * s2)
		{
			key.clear();
			if (s1)
				key += s1;
			// The zero byte marks where the first tag ends; without it "AB" with "C" and "A" with
			// "BC" would share a key.
			key.push_back(0);
			if (s2)
				key += s2;
			key.push_back(0);
			return trie.insert(key.begin(), key.end());
		}

		uint64_t DupTagNumbering::number(BamAlignment const * first, BamAlignment const * second)
		{
			if (mode == Mode::none)
				return 0;
			char const * s1 = first ? first->getAuxString(field) : nullptr;
			char const * s2 = second ? second->getAuxString(field) : nullptr;
			if (mode == Mode::tag)
				return textNumber(s1, s2);
			uint64_t c1 = 0, c2 = 0;
			// As c1 is below 2^30, the shifted code stays below 2^62 and never reaches bit 63,
			// which marks the text numbers.
			if (nuclCode(s1, twobit, c1) && nuclCode(s2, twobit, c2))
				return (c1 << 32) | c2;
			// tags that do not fit the code get the number of their text, in a range of their own
			return (1ull << 63) | textNumber(s1, s2);
		}
	}
}
