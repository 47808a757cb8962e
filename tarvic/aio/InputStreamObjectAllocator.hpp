/*
 * InputStreamObjectAllocator: makes a shared InputStreamObject for one stream (not owned) and
 * stream id, starting at block 0, each time it is called.
 */
#ifndef TARVIC_AIO_INPUTSTREAMOBJECTALLOCATOR_HPP
#define TARVIC_AIO_INPUTSTREAMOBJECTALLOCATOR_HPP

#include <tarvic/aio/InputStreamObject.hpp>

namespace tarvic
{
	namespace aio
	{
		struct InputStreamObjectAllocator
		{
			std::istream * in;
			uint64_t streamid;

			InputStreamObjectAllocator(std::istream * rin = nullptr, uint64_t const rstreamid = 0) : in(rin), streamid(rstreamid) {}

			InputStreamObject::shared_ptr_type operator()() const
			{
				return InputStreamObject::shared_ptr_type(new InputStreamObject(in, streamid, 0));
			}
		};
	}
}
#endif
