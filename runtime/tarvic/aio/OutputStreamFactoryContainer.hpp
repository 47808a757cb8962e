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
 *
 * Directories (sep is the path separator, '/' by default):
 * getDirectoryPath(path, sep): the ancestor directories of path, shortest first: "a/b/c" gives
 *   ".", "a", "a/b"; "c" gives "."; "/a/b/c" gives "/", "/a", "/a/b"; "/" gives "/"; "" none.
 * mkdir(name, mode): creates one directory through the factory of the name (the protocol part
 *   cut off when one is registered); fails when it cannot be created (also when it exists).
 * mkdirp(name, mode, sep): creates the directory and every missing ancestor, shortest first.
 * makeDirectoryPath(filename, mode, sep): creates every missing directory above the file.
 */
#ifndef TARVIC_AIO_OUTPUTSTREAMFACTORYCONTAINER_HPP
#define TARVIC_AIO_OUTPUTSTREAMFACTORYCONTAINER_HPP

#include <tarvic/aio/OutputStreamFactory.hpp>
#include <map>
#include <string>
#include <vector>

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

			static std::vector<std::string> getDirectoryPath(std::string const & path, char const sep = '/');
			static void mkdir(std::string const & name, unsigned int const mode);
			static void mkdirp(std::string const & name, unsigned int const mode, char const sep = '/');
			static void makeDirectoryPath(std::string const & filename, unsigned int const mode, char const sep = '/');

			private:
			static std::map<std::string, OutputStreamFactory::shared_ptr_type> const & getFactories();
		};
	}
}
#endif
