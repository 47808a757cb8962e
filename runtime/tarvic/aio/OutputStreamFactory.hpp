/*
 * OutputStreamFactory: opens output streams for one protocol of stream names, and renames and
 * removes directories within that protocol. Every failure throws a TarvicException.
 */
#ifndef TARVIC_AIO_OUTPUTSTREAMFACTORY_HPP
#define TARVIC_AIO_OUTPUTSTREAMFACTORY_HPP

#include <memory>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace aio
	{
		struct OutputStreamFactory
		{
			typedef std::shared_ptr<OutputStreamFactory> shared_ptr_type;

			virtual ~OutputStreamFactory() {}
			virtual std::shared_ptr<std::ostream> constructStream(std::string const & name) = 0;
			virtual void rename(std::string const & from, std::string const & to) = 0;
			virtual void rmdir(std::string const & name) = 0;
			// creates one directory with the mode (before the umask)
			virtual void mkdir(std::string const & name, unsigned int mode) = 0;
		};
	}
}
#endif
