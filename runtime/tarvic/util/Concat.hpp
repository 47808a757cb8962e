/*
 * Concat: appends the whole content of an input stream (or a file by name) to an output stream.
 * A failed write throws a TarvicException; the output is not flushed.
 */
#ifndef TARVIC_UTIL_CONCAT_HPP
#define TARVIC_UTIL_CONCAT_HPP

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace util
	{
		struct Concat
		{
			// returns the number of bytes copied
			static uint64_t concat(std::istream & in, std::ostream & out);
			static uint64_t concat(std::string const & filename, std::ostream & out);
		};
	}
}
#endif
