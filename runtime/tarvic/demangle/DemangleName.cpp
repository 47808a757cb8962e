/*
 * Demangles through the C++ ABI runtime, whose malloc-allocated result is released with free, and
 * falls back to the input on failure.
 */
#include <tarvic/demangle/DemangleName.hpp>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string tarvic::demangle::demangleName(char const * mangled)
{
	int status = 0;
	std::unique_ptr<char, void (*)(void *)> res(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
	if (status == 0 && res)
		return std::string(res.get());
	return std::string(mangled);
}
