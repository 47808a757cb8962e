#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/sorting/SerialRadixSort64.hpp>
#include <tarvic/sorting/SortIo.hpp>
#include <tarvic/util/PutObject.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			// smallest space a read end takes: 56 compact bytes, 1 length byte, 2 index slots
			uint64_t constexpr minimalEntrySpace = 56 + 1 + 8;
			// 32-bit index slots address at most this many bytes
			uint64_t constexpr maximalBufferBytes = 0xFFFFFFFCull;

			uint64_t bufferWords(uint64_t bufferBytes)
			{
				bufferBytes = std::min(bufferBytes, maximalBufferBytes);
				uint64_t const words = (bufferBytes + 3) / 4;
				if (words * 4 < minimalEntrySpace)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] ReadEndsContainer: buffer size " << bufferBytes << " cannot hold a single read end (at least " << minimalEntrySpace << " bytes are needed)" << std::endl;
					se.finish();
					throw se;
				}
				return words;
			}

			uint64_t load64(uint8_t const * p)
			{
				uint64_t v;
				std::memcpy(&v, p, sizeof(v));
				return v;
			}

			void reverse64(uint8_t * p)
			{
				uint64_t v;
				std::memcpy(&v, p, sizeof(v));
				v = __builtin_bswap64(v);
				std::memcpy(p, &v, sizeof(v));
			}

			// the byte at position k of an entry's original compact form, when the first
			// `words` 8-byte words are held reversed
			uint8_t originalByte(uint8_t const * e, uint64_t const words, uint64_t const k)
			{
				if (k < 8 * words)
					return e[(k & ~static_cast<uint64_t>(7)) + (7 - (k & 7))];
				return e[k];
			}

			// Bytewise order of the original compact forms of two converted entries, given by
			// their offsets in the data area.
			struct CompactReadEndsComparator
			{
				uint8_t const * data;

				bool operator()(uint32_t const a, uint32_t const b) const
				{
					uint8_t const * pa = data + a;
					uint8_t const * pb = data + b;
					uint64_t const la = CompactReadEndsBase::decodeLength(pa);
					uint64_t const lb = CompactReadEndsBase::decodeLength(pb);
					uint64_t const wa = la / 8, wb = lb / 8;
					uint64_t const w = std::min(wa, wb);
					for (uint64_t i = 0; i < w; ++i)
					{
						uint64_t const va = load64(pa + 8 * i);
						uint64_t const vb = load64(pb + 8 * i);
						if (va != vb)
							return va < vb;
					}
					uint64_t const l = std::min(la, lb);
					for (uint64_t k = 8 * w; k < l; ++k)
					{
						uint8_t const ca = originalByte(pa, wa, k);
						uint8_t const cb = originalByte(pb, wb, k);
						if (ca != cb)
							return ca < cb;
					}
					return la < lb;
				}
			};
		}

		ReadEndsContainer::ReadEndsContainer(uint64_t const bufferBytes, std::string const & rtempFileName, bool const rcopyAlignments,
			RunThreads const & rthreads)
		: A(bufferWords(bufferBytes), false), B(A.size(), false), dataPos(0), indexPos(A.size()), tempFileName(rtempFileName),
		  tempFileOut(), snappyOut(), runs(), runCounts(), runRestarts(std::vector<std::vector<std::pair<uint64_t, uint64_t> > >()), copyAlignments(rcopyAlignments),
		  minEntryLength(std::numeric_limits<uint64_t>::max()), decodingPrepared(false),
		  worker(), workerRun(0, 0), workerCount(0), workerRestarts(), workerRunValid(false), workerError(), workerFailed(false),
		  threads(rthreads)
		{
			tarvic::sorting::SortIo::registerTempFile(tempFileName);
		}

		ReadEndsContainer::~ReadEndsContainer()
		{
			try
			{
				if (worker.joinable())
					worker.join();
			}
			catch (...)
			{
			}
		}

		void ReadEndsContainer::openOutput()
		{
			if (!tempFileOut)
			{
				tempFileOut = tarvic::sorting::SortIo::openOutput(tempFileName);
				snappyOut.reset(new snappy_writer_type(*tempFileOut, 64 * 1024));
			}
		}

		void ReadEndsContainer::put(ReadEnds const & RE)
		{
			if (workerFailed.load(std::memory_order_acquire))
			{
				waitForWorker();
				throwWorkerError();
			}
			if (RE.getNumAlignments())
			{
				// with alignment copies: the entry (length code, compact form with the copies)
				// in a buffer of its own, then appended like any other
				uint64_t const l = CompactReadEndsBase::getEntryLength(RE);
				uint64_t const nl = CompactReadEndsBase::getNumberLength(l);
				if (copyBuffer.size() < nl + l)
					copyBuffer.resize(nl + l);
				tarvic::util::PutObject<uint8_t *> P(copyBuffer.data());
				tarvic::util::UTF8::encodeUTF8(static_cast<uint32_t>(l), P);
				RE.put(P);
				putEntryChecked(copyBuffer.data());
				return;
			}

			// without copies the compact form is short: encode it once, then copy it in
			uint8_t buffer[maxEntryLength];
			encodeEntry(RE, buffer);
			putEntryChecked(buffer);
		}

		uint64_t ReadEndsContainer::encodeEntry(ReadEndsBase const & RE, uint8_t * const out)
		{
			// the compact form (at most 86 bytes, so its length code is one byte) after one byte
			tarvic::util::PutObject<uint8_t *> Q(out + 1);
			RE.put(Q);
			Q.put(0);
			uint64_t const l = Q.p - (out + 1);
			out[0] = static_cast<uint8_t>(l);
			return l + 1;
		}

		uint64_t ReadEndsContainer::putEntry(uint8_t const * const entry)
		{
			if (workerFailed.load(std::memory_order_acquire))
			{
				waitForWorker();
				throwWorkerError();
			}
			return putEntryChecked(entry);
		}

		uint64_t ReadEndsContainer::putEntryChecked(uint8_t const * const entry)
		{
			uint8_t const * p = entry;
			uint64_t const l = CompactReadEndsBase::decodeLength(p);
			uint64_t const nl = p - entry;
			reserve(l + nl + 2 * sizeof(uint32_t), l);
			A[--indexPos] = static_cast<uint32_t>(dataPos);
			std::memcpy(getData() + dataPos, entry, nl + l);
			dataPos += nl + l;
			return nl + l;
		}

		void ReadEndsContainer::reserve(uint64_t const need, uint64_t const l)
		{
			if (need > getFreeSpace())
			{
				if (need > getBufferBytes())
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] ReadEndsContainer::put: record needs " << need << " bytes but the buffer holds only " << getBufferBytes() << " bytes" << std::endl;
					se.finish();
					throw se;
				}
				startRun();
			}

			minEntryLength = std::min(minEntryLength, l);
		}

		namespace
		{
			// Reverses the complete 8-byte words of each of the n entries (its own inverse).
			void convertEntries(uint8_t * const data, uint64_t const n)
			{
				uint64_t pos = 0;
				for (uint64_t i = 0; i < n; ++i)
				{
					uint8_t const * p = data + pos;
					uint64_t const l = CompactReadEndsBase::decodeLength(p);
					uint8_t * const e = data + (p - data);
					for (uint64_t w = 0; w < l / 8; ++w)
						reverse64(e + 8 * w);
					pos = (p - data) + l;
				}
			}
		}

		namespace
		{
			// Sorts index[lo, hi) of converted entries whose first `depth` words are equal and
			// all of which hold at least `maxdepth` complete words: ranges of more than
			// blockSize entries are radix sorted by word `depth` and cut into runs of equal
			// words, which are sorted the same way one word further on; smaller ranges (and
			// ranges past the common words) are sorted by the full comparator. The result is
			// the full comparator's order.
			struct IndexSorter
			{
				static uint64_t constexpr blockSize = 16384;

				uint8_t const * data;
				uint32_t * index;
				uint32_t * scratch;
				uint64_t maxdepth;
				uint64_t * counters;
				CompactReadEndsComparator comparator;

				uint64_t key(uint32_t const off, uint64_t const depth) const
				{
					uint8_t const * p = data + off;
					CompactReadEndsBase::decodeLength(p);
					return load64(p + 8 * depth);
				}

				// radix sort of [lo, hi) by the key at depth
				void radix(uint64_t const lo, uint64_t const hi, uint64_t const depth) const
				{
					auto const k = [this, depth](uint32_t const off) { return key(off, depth); };
					auto const pf = [this](uint32_t const off) { __builtin_prefetch(data + off); };
					tarvic::sorting::SerialRadixSort64::radixSort(index + lo, scratch + lo, hi - lo, k, counters, pf);
				}

				// the end of the block of equal keys at depth that starts at s
				uint64_t blockEnd(uint64_t const s, uint64_t const hi, uint64_t const depth) const
				{
					uint64_t const ks = key(index[s], depth);
					uint64_t e = s + 1;
					while (e < hi && key(index[e], depth) == ks)
					{
						if (e + 16 < hi)
							__builtin_prefetch(data + index[e + 16]);
						++e;
					}
					return e;
				}

				void sort(uint64_t const lo, uint64_t const hi, uint64_t const depth) const
				{
					uint64_t const n = hi - lo;
					if (n < 2)
						return;
					if (n <= blockSize || depth >= maxdepth)
					{
						std::sort(index + lo, index + hi, comparator);
						return;
					}
					radix(lo, hi, depth);
					for (uint64_t s = lo; s < hi;)
					{
						uint64_t const e = blockEnd(s, hi, depth);
						sort(s, e, depth + 1);
						s = e;
					}
				}

				// as sort(), with the blocks of the first level that splits the range sorted on
				// up to `threads` threads (each with radix counters of its own)
				void sortParallel(uint64_t const lo, uint64_t const hi, uint64_t const depth, unsigned int const threads) const
				{
					uint64_t const n = hi - lo;
					if (threads < 2 || n <= 4 * blockSize || depth >= maxdepth)
					{
						sort(lo, hi, depth);
						return;
					}
					radix(lo, hi, depth);
					std::vector<uint64_t> ends;
					for (uint64_t s = lo; s < hi; s = ends.back())
						ends.push_back(blockEnd(s, hi, depth));
					if (ends.size() == 1)
					{
						sortParallel(lo, hi, depth + 1, threads);
						return;
					}
					// contiguous groups of blocks of about n / threads slots each
					auto const sortGroup = [this, lo, depth, &ends](uint64_t const from, uint64_t const to, uint64_t * const groupCounters)
					{
						IndexSorter sorter(*this);
						sorter.counters = groupCounters;
						for (uint64_t b = from; b < to; ++b)
							sorter.sort(b ? ends[b - 1] : lo, ends[b], depth + 1);
					};
					std::vector<uint64_t> groupEnd;
					for (uint64_t b = 0; b < ends.size(); ++b)
						if (ends[b] - lo >= (groupEnd.size() + 1) * n / threads || b + 1 == ends.size())
							groupEnd.push_back(b + 1);
					uint64_t const numCounters = tarvic::sorting::SerialRadixSort64::getNumCounters();
					tarvic::autoarray::AutoArray<uint64_t> groupCounters(numCounters * groupEnd.size(), false);
					std::vector<std::thread> workers;
					uint64_t done = groupEnd[0];
					try
					{
						for (uint64_t g = 1; g < groupEnd.size(); ++g)
						{
							workers.emplace_back(sortGroup, groupEnd[g - 1], groupEnd[g], groupCounters.begin() + g * numCounters);
							done = groupEnd[g];
						}
					}
					catch (std::system_error const &)
					{
						// no more threads to be had: the rest is sorted here
					}
					sortGroup(0, groupEnd[0], groupCounters.begin());
					sortGroup(done, ends.size(), groupCounters.begin());
					for (auto & T : workers)
						T.join();
				}
			};
		}

		namespace
		{
			// Sorts the index slots words[indexPos, size) of converted entries.
			void sortIndex(uint32_t * const words, uint64_t const size, uint64_t const indexPos, uint64_t const minEntryLength, unsigned int const sortThreads)
			{
				uint8_t const * const data = reinterpret_cast<uint8_t const *>(words);
				uint64_t const n = size - indexPos;
				uint32_t * const index = words + indexPos;
				CompactReadEndsComparator const comparator{data};

				if (minEntryLength >= 8)
				{
					// the radix sort's scratch slots lie directly below the index
					tarvic::autoarray::AutoArray<uint64_t> counters(tarvic::sorting::SerialRadixSort64::getNumCounters(), false);
					IndexSorter const sorter{data, index, index - n, minEntryLength / 8, counters.begin(), comparator};
					sorter.sortParallel(0, n, 0, sortThreads);
				}
				else
				{
					std::sort(index, index + n, comparator);
				}
			}
		}

		namespace
		{
			// Compresses the stretches of a sorted run (restartRecords records each, from
			// index slot runIndexPos on) into snappy blocks on threads of its own, at most
			// `ahead` stretches before the one the writer waits for; get(k) waits for stretch k
			// (and throws what packing it threw), written(k) frees it. Without threads (none
			// could be started) get() packs the stretch itself. The destructor stops and joins the
			// threads.
			struct RunPacker
			{
				static uint64_t constexpr ahead = 48;

				uint8_t const * const data;
				uint32_t const * const index;
				uint64_t const first;
				uint64_t const end;
				uint64_t const restartRecords;
				uint64_t const bufsize;
				uint64_t const stretches;
				std::vector<std::string> packed;
				// per stretch: 0 not packed, 1 packed, 2 failed
				std::unique_ptr<std::atomic<uint8_t>[]> state;
				std::vector<std::exception_ptr> errors;
				std::atomic<uint64_t> next;
				std::atomic<uint64_t> done;
				std::atomic<bool> stopping;
				std::vector<std::thread> threads;
				std::string raw;
				std::string comp;

				RunPacker(uint8_t const * rdata, uint32_t const * rindex, uint64_t const rfirst, uint64_t const rend, uint64_t const rrestartRecords, uint64_t const rbufsize)
				: data(rdata), index(rindex), first(rfirst), end(rend), restartRecords(rrestartRecords), bufsize(rbufsize),
				  stretches((rend - rfirst + rrestartRecords - 1) / rrestartRecords), packed(stretches),
				  state(new std::atomic<uint8_t>[stretches ? stretches : 1]), errors(stretches), next(0), done(0), stopping(false)
				{
					for (uint64_t k = 0; k < stretches; ++k)
						state[k].store(0, std::memory_order_relaxed);
				}

				~RunPacker()
				{
					stopping.store(true);
					done.fetch_add(ahead);
					done.notify_all();
					for (auto & T : threads)
						T.join();
				}

				void start(unsigned int const numThreads)
				{
					try
					{
						for (unsigned int t = 0; t < numThreads && t < stretches; ++t)
							threads.emplace_back([this] { work(); });
					}
					catch (std::system_error const &)
					{
						// fewer threads (or none: get() packs then)
					}
				}

				void pack(uint64_t const k, std::string & out, std::string & rawbuf, std::string & compbuf) const
				{
					uint64_t const from = first + k * restartRecords;
					uint64_t const to = std::min(end, from + restartRecords);
					rawbuf.clear();
					for (uint64_t i = from; i < to; ++i)
					{
						if (i + 16 < to)
							__builtin_prefetch(data + index[i + 16]);
						uint8_t const * p = data + index[i];
						uint64_t const l = CompactReadEndsBase::decodeLength(p);
						rawbuf.append(reinterpret_cast<char const *>(p), l);
					}
					out.clear();
					tarvic::lz::SnappyOutputStream<std::ostream>::pack(rawbuf.data(), rawbuf.size(), bufsize, out, compbuf);
				}

				void work()
				{
					std::string rawbuf, compbuf;
					for (;;)
					{
						uint64_t const k = next.fetch_add(1);
						if (k >= stretches)
							return;
						// the stretch the writer waits for is never held up by this
						for (uint64_t d = done.load(); k >= d + ahead && !stopping.load(); d = done.load())
							done.wait(d);
						if (stopping.load())
							return;
						try
						{
							pack(k, packed[k], rawbuf, compbuf);
							state[k].store(1);
						}
						catch (...)
						{
							errors[k] = std::current_exception();
							state[k].store(2);
						}
						state[k].notify_all();
					}
				}

				std::string const & get(uint64_t const k)
				{
					if (threads.empty())
					{
						pack(k, packed[k], raw, comp);
						return packed[k];
					}
					state[k].wait(0);
					if (state[k].load() == 2)
						std::rethrow_exception(errors[k]);
					return packed[k];
				}

				void written(uint64_t const k)
				{
					std::string().swap(packed[k]);
					done.fetch_add(1);
					done.notify_all();
				}
			};
		}

		void ReadEndsContainer::writeRun(uint64_t const runIndexPos, uint64_t const runMinEntryLength)
		{
			uint64_t const size = B.size();
			uint64_t const n = size - runIndexPos;
			uint8_t * const data = reinterpret_cast<uint8_t *>(B.begin());

			convertEntries(data, n);
			sortIndex(B.begin(), size, runIndexPos, runMinEntryLength, threads.sort);
			convertEntries(data, n);

			std::pair<uint64_t, uint64_t> const start = snappyOut->getOffset();
			workerRestarts.clear();
			// each stretch of restartRecords records from a restart point on starts a block of its
			// own, so the stretches are compressed on packing threads and written here in order
			RunPacker packer(data, B.begin(), runIndexPos, size, restartRecords, snappyOut->getBufferSize());
			packer.start(threads.pack);
			for (uint64_t k = 0; k < packer.stretches; ++k)
			{
				std::string const & packed = packer.get(k);
				snappyOut->flush();
				uint64_t const i = runIndexPos + k * restartRecords;
				workerRestarts.push_back(std::make_pair(snappyOut->getOffset().first, std::min(restartRecords, size - i)));
				snappyOut->writePacked(packed.data(), packed.size());
				packer.written(k);
			}
			snappyOut->flush();
			std::pair<uint64_t, uint64_t> const end = snappyOut->getOffset();
			if (start.second != 0 || end.second != 0)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] ReadEndsContainer::flush: run does not lie on snappy block boundaries" << std::endl;
				se.finish();
				throw se;
			}
			workerRun = std::make_pair(start.first, end.first);
			workerCount = n;
			workerRunValid = true;
		}

		void ReadEndsContainer::waitForWorker()
		{
			if (worker.joinable())
				worker.join();
			if (workerRunValid)
			{
				runs.push_back(workerRun);
				runCounts.push_back(workerCount);
				runRestarts.points.push_back(workerRestarts);
				workerRunValid = false;
			}
		}

		void ReadEndsContainer::throwWorkerError() const
		{
			if (workerError)
				std::rethrow_exception(workerError);
		}

		void ReadEndsContainer::startRun()
		{
			waitForWorker();
			throwWorkerError();

			uint64_t const n = getNumEntries();
			if (n)
			{
				openOutput();

				// the filled buffer goes to the worker, the free one is filled next
				A.swap(B);
				uint64_t const runIndexPos = indexPos;
				uint64_t const runMinEntryLength = minEntryLength;
				dataPos = 0;
				indexPos = A.size();

				auto const job = [this, runIndexPos, runMinEntryLength]() {
					try
					{
						writeRun(runIndexPos, runMinEntryLength);
					}
					catch (...)
					{
						workerError = std::current_exception();
						workerFailed.store(true, std::memory_order_release);
					}
				};
				try
				{
					if (threads.background)
						worker = std::thread(job);
					else
						job();
				}
				catch (std::system_error const &)
				{
					// no thread to be had: write the run here
					job();
				}
			}
			minEntryLength = std::numeric_limits<uint64_t>::max();
		}

		void ReadEndsContainer::startFlush()
		{
			startRun();
		}

		void ReadEndsContainer::flush()
		{
			startRun();
			waitForWorker();
			throwWorkerError();
		}

		void ReadEndsContainer::releaseArray()
		{
			waitForWorker();
			A.release();
			B.release();
			dataPos = 0;
			indexPos = 0;
		}

		void ReadEndsContainer::prepareDecoding()
		{
			if (decodingPrepared)
				return;
			flush();
			openOutput();
			snappyOut->flush();
			snappyOut.reset();
			tempFileOut->flush();
			if (!*tempFileOut)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] ReadEndsContainer: failed to write " << tempFileName << std::endl;
				se.finish();
				throw se;
			}
			tempFileOut.reset();
			releaseArray();
			decodingPrepared = true;
		}

		SortedFragDecoder::unique_ptr_type ReadEndsContainer::getDecoder(unsigned int const workers)
		{
			prepareDecoding();
			return SortedFragDecoder::unique_ptr_type(new SortedFragDecoder(tempFileName, runs, runRestarts, workers));
		}
	}
}
