/*
 * PosixFileOutputStreamFactory: the "file" output factory.
 *
 * "-" is standard output (flushed, not closed). Any other name is created or truncated (mode
 * 0666 before the umask); a regular file is then written through a second descriptor of the
 * same file, so that closing it after a rewrite costs what closing a new file does (see the
 * .cpp). A name registered as a temporary file (TempFileRemovalState) is
 * created exclusively instead: whatever is at that path is unlinked (a symbolic link itself, not
 * its target), then the file is created with O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600, so that a
 * planted link or file can never receive our data.
 *
 * rename(from, to) renames, copying and removing when the two are on different file systems;
 * rmdir(name) removes an empty directory; mkdir(name, mode) creates one directory. Failures throw
 * a TarvicException.
 */
#ifndef TARVIC_AIO_POSIXFILEOUTPUTSTREAMFACTORY_HPP
#define TARVIC_AIO_POSIXFILEOUTPUTSTREAMFACTORY_HPP

#include <tarvic/aio/OutputStreamFactory.hpp>

namespace tarvic
{
	namespace aio
	{
		struct PosixFileOutputStreamFactory : public OutputStreamFactory
		{
			std::shared_ptr<std::ostream> constructStream(std::string const & name) override;
			void rename(std::string const & from, std::string const & to) override;
			void rmdir(std::string const & name) override;
			void mkdir(std::string const & name, unsigned int mode) override;
		};
	}
}
#endif
