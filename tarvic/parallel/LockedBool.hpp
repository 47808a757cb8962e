/*
 * LockedBool: a flag shared between threads (plain atomic load and store).
 */
#ifndef TARVIC_PARALLEL_LOCKEDBOOL_HPP
#define TARVIC_PARALLEL_LOCKEDBOOL_HPP

#include <atomic>

namespace tarvic
{
	namespace parallel
	{
		struct LockedBool
		{
			std::atomic<bool> b;

			LockedBool(bool const rb = false) : b(rb) {}
			bool get() const { return b.load(); }
			void set(bool const rb) { b.store(rb); }
		};
	}
}
#endif
