/*
 * stringFunctions::tokenize(s, sep): s split at every occurrence of the non-empty separator.
 * A leading separator gives an empty first token, adjacent separators an empty token between
 * them; a trailing separator gives no empty last token, and an empty s gives no token.
 */
#ifndef TARVIC_UTIL_STRINGFUNCTIONS_HPP
#define TARVIC_UTIL_STRINGFUNCTIONS_HPP

#include <deque>
#include <string>

namespace tarvic
{
	namespace util
	{
		struct stringFunctions
		{
			static std::deque<std::string> tokenize(std::string const & s, std::string const & sep);
		};
	}
}
#endif
