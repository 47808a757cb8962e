/*
 * GzipMemberWriter: writes a byte sequence to an ostream as a gzip file of one or more
 * members, compressing on one background thread so that the producer only copies bytes.
 *
 * write(p, n) appends bytes to the current block. Each time a block holds blocksize bytes it is
 * queued for the worker (at most maxqueued blocks wait; the producer blocks while the queue is
 * full). The worker compresses each block into one complete gzip member (libdeflate, the given
 * level) and writes the members to out in order. Block buffers are recycled, so memory stays
 * at maxqueued + 1 blocks plus one compressed block.
 *
 * Every member records its own length in its header, as an extra field (FEXTRA) holding one
 * subfield with the identifier "MS" and 4 data bytes: the byte length of the whole member
 * (header, compressed data and trailer), little endian. The file stays plain gzip for every
 * other reader; GzipMemberParallelReader uses the field to find the members without inflating
 * them, so that it can inflate several at once. A member is at most getMaxMemberSize() bytes.
 *
 * With maxqueued 0 there is no worker: each full block is compressed and written on the
 * producer's thread when it fills (for a caller whose thread budget has no room for one more).
 *
 * finish() queues the last (partial) block, waits for the worker, flushes out and returns true
 * when every member was written and out tests good. A file without any data still gets one
 * empty member, so the output is always a valid gzip file. Call it once; write() after finish()
 * is a logic error. A write failure in the worker is kept and reported by finish(); from then on
 * the worker drops blocks without compressing them, so the producer never waits for nothing.
 *
 * The constructor throws a TarvicException for an unsupported level, a block size above
 * getMaxBlockSize() (64 MiB) or when the compressor cannot be set up. out is not owned; the worker uses it until finish() returns or the object
 * is destroyed, the caller must not touch it meanwhile. The destructor without finish() drops
 * blocks not yet written, joins the worker and never throws (the output is then incomplete).
 */
#ifndef TARVIC_LZ_GZIPMEMBERWRITER_HPP
#define TARVIC_LZ_GZIPMEMBERWRITER_HPP

#include <tarvic/parallel/BatchHandOff.hpp>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

struct libdeflate_compressor;

namespace tarvic
{
	namespace lz
	{
		struct GzipMemberWriter
		{
			typedef GzipMemberWriter this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			GzipMemberWriter(std::ostream & out, int level = 1, uint64_t blocksize = 64 * 1024, uint64_t maxqueued = 4);
			~GzipMemberWriter();
			GzipMemberWriter(GzipMemberWriter const &) = delete;
			GzipMemberWriter & operator=(GzipMemberWriter const &) = delete;

			void write(char const * p, uint64_t n)
			{
				while (n)
				{
					uint64_t const room = blocksize - fill;
					if (n < room)
					{
						std::memcpy(current->data.data() + fill, p, n);
						fill += n;
						return;
					}
					std::memcpy(current->data.data() + fill, p, room);
					fill = blocksize;
					p += room;
					n -= room;
					handOver();
				}
			}

			bool finish();

			// the largest block size, and the largest member it can make (its compressed bound
			// with header and trailer)
			static uint64_t getMaxBlockSize() { return 64ull * 1024 * 1024; }
			static uint64_t getMaxMemberSize() { return getMaxBlockSize() + getMaxBlockSize() / 8 + 1024; }
			// bytes of the member header (with its size field) and of the trailer
			static constexpr uint64_t headerSize = 20;
			static constexpr uint64_t trailerSize = 8;
			// the two identifier bytes of the member size subfield
			static constexpr char sizeFieldId0 = 'M';
			static constexpr char sizeFieldId1 = 'S';

			// number of members written so far (complete after finish())
			uint64_t getMembers() const;

			private:
			struct Block
			{
				std::vector<char> data;
				uint64_t fill;
				explicit Block(uint64_t const n) : data(n), fill(0) {}
			};

			std::ostream & out;
			uint64_t const blocksize;
			libdeflate_compressor * compressor;

			// the producer's block; filled blocks go to the worker through the hand-off, which
			// recycles them, so memory stays at maxqueued + 1 blocks
			tarvic::parallel::BatchHandOff<Block> handoff;
			Block * current;
			uint64_t fill;
			uint64_t handedover;
			bool finished;

			// set by the worker (failed), by the destructor (abandon)
			std::atomic<bool> failed;
			std::atomic<bool> abandon;
			std::atomic<uint64_t> members;

			std::thread worker;
			// no worker: blocks are written by handOver() and finish(), packed here
			bool const inlineWrites;
			std::vector<char> inlinePacked;

			// packs one block into packed (sized for a full block) and writes it; false on failure
			bool writeBlock(Block const & B, std::vector<char> & packed);
			void handOver();
			void run();
			void stop();
		};
	}
}
#endif
