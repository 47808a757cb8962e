/*
 * SimpleThreadPoolThreadId: one entry of the process-wide register of pool threads: the
 * thread's id, its StdThread, the owning pool and the thread's index in that pool. Entries are
 * ordered by thread id. The pointers are not owned.
 */
#ifndef TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADID_HPP
#define TARVIC_PARALLEL_SIMPLETHREADPOOLTHREADID_HPP

#include <tarvic/parallel/SimpleThreadPoolBase.hpp>
#include <cstdint>
#include <thread>

namespace tarvic
{
	namespace parallel
	{
		struct StdThread;

		struct SimpleThreadPoolThreadId
		{
			std::thread::id id;
			StdThread * thread;
			SimpleThreadPoolBase * pool;
			uint64_t index;

			SimpleThreadPoolThreadId() : id(), thread(nullptr), pool(nullptr), index(0) {}
			SimpleThreadPoolThreadId(std::thread::id const rid, StdThread * rthread, SimpleThreadPoolBase * rpool, uint64_t const rindex)
			: id(rid), thread(rthread), pool(rpool), index(rindex) {}

			bool operator<(SimpleThreadPoolThreadId const & o) const { return id < o.id; }
		};
	}
}
#endif
