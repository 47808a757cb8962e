/*
 * DupTagNumbering: the tag id of a pair in the duplicate marker, so that pairs with different
 * tags (a barcode, say) are never duplicates of each other.
 *
 * Modes: none (every id 0); tag (the key is the "tag" string field of first, a zero byte, the
 * same of second, a zero byte, an absent read or field giving an empty string; the id is the
 * key's number in a trie, 1, 2, ... in the order keys are first seen);
 * nucltag (the id is the code of first's "nucltag" string shifted left by 32, ORed with the code
 * of second's; the code of an absent string is 0, of a string of at most 13 bases A/C/G/T in any
 * case their two-bit code with (length + 1) above it at bit 26; a pair either of whose strings
 * has no such code gets the trie number of their text key as for tag, with bit 63 set, a range
 * of its own).
 *
 * number(first, second) must be called in input order (the trie numbers depend on it), from one
 * thread; first or second may be null. The constructor throws a TarvicException ("tag X is
 * invalid", "nucltag X is invalid") for a field name that is not a letter followed by a letter or
 * digit; validTag tells beforehand.
 */
#ifndef TARVIC_ALNIO_DUPTAGNUMBERING_HPP
#define TARVIC_ALNIO_DUPTAGNUMBERING_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/fastx/FastATwoBitTable.hpp>
#include <tarvic/trie/SimpleTrie.hpp>

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct DupTagNumbering
		{
			enum class Mode { none, tag, nucltag };

			DupTagNumbering(Mode const mode, std::string const & field);

			Mode getMode() const { return mode; }
			uint64_t number(BamAlignment const * first, BamAlignment const * second);

			static bool validTag(std::string const & s);
			// the code of one nucleotide tag as above; false when it has none
			static bool nuclCode(char const * s, tarvic::fastx::FastATwoBitTable const & T, uint64_t & code);

			private:
			Mode const mode;
			std::string const field;
			tarvic::trie::SimpleTrie trie;
			tarvic::fastx::FastATwoBitTable const twobit;
			std::string key;

			// the trie number of the text key of the two fields
			uint64_t textNumber(char const * s1, char const * s2);
		};
	}
}
#endif
