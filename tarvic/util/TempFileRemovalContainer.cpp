#include <tarvic/util/TempFileRemovalContainer.hpp>
#include <tarvic/util/TempFileRemovalState.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

typedef tarvic::util::TempFileRemovalState state;

void tarvic::util::TempFileRemovalContainer::addTempFile(std::string const & name)
{
	state::ScopeLock slock(state::lock);
	setupUnlocked();
	state::addFileUnlocked(name);
}

void tarvic::util::TempFileRemovalContainer::addTempDirectory(std::string const & name)
{
	state::ScopeLock slock(state::lock);
	setupUnlocked();
	state::addDirectoryUnlocked(name);
}

void tarvic::util::TempFileRemovalContainer::setup()
{
	state::ScopeLock slock(state::lock);
	setupUnlocked();
}

void tarvic::util::TempFileRemovalContainer::setupUnlocked()
{
	if (!state::setupComplete)
	{
		setupTempFileRemovalRoutines();
		state::setupComplete = true;
	}
}

void tarvic::util::TempFileRemovalContainer::installHandler(int const sig, handler_type const handler, std::atomic<handler_type> & previous)
{
	// A signal ignored when the program started (SIGHUP under nohup, SIGINT for a background
	// job of a script) stays ignored: the caller asked for the run to survive it. Its temporary
	// files still go at exit.
	struct sigaction current;
	if (::sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
	{
		previous.store(SIG_IGN);
		return;
	}
	previous.store(::signal(sig, handler));
}

void tarvic::util::TempFileRemovalContainer::setupTempFileRemovalRoutines()
{
	installHandler(SIGINT, sigIntHandler, state::siginthandler);
	installHandler(SIGTERM, sigTermHandler, state::sigtermhandler);
	installHandler(SIGPIPE, sigPipeHandler, state::sigpipehandler);
	installHandler(SIGHUP, sigHupHandler, state::sighuphandler);
	installHandler(SIGXFSZ, sigXfszHandler, state::sigxfszhandler);
	std::atexit(exitHook);
}

void tarvic::util::TempFileRemovalContainer::removeTempFiles()
{
	// read from the published copy: another thread may be registering right now
	std::vector<std::string> V = state::publishedFiles.snapshot();
	std::sort(V.begin(), V.end());
	for (auto const & name : V)
		tarvic::aio::FileRemoval::removeFileNoUnregister(name);
}

void tarvic::util::TempFileRemovalContainer::removeTempDirectories()
{
	std::vector<std::string> const V = state::publishedDirectories.snapshot();
	for (auto const & name : V)
	{
		try
		{
			tarvic::aio::OutputStreamFactoryContainer::rmdir(name);
		}
		catch (...)
		{
			// a directory that is gone or not empty stays as it is
		}
	}
}

void tarvic::util::TempFileRemovalContainer::cleanup()
{
	removeTempFiles();
	removeTempDirectories();
}

void tarvic::util::TempFileRemovalContainer::exitHook()
{
	try
	{
		cleanup();
	}
	catch (...)
	{
		// allocation failure at exit: fall back to the allocation-free path
		cleanupSignalSafe();
	}
}

void tarvic::util::TempFileRemovalContainer::cleanupSignalSafe()
{
	state::publishedFiles.forEach([](char const * s) { ::unlink(s); });
	state::publishedDirectories.forEach([](char const * s) { ::rmdir(s); });
}

void tarvic::util::TempFileRemovalContainer::handleSignal(int sig, void (*previous)(int))
{
	int const saved = errno;
	cleanupSignalSafe();
	errno = saved;

	if (previous != SIG_DFL && previous != SIG_IGN && previous != SIG_ERR && previous != nullptr)
	{
		previous(sig);
		return;
	}

	// the signal is blocked while this handler runs; it is delivered, with the default
	// disposition, as soon as the handler returns
	::signal(sig, SIG_DFL);
	::raise(sig);
}

void tarvic::util::TempFileRemovalContainer::sigIntHandler(int sig) { handleSignal(sig, state::siginthandler.load()); }
void tarvic::util::TempFileRemovalContainer::sigTermHandler(int sig) { handleSignal(sig, state::sigtermhandler.load()); }
void tarvic::util::TempFileRemovalContainer::sigPipeHandler(int sig) { handleSignal(sig, state::sigpipehandler.load()); }
void tarvic::util::TempFileRemovalContainer::sigHupHandler(int sig) { handleSignal(sig, state::sighuphandler.load()); }

void tarvic::util::TempFileRemovalContainer::sigXfszHandler(int sig)
{
	// a write past the file size limit ends the run: say why, since the default action gives
	// no message of its own
	static char const message[] = "[E] file size limit exceeded (SIGXFSZ); removing temporary files\n";
	int const saved = errno;
	ssize_t const r = ::write(STDERR_FILENO, message, sizeof(message) - 1);
	(void)r;
	errno = saved;
	handleSignal(sig, state::sigxfszhandler.load());
}
