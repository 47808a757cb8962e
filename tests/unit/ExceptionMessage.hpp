// The message of the exception a call throws, for tests that compare error texts.
#ifndef TESTS_UNIT_EXCEPTIONMESSAGE_HPP
#define TESTS_UNIT_EXCEPTIONMESSAGE_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <functional>
#include <string>

namespace orvanetest
{
	// what() of the exception of type E that f throws, or none when f returns normally;
	// exceptions of other types pass through.
	template<typename E = tarvic::exception::TarvicException>
	std::string thrownMessage(std::function<void()> const & f, std::string const & none)
	{
		try
		{
			f();
		}
		catch (E const & ex)
		{
			return ex.what();
		}
		return none;
	}
}
#endif
