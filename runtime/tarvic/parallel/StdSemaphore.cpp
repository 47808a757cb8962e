#include <tarvic/parallel/StdSemaphore.hpp>
#include <chrono>

uint64_t tarvic::parallel::StdSemaphore::getTimedWaitMicroseconds()
{
	return 100000;
}

void tarvic::parallel::StdSemaphore::post()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		count += 1;
	}
	cond.notify_one();
}

void tarvic::parallel::StdSemaphore::wait()
{
	std::unique_lock<std::mutex> lock(mutex);
	cond.wait(lock, [this] { return count != 0; });
	count -= 1;
}

bool tarvic::parallel::StdSemaphore::trywait()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (!count)
		return false;
	count -= 1;
	return true;
}

bool tarvic::parallel::StdSemaphore::timedWait()
{
	std::unique_lock<std::mutex> lock(mutex);
	uint64_t const gen = generation;
	cond.wait_for(lock, std::chrono::microseconds(getTimedWaitMicroseconds()), [this, gen] { return count != 0 || generation != gen; });
	if (!count)
		return false;
	count -= 1;
	return true;
}

void tarvic::parallel::StdSemaphore::wakeAll()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		generation += 1;
	}
	cond.notify_all();
}
