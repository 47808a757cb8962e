/*
 * InputStreamFactoryContainer: the process-wide table of input stream factories by protocol.
 *
 * Only "file" is registered; it serves every name whose protocol word is not registered, with
 * the whole name. A name "file:path" (or "file[parameters]:path") is served with path.
 *
 * haveFactoryForProtocol(name): the factory for the name's protocol, or empty.
 * getFactory(name): that factory, else the "file" factory.
 * constructStream(name): an open stream (throws the factory's error).
 * tryOpen(name): whether the name can be opened for reading.
 */
#ifndef TARVIC_AIO_INPUTSTREAMFACTORYCONTAINER_HPP
#define TARVIC_AIO_INPUTSTREAMFACTORYCONTAINER_HPP

#include <tarvic/aio/InputStreamFactory.hpp>
#include <map>

namespace tarvic
{
	namespace aio
	{
		struct InputStreamFactoryContainer
		{
			static InputStreamFactory::shared_ptr_type haveFactoryForProtocol(std::string const & name);
			static InputStreamFactory::shared_ptr_type getFactory(std::string const & name);
			static std::shared_ptr<std::istream> constructStream(std::string const & name);
			static bool tryOpen(std::string const & name);

			private:
			static std::map<std::string, InputStreamFactory::shared_ptr_type> const & getFactories();
		};
	}
}
#endif
