// Lowers the file size limit of the test process for a scope, so that writes beyond it fail
// (instead of raising SIGXFSZ) as on a full disk; the old limit and handler come back at the end.
#ifndef TESTS_UNIT_FILESIZELIMIT_HPP
#define TESTS_UNIT_FILESIZELIMIT_HPP

#include <csignal>
#include <sys/resource.h>

namespace orvanetest
{
	struct FileSizeLimit
	{
		struct rlimit old;
		void (*oldHandler)(int);

		explicit FileSizeLimit(rlim_t const bytes)
		{
			::getrlimit(RLIMIT_FSIZE, &old);
			oldHandler = ::signal(SIGXFSZ, SIG_IGN);
			struct rlimit lim = old;
			lim.rlim_cur = bytes;
			::setrlimit(RLIMIT_FSIZE, &lim);
		}
		~FileSizeLimit()
		{
			::setrlimit(RLIMIT_FSIZE, &old);
			::signal(SIGXFSZ, oldHandler);
		}
		FileSizeLimit(FileSizeLimit const &) = delete;
		FileSizeLimit & operator=(FileSizeLimit const &) = delete;
	};
}
#endif
