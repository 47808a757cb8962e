/*
 * stringFunctions::tokenize(s, sep): s split at every occurrence of the non-empty separator.
 * A leading separator gives an empty first token, adjacent separators an empty token between
 * them; a trailing separator gives no empty last token, and an empty s gives no token.
 * stringFunctions::quoteForMessage(a, n): the text [a, a + n) for an error message: whole when it
 * has at most maxQuoted (256) characters, else its first 256 followed by
 * "... (<n> characters)", so that a huge input field never floods standard error.
 */
#ifndef TARVIC_UTIL_STRINGFUNCTIONS_HPP
#define TARVIC_UTIL_STRINGFUNCTIONS_HPP

#include <cstdint>
#include <deque>
#include <string>

namespace tarvic
{
	namespace util
	{
		struct stringFunctions
		{
			static std::deque<std::string> tokenize(std::string const & s, std::string const & sep);

			static constexpr uint64_t maxQuoted = 256;
			static std::string quoteForMessage(char const * a, uint64_t n);
			static std::string quoteForMessage(std::string const & s) { return quoteForMessage(s.data(), s.size()); }
		};
	}
}
#endif
