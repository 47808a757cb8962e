/*
 * Formats the packed bases by filling a string from its last position.
 */
#include <tarvic/fastx/SingleWordDNABitBufferPrinter.hpp>
#include <tarvic/fastx/SingleWordDNABitBuffer.hpp>

#include <string>

std::ostream & tarvic::fastx::operator<<(std::ostream & out, SingleWordDNABitBuffer const & B)
{
	std::string s(B.k, '0');
	// With k = 3 and buffer bits 01 10 11, i = 0 puts '3' last and the text is "123".
	for (uint32_t i = 0; i < B.k; ++i)
		s[B.k - 1 - i] = static_cast<char>('0' + ((B.buffer >> (2 * i)) & 3));
	return out << s;
}
