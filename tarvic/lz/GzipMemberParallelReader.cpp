/*
 * Inflates a gzip file on several threads while giving the data back in file order. A worker
 * holding readLock claims the next slot of the ring, fills it with readPiece, then lets another
 * worker read while it runs inflatePiece on its own slot. A slot goes from free to busy to ready,
 * and next() frees it once the caller is done with it. The counters claimed and consumed, taken
 * modulo the ring size, keep both sides in the same order. Faults travel inside the slot as
 * exception pointers.
 */
#include <tarvic/lz/GzipMemberParallelReader.hpp>
#include <tarvic/lz/GzipMemberWriter.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <libdeflate.h>

#include <algorithm>
#include <string>

namespace tarvic
{
	namespace lz
	{
		namespace
		{
			[[noreturn]] void truncated()
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] gzip member is truncated: input ended inside the compressed data" << std::endl;
				se.finish();
				throw se;
			}

			[[noreturn]] void broken(std::string const & why)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] gzip member is broken: " << why << std::endl;
				se.finish();
				throw se;
			}

			uint64_t getLE(char const * p, unsigned int const n)
			{
				uint64_t v = 0;
				for (unsigned int i = n; i--;)
					v = (v << 8) | static_cast<uint8_t>(p[i]);
				return v;
			}

			// reads exactly n bytes to p; false when the input holds none at all, a short read
			// otherwise is a cut member
			bool readFully(std::istream & in, char * p, uint64_t const n, bool const atStart)
			{
				in.read(p, static_cast<std::streamsize>(n));
				uint64_t const got = in.gcount();
				if (got == n)
					return true;
				if (in.bad())
					broken("the input stream failed");
				if (!got && atStart)
					return false;
				truncated();
			}

			void makeRoom(std::vector<char> & V, uint64_t const need)
			{
				if (V.size() < need)
					V.resize(std::max<uint64_t>(need, 2 * V.size()));
			}
		}

		GzipMemberParallelReader::GzipMemberParallelReader(std::istream & rin, uint64_t threads, uint64_t const rpiecesize)
		: in(rin), piecesize(rpiecesize ? rpiecesize : 1), slots(), lock(), slotFreed(), slotReady(), readLock(),
		  claimed(0), inputDone(false), pieces(0), stopping(false), consumed(0), held(nullptr), failure(), workers()
		{
			if (!threads)
				threads = std::max<uint64_t>(std::thread::hardware_concurrency(), 1);
			threads = std::min(threads, getMaxThreads());
			// The ring gets its full size before any worker starts, as workers keep pointers into
			// it; 4 threads make 10 slots.
			slots.resize(2 * threads + 2);
			try
			{
				for (uint64_t i = 0; i < threads; ++i)
					workers.emplace_back([this] { work(); });
			}
			catch (...)
			{
				// The destructor does not run for a constructor that throws, so the threads
				// already started are joined here.
				stop();
				throw;
			}
		}

		GzipMemberParallelReader::~GzipMemberParallelReader()
		{
			stop();
		}

		void GzipMemberParallelReader::stop()
		{
			{
				// Set under the lock, so that a worker cannot test the flag, miss the change and
				// then sleep through the notification.
				std::lock_guard<std::mutex> G(lock);
				stopping = true;
			}
			slotFreed.notify_all();
			slotReady.notify_all();
			for (auto & T : workers)
				if (T.joinable())
					T.join();
		}

		bool GzipMemberParallelReader::readPiece(Slot & S)
		{
			S.members.clear();
			S.size = 0;
			S.error = std::exception_ptr();
			uint64_t const hs = 12;
			uint64_t inused = 0;
			uint64_t outused = 0;
			// whole members until the piece holds piecesize bytes of data (or of input, for
			// members of little data)
			while (outused < piecesize && inused < piecesize)
			{
				makeRoom(S.in, inused + hs);
				char * h = S.in.data() + inused;
				if (!readFully(in, h, hs, true))
					return true;
				if (static_cast<uint8_t>(h[0]) != 0x1f || static_cast<uint8_t>(h[1]) != 0x8b || h[2] != 8)
					broken("not a gzip member header");
				if (!(h[3] & 4))
					broken("its header holds no member size (not written by GzipMemberWriter)");
				uint64_t const xlen = getLE(h + 10, 2);
				makeRoom(S.in, inused + hs + xlen);
				// makeRoom may have moved the buffer, so the header pointer is taken again.
				h = S.in.data() + inused;
				readFully(in, h + hs, xlen, false);

				// the member size subfield among the extra subfields
				uint64_t total = 0;
				bool found = false;
				for (uint64_t p = 0; p + 4 <= xlen;)
				{
					char const * const f = h + hs + p;
					uint64_t const len = getLE(f + 2, 2);
					// A subfield claiming more bytes than the extra field has left ends the
					// search; with xlen 8 a first subfield of length 4 just fits (0 + 4 + 4).
					if (p + 4 + len > xlen)
						break;
					if (f[0] == GzipMemberWriter::sizeFieldId0 && f[1] == GzipMemberWriter::sizeFieldId1 && len == 4)
					{
						total = getLE(f + 4, 4);
						found = true;
						break;
					}
					p += 4 + len;
				}
				if (!found)
					broken("its header holds no member size (not written by GzipMemberWriter)");
				// at least the header, an empty deflate block (2 bytes) and the trailer
				if (total < hs + xlen + 2 + GzipMemberWriter::trailerSize || total > GzipMemberWriter::getMaxMemberSize())
					broken("member size " + std::to_string(total) + " is out of range");

				makeRoom(S.in, inused + total);
				h = S.in.data() + inused;
				readFully(in, h + hs + xlen, total - hs - xlen, false);
				// The last four trailer bytes hold the uncompressed length, which sizes the output
				// before anything is inflated.
				uint64_t const isize = getLE(h + total - 4, 4);
				if (isize > GzipMemberWriter::getMaxBlockSize())
					broken("data length " + std::to_string(isize) + " is out of range");
				// Offsets rather than pointers, because reading a later member can reallocate
				// S.in.
				S.members.push_back(Member{inused, total, isize});
				inused += total;
				outused += isize;
			}
			return false;
		}

		void GzipMemberParallelReader::inflatePiece(Slot & S, libdeflate_decompressor * const D)
		{
			try
			{
				uint64_t need = 1;
				for (auto const & M : S.members)
					need += M.outsize;
				if (S.out.size() < need)
					S.out.resize(need);
				uint64_t o = 0;
				for (auto const & M : S.members)
				{
					size_t usedin = 0, usedout = 0;
					libdeflate_result const r = libdeflate_gzip_decompress_ex(D, S.in.data() + M.inoff, M.insize,
						S.out.data() + o, M.outsize, &usedin, &usedout);
					if (r == LIBDEFLATE_INSUFFICIENT_SPACE)
						broken("it holds more data than its length says");
					if (r != LIBDEFLATE_SUCCESS)
						broken("damaged compressed data, CRC-32 or length");
					if (usedin != M.insize)
						broken("bytes between its compressed data and its trailer");
					if (usedout != M.outsize)
						broken("wrong length");
					o += usedout;
					// Advanced only after a member passed its checks, so a fault in the third
					// leaves the data of the first two to be delivered.
					S.size = o;
				}
			}
			catch (...)
			{
				// a fault here comes before any fault the reading found after these members
				S.error = std::current_exception();
			}
		}

		void GzipMemberParallelReader::work()
		{
			libdeflate_decompressor * const D = libdeflate_alloc_decompressor();
			for (;;)
			{
				// Held from claiming the slot until the piece is read, which makes sequence
				// numbers match file order.
				std::unique_lock<std::mutex> R(readLock);
				Slot * S = nullptr;
				uint64_t seq = 0;
				{
					std::unique_lock<std::mutex> G(lock);
					if (stopping || inputDone)
						break;
					seq = claimed;
					S = &slots[seq % slots.size()];
					// With 10 slots, piece 10 waits here until the caller has released piece 0.
					slotFreed.wait(G, [this, S] { return stopping || S->state == SlotState::free; });
					if (stopping)
						break;
					S->state = SlotState::busy;
					claimed += 1;
				}

				bool ended = false;
				try
				{
					if (!D)
						broken("failed to set up the decompressor");
					ended = readPiece(*S);
				}
				catch (...)
				{
					S->error = std::current_exception();
					ended = true;
				}
				// Members read before a fault, or the fault alone, still make a piece to deliver;
				// a clean end with nothing read does not.
				bool const empty = S->members.empty() && !S->error;
				if (ended)
				{
					std::lock_guard<std::mutex> G(lock);
					inputDone = true;
					// If the input ends while piece 3 is read, pieces becomes 4 when that piece
					// has members or a fault, and 3 when it is empty.
					pieces = empty ? seq : seq + 1;
					if (empty)
						S->state = SlotState::free;
				}
				R.unlock();
				if (ended && empty)
				{
					slotReady.notify_all();
					break;
				}

				// Runs without either lock, so other workers can read and inflate meanwhile.
				inflatePiece(*S, D);
				{
					std::lock_guard<std::mutex> G(lock);
					S->state = SlotState::ready;
				}
				slotReady.notify_all();
			}
			if (D)
				libdeflate_free_decompressor(D);
		}

		bool GzipMemberParallelReader::next(char const * & pa, char const * & pe)
		{
			if (failure)
				std::rethrow_exception(failure);
			for (;;)
			{
				// The piece given out by the previous call is released only now, since the caller
				// may have used its buffer until this call.
				if (held)
				{
					if (held->error)
					{
						// the slot stays taken: nothing after the fault is handed out
						failure = held->error;
						std::rethrow_exception(failure);
					}
					{
						std::lock_guard<std::mutex> G(lock);
						held->state = SlotState::free;
					}
					slotFreed.notify_all();
					held = nullptr;
					consumed += 1;
				}

				Slot & S = slots[consumed % slots.size()];
				{
					std::unique_lock<std::mutex> G(lock);
					// Waits for this exact slot even if later ones are ready, which keeps the
					// output in file order.
					slotReady.wait(G, [this, &S] { return (inputDone && consumed >= pieces) || S.state == SlotState::ready; });
					if (S.state != SlotState::ready)
						return false;
				}
				held = &S;
				// A piece without data goes round the loop again, where it is released or its
				// fault is thrown.
				if (S.size)
				{
					pa = S.out.data();
					pe = pa + S.size;
					return true;
				}
			}
		}
	}
}
