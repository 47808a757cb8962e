/*
 * Cuts strings at a separator and shortens long text for messages; both functions return new
 * strings and keep no state.
 */
#include <tarvic/util/stringFunctions.hpp>
#include <tarvic/util/FatalAssert.hpp>

std::deque<std::string> tarvic::util::stringFunctions::tokenize(std::string const & s, std::string const & sep)
{
	// An empty separator would be found at start itself and never move it forward, so the loop
	// would not end.
	TARVIC_FATAL_ASSERT(!sep.empty());
	std::deque<std::string> tokens;
	std::string::size_type start = 0;
	while (start < s.size())
	{
		std::string::size_type const p = s.find(sep, start);
		if (p == std::string::npos)
		{
			tokens.push_back(s.substr(start));
			break;
		}
		tokens.push_back(s.substr(start, p - start));
		start = p + sep.size();
	}
	return tokens;
}

std::string tarvic::util::stringFunctions::quoteForMessage(char const * a, uint64_t const n)
{
	if (n <= maxQuoted)
		return std::string(a, a + n);
	return std::string(a, a + maxQuoted) + "... (" + std::to_string(n) + " characters)";
}
