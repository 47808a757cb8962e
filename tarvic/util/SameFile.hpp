/*
 * SameFile: whether two names denote one file, so that a program can refuse an output that would
 * overwrite one of its inputs before it opens anything.
 *
 * sameFile(a, b): true when the names are equal, or when both exist and are the same file (the
 * same device and inode: another path, a hard or symbolic link); false otherwise, also when
 * either cannot be examined. Throws nothing.
 */
#ifndef TARVIC_UTIL_SAMEFILE_HPP
#define TARVIC_UTIL_SAMEFILE_HPP

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvic
{
	namespace util
	{
		inline bool sameFile(std::string const & a, std::string const & b)
		{
			if (a == b)
				return true;
			std::error_code ec;
			bool const eq = std::filesystem::equivalent(a, b, ec);
			return !ec && eq;
		}
	}
}
#endif
