/*
 * StdThread: a thread that runs one StdThreadCallable.
 *
 * The constructor takes the callable over (the argument becomes empty); start() starts the
 * thread; get_id() is its id, or a default id when not running. tryJoin() joins and drops a
 * held thread (nothing otherwise). An exception leaving run() never leaves the thread: it is
 * kept (getError()) and the flags failed/errorKept (errorHandlingFailed when even keeping it
 * failed) are set; finished is set in every case. The destructor joins a still held thread
 * before it frees the callable, so a running callable is never freed under its thread.
 */
#ifndef TARVIC_PARALLEL_STDTHREAD_HPP
#define TARVIC_PARALLEL_STDTHREAD_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/parallel/StdThreadCallable.hpp>
#include <tarvic/parallel/StdThreadJoin.hpp>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace tarvic
{
	namespace parallel
	{
		struct StdThread
		{
			typedef StdThread this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			std::string name;
			std::unique_ptr<StdThreadCallable> callable;
			std::unique_ptr<std::thread> thread;
			StdThreadJoin joiner;
			std::unique_ptr<tarvic::exception::TarvicException> error;
			std::atomic<int> failed;
			std::atomic<int> errorKept;
			std::atomic<int> errorHandlingFailed;
			std::atomic<int> finished;

			StdThread(std::unique_ptr<StdThreadCallable> & rcallable, std::string const & rname);
			StdThread(StdThread const &) = delete;
			StdThread & operator=(StdThread const &) = delete;
			virtual ~StdThread();

			void start();
			std::thread::id get_id() const;
			void tryJoin();
			void setName(std::string const &) {}

			bool hasFailed() const { return failed.load(); }
			bool hasFinished() const { return finished.load(); }
			// the kept error; read it only after the thread was joined
			tarvic::exception::TarvicException const * getError() const { return error.get(); }

			static void dispatch(StdThread * thread);
		};
	}
}
#endif
