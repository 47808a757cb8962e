/*
 * Parses CIGAR text in one pass from left to right, reading a number and then its letter, and
 * throws at the first thing that does not fit.
 */
#include <tarvic/alnio/CigarStringParserBase.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace
{
	[[noreturn]] void throwInvalid(std::string const & text, char const * why)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "[E] CigarStringParser::parseCigarString: invalid CIGAR string " << text << " (" << why << ")" << std::endl;
		se.finish();
		throw se;
	}
}

int tarvic::alnio::CigarStringParserBase::getOperationCode(char const c)
{
	switch (c)
	{
		case 'M': return 0;
		case 'I': return 1;
		case 'D': return 2;
		case 'N': return 3;
		case 'S': return 4;
		case 'H': return 5;
		case 'P': return 6;
		case '=': return 7;
		case 'X': return 8;
		default: return -1;
	}
}

std::vector<tarvic::alnio::CigarStringParserBase::cigar_operation> tarvic::alnio::CigarStringParserBase::parseCigarString(std::string const & text)
{
	std::vector<cigar_operation> V;
	if (text == "*")
		return V;

	uint64_t const maxlen = (static_cast<uint64_t>(1) << 28) - 1;
	std::string::size_type i = 0;
	while (i < text.size())
	{
		if (!(text[i] >= '0' && text[i] <= '9'))
			throwInvalid(text, "number expected");
		uint64_t len = 0;
		for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
		{
			len = len * 10 + static_cast<uint64_t>(text[i] - '0');
			// Checking after each digit keeps len small enough that the next multiplication cannot
			// overflow, however many digits follow, and that the cast to int32_t below keeps the
			// value.
			if (len > maxlen)
				throwInvalid(text, "operation length exceeds 268435455");
		}
		if (i == text.size())
			throwInvalid(text, "text ends on a number");
		// The test above guarantees that a character is left to read here. For "10M2I" the loop
		// runs twice and yields (0,10) and (1,2).
		int const op = getOperationCode(text[i++]);
		if (op < 0)
			throwInvalid(text, "unknown operation");
		V.push_back(cigar_operation(op, static_cast<int32_t>(len)));
	}
	return V;
}
