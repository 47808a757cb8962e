/*
 * IdentityTargetProjector: the target projector for graphs whose edge entries are the target
 * vertex ids themselves.
 */
#ifndef TARVIC_GRAPH_IDENTITYTARGETPROJECTOR_HPP
#define TARVIC_GRAPH_IDENTITYTARGETPROJECTOR_HPP

#include <cstdint>

namespace tarvic
{
	namespace graph
	{
		struct IdentityTargetProjector
		{
			static uint64_t project(uint64_t const v) { return v; }
			uint64_t operator()(uint64_t const v) const { return v; }
		};
	}
}
#endif
