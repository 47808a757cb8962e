// fail(): the run's error exit, a TarvicException carrying msg and a line end.
#ifndef READACCORD_FAIL_HPP
#define READACCORD_FAIL_HPP

#include <tarvic/exception/TarvicException.hpp>

#include <ostream>
#include <string>

namespace accord
{
	[[noreturn]] inline void fail(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}
}
#endif
