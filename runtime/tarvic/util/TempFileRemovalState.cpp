/*
 * Keeps process-wide records of temporary files and directories, each in two forms: an ordinary
 * container and a PublishedNames array that a signal handler may read while it grows. The Unlocked
 * methods update both forms and take no lock themselves, so their callers must hold it.
 */
#include <tarvic/util/TempFileRemovalState.hpp>
#include <cstring>
#include <new>

std::set<std::string> tarvic::util::TempFileRemovalState::tmpfilenames;
std::vector<std::string> tarvic::util::TempFileRemovalState::tmpdirectories;
bool tarvic::util::TempFileRemovalState::setupComplete = false;
tarvic::util::TempFileRemovalState::SpinLock tarvic::util::TempFileRemovalState::lock;
std::atomic<tarvic::util::TempFileRemovalState::handler_type> tarvic::util::TempFileRemovalState::siginthandler{nullptr};
std::atomic<tarvic::util::TempFileRemovalState::handler_type> tarvic::util::TempFileRemovalState::sigtermhandler{nullptr};
std::atomic<tarvic::util::TempFileRemovalState::handler_type> tarvic::util::TempFileRemovalState::sigpipehandler{nullptr};
std::atomic<tarvic::util::TempFileRemovalState::handler_type> tarvic::util::TempFileRemovalState::sighuphandler{nullptr};
std::atomic<tarvic::util::TempFileRemovalState::handler_type> tarvic::util::TempFileRemovalState::sigxfszhandler{nullptr};
tarvic::util::TempFileRemovalState::PublishedNames tarvic::util::TempFileRemovalState::publishedFiles;
tarvic::util::TempFileRemovalState::PublishedNames tarvic::util::TempFileRemovalState::publishedDirectories;

void tarvic::util::TempFileRemovalState::PublishedNames::add(std::string const & name)
{
	// Relaxed loads are enough because writers must exclude each other; two add() calls at once
	// could claim the same slot c.
	uint64_t const c = count.load(std::memory_order_relaxed);
	char const * const * cur = names.load(std::memory_order_relaxed);

	if (c == capacity)
	{
		uint64_t const newcap = capacity ? 2 * capacity : 16;
		// One slot past the capacity links to the array this one replaces. The old array stays
		// allocated, because a signal handler may be reading it, and stays reachable through
		// that link, so leak checkers do not report it.
		char const ** A = new char const *[newcap + 1];
		// Only pointers are copied, so the old and new arrays share the same strings.
		for (uint64_t i = 0; i < c; ++i)
			A[i] = cur[i];
		for (uint64_t i = c; i < newcap; ++i)
			A[i] = nullptr;
		A[newcap] = reinterpret_cast<char const *>(cur);
		// Published after it is filled and before count grows: with 16 names stored, the 17th
		// installs a 32-slot array while count is still 16. A reader that acquires count first and
		// names second therefore gets an array large enough for that count.
		names.store(A, std::memory_order_release);
		capacity = newcap;
		cur = A;
	}

	char * s = new char[name.size() + 1];
	std::memcpy(s, name.c_str(), name.size() + 1);
	// Slot c lies beyond the published count, so a reader bounded by count does not look at it
	// until the store below, which also makes the string's bytes visible.
	const_cast<char const **>(cur)[c] = s;
	count.store(c + 1, std::memory_order_release);
}

std::vector<std::string> tarvic::util::TempFileRemovalState::PublishedNames::snapshot() const
{
	std::vector<std::string> V;
	forEach([&V](char const * s) { V.push_back(s); });
	return V;
}

void tarvic::util::TempFileRemovalState::addFileUnlocked(std::string const & name)
{
	// A name already in the set is not published again, so repeated registration uses no further
	// slots.
	if (tmpfilenames.insert(name).second)
		publishedFiles.add(name);
}

void tarvic::util::TempFileRemovalState::addDirectoryUnlocked(std::string const & name)
{
	// Directories keep their registration order and are not checked for duplicates, so a name
	// added twice is listed twice in both forms.
	tmpdirectories.push_back(name);
	publishedDirectories.add(name);
}

bool tarvic::util::TempFileRemovalState::isRegisteredFile(std::string const & name)
{
	// Takes the lock itself, unlike the Unlocked methods, so it must not be called with the lock
	// held.
	ScopeLock slock(lock);
	return tmpfilenames.find(name) != tmpfilenames.end();
}
