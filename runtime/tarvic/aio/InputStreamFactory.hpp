/*
 * InputStreamFactory: opens input streams for one protocol of stream names.
 *
 * constructStream(name) returns an open stream or throws a TarvicException saying why it
 * could not be opened. tryOpen tells whether a name could be opened for reading; the two-argument
 * form passes the bracketed parameters of the name as well.
 */
#ifndef TARVIC_AIO_INPUTSTREAMFACTORY_HPP
#define TARVIC_AIO_INPUTSTREAMFACTORY_HPP

#include <istream>
#include <memory>
#include <string>

namespace tarvic
{
	namespace aio
	{
		struct InputStreamFactory
		{
			typedef std::shared_ptr<InputStreamFactory> shared_ptr_type;

			virtual ~InputStreamFactory() {}
			virtual std::shared_ptr<std::istream> constructStream(std::string const & name) = 0;
			virtual bool tryOpen(std::string const & name) = 0;
			virtual bool tryOpen(std::string const & name, std::string const & /* parameters */) { return tryOpen(name); }
		};
	}
}
#endif
