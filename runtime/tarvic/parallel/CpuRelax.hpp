/*
 * cpuRelax(): the processor's hint for the body of a spin-wait loop (pause on x86, yield on
 * ARM): it saves power and lets the other hardware thread of the core run. Nothing elsewhere.
 */
#ifndef TARVIC_PARALLEL_CPURELAX_HPP
#define TARVIC_PARALLEL_CPURELAX_HPP

namespace tarvic
{
	namespace parallel
	{
		inline void cpuRelax()
		{
#if defined(__x86_64__) || defined(__i386__)
			__builtin_ia32_pause();
#elif defined(__aarch64__)
			asm volatile("yield");
#endif
		}
	}
}
#endif
