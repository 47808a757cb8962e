/*
 * InputStreamObject: an input stream (not owned) shared by the read dispatches of the thread-pool
 * BGZF reader: its stream id, the id of the next block to read from it and whether its last block
 * has been read.
 */
#ifndef TARVIC_AIO_INPUTSTREAMOBJECT_HPP
#define TARVIC_AIO_INPUTSTREAMOBJECT_HPP

#include <atomic>
#include <cstdint>
#include <istream>
#include <memory>

namespace tarvic
{
	namespace aio
	{
		struct InputStreamObject
		{
			typedef InputStreamObject this_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			std::istream * in;
			uint64_t streamid;
			std::atomic<uint64_t> blockid;
			std::atomic<bool> eof;

			InputStreamObject(std::istream * rin, uint64_t const rstreamid, uint64_t const rblockid = 0)
			: in(rin), streamid(rstreamid), blockid(rblockid), eof(false) {}
		};
	}
}
#endif
