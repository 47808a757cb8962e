/*
 * Demangle: readable type names of template arguments, used in messages.
 */
#ifndef TARVIC_DEMANGLE_DEMANGLE_HPP
#define TARVIC_DEMANGLE_DEMANGLE_HPP

#include <tarvic/demangle/DemangleName.hpp>
#include <string>
#include <typeinfo>

namespace tarvic
{
	namespace demangle
	{
		// The static members all end in the free function demangleName; the templates feed it from
		// typeid.
		struct Demangle
		{
			static std::string demangleName(char const * name) { return tarvic::demangle::demangleName(name); }

			template<typename T>
			static std::string demangle() { return tarvic::demangle::demangleName(typeid(T).name()); }

			// The argument only lets T be deduced, so a derived object passed as a base reference
			// yields the base's name.
			template<typename T>
			static std::string demangle(T const &) { return demangle<T>(); }
		};
	}
}
#endif
