#include "OutputTruncation.hpp"

#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/PosixFileOutputStreamFactory.hpp>

#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clonegauge
{
	std::string OutputTruncation::truncatablePath(std::string const & name)
	{
		if (name.empty() || name == "-")
			return std::string();
		// the file the output streams open for this name: only the file factory's outputs are
		// files; its part of a "file:" name is the path
		using tarvic::aio::OutputStreamFactoryContainer;
		if (!dynamic_cast<tarvic::aio::PosixFileOutputStreamFactory const *>(OutputStreamFactoryContainer::getFactory(name).get()))
			return std::string();
		std::string const path = OutputStreamFactoryContainer::getInnerURLPart(name);
		struct stat st;
		if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
			return std::string();
		return path;
	}

	OutputTruncation::OutputTruncation(std::string const & name, bool const helperToSpare)
	{
		std::string const path = helperToSpare ? truncatablePath(name) : std::string();
		if (path.empty())
			return;
		try
		{
			helper = std::thread([path] {
				// non-blocking: should the path have become a FIFO since the check, the open
				// fails at once instead of waiting for a reader
				int fd;
				do
					fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
				while (fd < 0 && errno == EINTR);
				if (fd >= 0)
					::close(fd);
			});
		}
		catch (std::system_error const &)
		{
			// no thread: the second pass truncates the file when it opens it, as it always does
		}
	}
}
