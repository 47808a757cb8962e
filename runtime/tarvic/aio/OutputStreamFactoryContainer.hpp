/*
 * OutputStreamFactoryContainer: the process-wide table of output stream factories by protocol.
 *
 * Only "file" is registered; it serves every name whose protocol word is not registered, with
 * the whole name.
 *
 * haveFactoryForProtocol(name) / getFactory(name): as for the input table.
 * getInnerURLPart(name): with a registered protocol the text after the first colon, else the name.
 * constructStream(name): an open stream (throws the factory's error).
 * rename(from, to): within one factory its rename of the inner parts; across factories a copy
 *   and the removal of from.
 * copy(from, to): copies all data of from into to (created or truncated); throws on failure.
 * rmdir(name): removes the directory.
 */
#ifndef TARVIC_AIO_OUTPUTSTREAMFACTORYCONTAINER_HPP
#define TARVIC_AIO_OUTPUTSTREAMFACTORYCONTAINER_HPP

#include <tarvic/aio/OutputStreamFactory.hpp>
#include <map>

namespace tarvic
{
	namespace aio
	{
		struct OutputStreamFactoryContainer
		{
			static OutputStreamFactory::shared_ptr_type haveFactoryForProtocol(std::string const & name);
			static OutputStreamFactory::shared_ptr_type getFactory(std::string const & name);
			static std::string getInnerURLPart(std::string const & name);
			static std::shared_ptr<std::ostream> constructStream(std::string const & name);
			static void rename(std::string const & from, std::string const & to);
			static void copy(std::string const & from, std::string const & to);
			static void rmdir(std::string const & name);

			private:
			static std::map<std::string, OutputStreamFactory::shared_ptr_type> const & getFactories();
		};
	}
}
#endif
