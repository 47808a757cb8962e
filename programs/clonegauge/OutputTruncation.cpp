#include "OutputTruncation.hpp"

#include <tarvic/aio/URLObject.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clonegauge
{
	std::string OutputTruncation::truncatablePath(std::string const & name)
	{
		if (name.empty() || name == "-")
			return std::string();
		tarvic::aio::URLObject const url(name);
		if (!url.protocol.empty() && url.protocol != "file")
			return std::string();
		std::string const path = url.protocol.empty() ? name : url.rest;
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
		helper = std::thread([path] {
			// non-blocking: should the path have become a FIFO since the check, the open fails
			// at once instead of waiting for a reader
			int fd;
			do
				fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
			while (fd < 0 && errno == EINTR);
			if (fd >= 0)
				::close(fd);
		});
	}
}
