/*
 * TempFileRemovalContainer: the process-wide register of temporary files and directories.
 *
 * Name every temporary file before creating it and register it with addTempFile(name): from then
 * on the file is removed when the process exits normally (atexit) and when it receives SIGINT,
 * SIGTERM, SIGPIPE, SIGHUP or SIGXFSZ (file size limit; a message goes to standard error). A
 * signal that was ignored when set-up ran stays ignored (a run under nohup survives SIGHUP); the
 * files then go at exit. A registered name is created exclusively by OutputStreamInstance.
 * Registered directories are removed after the files, in registration order. The first
 * addTempFile/addTempDirectory/setup installs the handlers and the exit hook; a process that
 * calls none of them installs nothing.
 *
 * Signal handlers are async-signal-safe: they unlink the prebuilt C strings of the register
 * (see TempFileRemovalState) and rmdir its directories; then they call the handler function that
 * was installed before set-up, or, when there was none (default or ignored), restore the
 * default disposition and raise the signal again, so that the process ends by that signal.
 *
 * addTempFile, addTempDirectory and setup may be called from any thread. Nothing here throws
 * except a failed allocation while registering.
 */
#ifndef TARVIC_UTIL_TEMPFILEREMOVALCONTAINER_HPP
#define TARVIC_UTIL_TEMPFILEREMOVALCONTAINER_HPP

#include <atomic>
#include <string>

namespace tarvic
{
	namespace util
	{
		struct TempFileRemovalContainer
		{
			static void addTempFile(std::string const & name);
			static void addTempDirectory(std::string const & name);
			static void setup();

			// removes every registered file in ascending name order, then the directories; the
			// names stay registered
			static void cleanup();
			static void removeTempFiles();
			static void removeTempDirectories();

			static void sigIntHandler(int sig);
			static void sigTermHandler(int sig);
			static void sigPipeHandler(int sig);
			static void sigHupHandler(int sig);
			static void sigXfszHandler(int sig);

			private:
			static void setupUnlocked();
			typedef void (*handler_type)(int);
			static void installHandler(int sig, handler_type handler, std::atomic<handler_type> & previous);
			static void setupTempFileRemovalRoutines();
			static void cleanupSignalSafe();
			static void handleSignal(int sig, void (*previous)(int));
			static void exitHook();
		};
	}
}
#endif
