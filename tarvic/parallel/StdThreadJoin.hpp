/*
 * StdThreadJoin: joins and drops the thread held by a StdThread. join() does nothing when no
 * thread is held; the destructor joins too and writes the text of a failing join to standard
 * error instead of throwing.
 */
#ifndef TARVIC_PARALLEL_STDTHREADJOIN_HPP
#define TARVIC_PARALLEL_STDTHREADJOIN_HPP

#include <exception>
#include <iostream>
#include <memory>
#include <thread>

namespace tarvic
{
	namespace parallel
	{
		struct StdThreadJoin
		{
			std::unique_ptr<std::thread> & thread;

			StdThreadJoin(std::unique_ptr<std::thread> & rthread) : thread(rthread) {}
			StdThreadJoin(StdThreadJoin const &) = delete;
			StdThreadJoin & operator=(StdThreadJoin const &) = delete;

			void join()
			{
				if (thread)
				{
					if (thread->joinable())
						thread->join();
					thread.reset();
				}
			}

			void joinNoThrow() noexcept
			{
				try
				{
					join();
				}
				catch (std::exception const & ex)
				{
					try { std::cerr << ex.what() << std::endl; } catch (...) {}
				}
				catch (...)
				{
				}
			}

			~StdThreadJoin() { joinNoThrow(); }
		};
	}
}
#endif
