/*
 * TempFileRemovalState: the process-wide data behind the temporary-file register
 * (tarvic::util::TempFileRemovalContainer).
 *
 * Besides the ordered set of file names and the list of directories, every registered name is
 * also published as a C string in an append-only array that a signal handler can walk without
 * locks or allocation: the array is replaced by a larger copy when full (old arrays are kept, never
 * freed), and the count is stored after the entry, so a reader that loads the count first and the
 * array second always sees complete entries. Registration and set-up are serialised by lock;
 * readers of the published arrays take no lock.
 */
#ifndef TARVIC_UTIL_TEMPFILEREMOVALSTATE_HPP
#define TARVIC_UTIL_TEMPFILEREMOVALSTATE_HPP

#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/parallel/StdSpinLock.hpp>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tarvic
{
	namespace util
	{
		struct TempFileRemovalState
		{
			typedef void (*handler_type)(int);

			typedef tarvic::parallel::StdSpinLock SpinLock;
			typedef tarvic::parallel::ScopeStdSpinLock ScopeLock;

			// append-only array of C strings, readable from a signal handler
			struct PublishedNames
			{
				std::atomic<char const * const *> names{nullptr};
				std::atomic<uint64_t> count{0};
				uint64_t capacity = 0;

				// caller holds the lock
				void add(std::string const & name);

				// calls f on every published name; async-signal-safe when f is
				template<typename function_type>
				void forEach(function_type f) const
				{
					uint64_t const c = count.load(std::memory_order_acquire);
					char const * const * const a = names.load(std::memory_order_acquire);
					for (uint64_t i = 0; i < c; ++i)
						f(a[i]);
				}

				std::vector<std::string> snapshot() const;
			};

			static std::set<std::string> tmpfilenames;
			static std::vector<std::string> tmpdirectories;
			static bool setupComplete;
			static SpinLock lock;
			static std::atomic<handler_type> siginthandler;
			static std::atomic<handler_type> sigtermhandler;
			static std::atomic<handler_type> sigpipehandler;
			static std::atomic<handler_type> sighuphandler;
			static std::atomic<handler_type> sigxfszhandler;

			static PublishedNames publishedFiles;
			static PublishedNames publishedDirectories;

			// caller holds the lock; a name already registered is kept once
			static void addFileUnlocked(std::string const & name);
			static void addDirectoryUnlocked(std::string const & name);

			// whether the name is a registered temporary file (takes the lock)
			static bool isRegisteredFile(std::string const & name);
		};
	}
}
#endif
