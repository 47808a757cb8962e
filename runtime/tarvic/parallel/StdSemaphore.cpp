#include <tarvic/parallel/StdSemaphore.hpp>
#include <chrono>

uint64_t tarvic::parallel::StdSemaphore::getTimedWaitMicroseconds()
{
	return 100000;
}

void tarvic::parallel::StdSemaphore::post()
{
	count.fetch_add(1);
	// A taker registers as a sleeper under the mutex before it tests the count for the last
	// time; seeing no sleeper here therefore means every taker to come sees the new count.
	// Passing through the mutex orders this notification after such a taker's test.
	if (sleepers.load())
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
		}
		cond.notify_one();
	}
}

bool tarvic::parallel::StdSemaphore::trywait()
{
	uint64_t c = count.load();
	while (c)
		if (count.compare_exchange_weak(c, c - 1))
			return true;
	return false;
}

void tarvic::parallel::StdSemaphore::wait()
{
	if (trywait())
		return;
	std::unique_lock<std::mutex> lock(mutex);
	sleepers.fetch_add(1);
	cond.wait(lock, [this] { return trywait(); });
	sleepers.fetch_sub(1);
}

bool tarvic::parallel::StdSemaphore::timedWait()
{
	if (trywait())
		return true;
	std::unique_lock<std::mutex> lock(mutex);
	uint64_t const gen = generation;
	bool taken = false;
	sleepers.fetch_add(1);
	cond.wait_for(lock, std::chrono::microseconds(getTimedWaitMicroseconds()), [this, gen, &taken] { return (taken = trywait()) || generation != gen; });
	sleepers.fetch_sub(1);
	return taken;
}

void tarvic::parallel::StdSemaphore::wakeAll()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		generation += 1;
	}
	cond.notify_all();
}
