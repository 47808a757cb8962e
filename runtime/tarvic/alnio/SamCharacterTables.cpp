/*
 * Fills the character class tables once, on the first call of get(), which returns that same
 * instance afterwards. The constructor clears the tables, marks ranges in one pass over the byte
 * values, then adds single punctuation characters.
 */
#include <tarvic/alnio/SamCharacterTables.hpp>

#include <cstring>

tarvic::alnio::SamCharacterTables::SamCharacterTables()
{
	// The code below only ever writes ones, so the other entries would be indeterminate without
	// this clearing.
	std::memset(rnameFirst, 0, sizeof(rnameFirst));
	std::memset(rnameOther, 0, sizeof(rnameOther));
	std::memset(seq, 0, sizeof(seq));
	std::memset(qual, 0, sizeof(qual));
	std::memset(zchar, 0, sizeof(zchar));
	std::memset(hex, 0, sizeof(hex));

	for (unsigned int c = 0; c < 256; ++c)
	{
		bool const alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
		bool const alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
		if (alnum)
			rnameFirst[c] = rnameOther[c] = 1;
		if (alpha)
			seq[c] = 1;
		if (c >= 0x21 && c <= 0x7E)
			qual[c] = 1;
		if (c >= 0x20 && c <= 0x7E)
			zchar[c] = 1;
		if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
			hex[c] = 1;
	}
	for (char const * p = "!#$%&+./:;?@^_|~-"; *p; ++p)
		rnameFirst[static_cast<uint8_t>(*p)] = rnameOther[static_cast<uint8_t>(*p)] = 1;
	// '*' and '=' are allowed only after the first character, so rnameFirst stays 0 for both.
	rnameOther[static_cast<uint8_t>('*')] = 1;
	rnameOther[static_cast<uint8_t>('=')] = 1;
	seq[static_cast<uint8_t>('=')] = 1;
	seq[static_cast<uint8_t>('.')] = 1;
}

tarvic::alnio::SamCharacterTables const & tarvic::alnio::SamCharacterTables::get()
{
	// Initialisation of a local static is thread-safe, so concurrent first calls are allowed.
	static SamCharacterTables const T;
	return T;
}
