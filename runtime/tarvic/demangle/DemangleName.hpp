/*
 * demangleName: a readable C++ type name for messages, from the compiler's mangled name.
 */
#ifndef TARVIC_DEMANGLE_DEMANGLENAME_HPP
#define TARVIC_DEMANGLE_DEMANGLENAME_HPP

#include <string>

namespace tarvic
{
	namespace demangle
	{
		// Returns the demangled form of a mangled name, or the name itself when it cannot be demangled.
		std::string demangleName(char const * mangled);
	}
}
#endif
