/*
 * Builds the byte-indexed table from sequence letters to 4-bit codes.
 */
#include <tarvic/alnio/BamSeqEncodeTable.hpp>

#include <cctype>

tarvic::alnio::BamSeqEncodeTable::BamSeqEncodeTable() : A(256, false)
{
	// 16 lies outside the codes 0 to 15, marking non-bases.
	for (unsigned int i = 0; i < 256; ++i)
		A[i] = 16;
	char const * sym = "=ACMGRSVTWYHKDBN";
	for (unsigned int i = 0; i < 16; ++i)
	{
		uint8_t const c = static_cast<uint8_t>(sym[i]);
		A[c] = i;
		A[static_cast<uint8_t>(std::tolower(c))] = i;
	}
}
