/*
 * OutputTruncation: empties an existing output file on a helper thread while the decisions run.
 *
 * Rewriting an existing output frees its blocks and drops its cached pages when the file is
 * opened for truncation: about 0.1 s per gigabyte of old output in the kernel. Opened at the start
 * of the second pass, the main thread does that while every compression worker waits for records;
 * the decisions leave processors idle, so the truncation is done there. The second pass then
 * opens (and truncates) the file as always: its checks, messages and the file it writes are the
 * same. The old content is gone from the start of the decisions instead of the second pass.
 *
 * Only a regular file that exists and is not empty is truncated, and only with a helper thread
 * to spare (at 1/1 the run stays on one thread); a file that cannot be opened is left alone
 * here, so that the second pass reports it with its own message. The name is resolved as the
 * output streams resolve it (OutputStreamFactoryContainer: "file:" prefix, a name without a
 * known protocol is a file of that name). wait() joins the helper;
 * the destructor waits too. Nothing throws.
 */
#ifndef CLONEGAUGE_OUTPUTTRUNCATION_HPP
#define CLONEGAUGE_OUTPUTTRUNCATION_HPP

#include <string>
#include <thread>

namespace clonegauge
{
	class OutputTruncation
	{
		std::thread helper;

		public:
		OutputTruncation(std::string const & name, bool helperToSpare);
		OutputTruncation(OutputTruncation const &) = delete;
		OutputTruncation & operator=(OutputTruncation const &) = delete;
		~OutputTruncation() { wait(); }

		void wait()
		{
			if (helper.joinable())
				helper.join();
		}

		// the file the name opens when it is an existing, non-empty regular file; else empty
		static std::string truncatablePath(std::string const & name);
	};
}
#endif
