/*
 * Both texts come from the stream printer; the DNA form only swaps digits for letters, so 0132
 * reads ACTG and other characters stay.
 */
#include <tarvic/fastx/SingleWordDNABitBuffer.hpp>
#include <tarvic/fastx/SingleWordDNABitBufferPrinter.hpp>

#include <sstream>

std::string tarvic::fastx::SingleWordDNABitBuffer::toString() const
{
	std::ostringstream ostr;
	ostr << *this;
	return ostr.str();
}

std::string tarvic::fastx::SingleWordDNABitBuffer::toStringDNA() const
{
	std::string s = toString();
	for (char & c : s)
		if (c >= '0' && c <= '3')
			c = "ACGT"[c - '0'];
	return s;
}
