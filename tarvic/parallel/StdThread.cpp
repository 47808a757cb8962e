/*
 * Runs a callable on its own std::thread and turns whatever it throws into a stored exception plus
 * atomic flags. start() hands dispatch() the object's address, and both joining paths go through
 * the joiner, which refers to the same thread pointer.
 */
#include <tarvic/parallel/StdThread.hpp>

tarvic::parallel::StdThread::StdThread(std::unique_ptr<StdThreadCallable> & rcallable, std::string const & rname)
: name(rname), callable(std::move(rcallable)), thread(), joiner(thread), error(), failed(0), errorKept(0), errorHandlingFailed(0), finished(0)
{
}

tarvic::parallel::StdThread::~StdThread()
{
	// join first: the thread may still write the kept error and uses the callable
	joiner.joinNoThrow();
}

void tarvic::parallel::StdThread::start()
{
	// Join an earlier thread before calling again, since replacing a joinable std::thread
	// terminates the program.
	thread.reset(new std::thread(&StdThread::dispatch, this));
}

std::thread::id tarvic::parallel::StdThread::get_id() const
{
	if (thread)
		return thread->get_id();
	return std::thread::id();
}

void tarvic::parallel::StdThread::tryJoin()
{
	joiner.join();
}

void tarvic::parallel::StdThread::dispatch(StdThread * T)
{
	try
	{
		T->callable->run();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		T->failed = 1;
		// Cloning may itself throw, and an exception escaping a thread function would terminate
		// the program.
		try
		{
			T->error = ex.uclone();
			// Set only after the pointer is stored, so 1 implies a kept error.
			T->errorKept = 1;
		}
		catch (...)
		{
			T->errorHandlingFailed = 1;
		}
	}
	catch (std::exception const & ex)
	{
		T->failed = 1;
		try
		{
			std::unique_ptr<tarvic::exception::TarvicException> tex(new tarvic::exception::TarvicException);
			tex->getStream() << ex.what();
			tex->finish(false);
			T->error = std::move(tex);
			T->errorKept = 1;
		}
		catch (...)
		{
			T->errorHandlingFailed = 1;
		}
	}
	catch (...)
	{
		T->failed = 1;
		try
		{
			std::unique_ptr<tarvic::exception::TarvicException> tex(new tarvic::exception::TarvicException);
			tex->getStream() << "[E] StdThread::dispatch: caught unknown exception" << std::endl;
			tex->finish(false);
			T->error = std::move(tex);
			T->errorKept = 1;
		}
		catch (...)
		{
			T->errorHandlingFailed = 1;
		}
	}
	// Written last, so a reader seeing 1 also sees the final failure flags.
	T->finished = 1;
}
