/*
 * PosixFileInputStreamFactory: the "file" input factory. "-" is standard input (not closed);
 * any other name is opened read-only. Directories and names that cannot be opened are refused
 * with a TarvicException giving the system's error text.
 */
#ifndef TARVIC_AIO_POSIXFILEINPUTSTREAMFACTORY_HPP
#define TARVIC_AIO_POSIXFILEINPUTSTREAMFACTORY_HPP

#include <tarvic/aio/InputStreamFactory.hpp>

namespace tarvic
{
	namespace aio
	{
		struct PosixFileInputStreamFactory : public InputStreamFactory
		{
			std::shared_ptr<std::istream> constructStream(std::string const & name) override;
			bool tryOpen(std::string const & name) override;
		};
	}
}
#endif
