/*
 * GzipMemberParallelReader: reads a gzip file written by GzipMemberWriter (members that record
 * their own length in a header subfield "MS") from an istream (not owned) as one byte sequence,
 * inflating several members at the same time on worker threads and handing the data out in
 * file order.
 *
 * Each worker in turn reads the next piece of the file (whole members, about piecesize bytes
 * of data; one worker reads at a time, in file order) and then inflates it with libdeflate,
 * which checks every member's CRC-32 and length. The pieces go round a fixed ring of
 * 2 * threads + 2 slots, so at most that many pieces are read ahead of the caller and memory
 * stays bounded whatever the size of the file.
 *
 * next(pa, pe) -> true with [pa, pe) the next piece of data (never empty), valid until the next
 * call of next() or the destruction of the reader; false at the end of the data, by when every
 * member has been checked to its trailer, and false again on every later call. An empty input
 * is no data. Input that ends inside a member, a damaged member (header, compressed data, CRC-32
 * or length), a member without its size field or one larger than GzipMemberWriter makes, and
 * anything after a member that is not another member throw a TarvicException, after all data
 * before the fault was handed out; later calls throw the same exception again. A failure on a
 * worker thread (out of memory, a failing input stream) reaches the caller the same way.
 *
 * threads is the number of worker threads (0: one per processor; at most getMaxThreads(), as
 * one reader cannot use more and each thread adds two slots of memory). The constructor
 * throws when the threads cannot be started. The destructor stops the workers and joins them;
 * it never throws and does not wait for the rest of the input, so a reader may be dropped at
 * any point.
 */
#ifndef TARVIC_LZ_GZIPMEMBERPARALLELREADER_HPP
#define TARVIC_LZ_GZIPMEMBERPARALLELREADER_HPP

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct libdeflate_decompressor;

namespace tarvic
{
	namespace lz
	{
		struct GzipMemberParallelReader
		{
			typedef GzipMemberParallelReader this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			GzipMemberParallelReader(std::istream & in, uint64_t threads = 1, uint64_t piecesize = 512 * 1024);
			~GzipMemberParallelReader();
			GzipMemberParallelReader(GzipMemberParallelReader const &) = delete;
			GzipMemberParallelReader & operator=(GzipMemberParallelReader const &) = delete;

			bool next(char const * & pa, char const * & pe);

			static uint64_t getMaxThreads() { return 32; }

			private:
			struct Member
			{
				uint64_t inoff;
				uint64_t insize;
				uint64_t outsize;
			};

			enum class SlotState { free, busy, ready };

			struct Slot
			{
				SlotState state = SlotState::free;
				std::vector<char> in;
				std::vector<char> out;
				std::vector<Member> members;
				// bytes of data in out (of the members inflated before any fault)
				uint64_t size = 0;
				// the fault that follows this piece's data
				std::exception_ptr error;
			};

			std::istream & in;
			uint64_t const piecesize;
			std::vector<Slot> slots;

			// guards the slot states, the counters below and stopping
			std::mutex lock;
			std::condition_variable slotFreed;
			std::condition_variable slotReady;
			// held by the one worker that reads from in
			std::mutex readLock;

			// pieces claimed for reading (guarded by readLock and lock)
			uint64_t claimed;
			// set once the input is read to its end or to a fault: pieces holds their number
			bool inputDone;
			uint64_t pieces;
			bool stopping;

			// the caller's side
			uint64_t consumed;
			Slot * held;
			std::exception_ptr failure;

			std::vector<std::thread> workers;

			void work();
			// reads the members of one piece into S; true when the input ended (cleanly or not)
			bool readPiece(Slot & S);
			void inflatePiece(Slot & S, libdeflate_decompressor * D);
			void stop();
		};
	}
}
#endif
