#include <tarvic/alnio/SortedFragDecoder.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/SnappyInputStream.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarvic
{
	namespace alnio
	{
		SortedFragDecoder::Key SortedFragDecoder::makeKey(ReadEndsBase const & R)
		{
			uint64_t const lib = R.libraryId;
			uint64_t const tag = R.tagId;
			uint64_t const s1 = R.read1Sequence;
			uint64_t const c1 = R.read1Coordinate;
			// decoded orientations fit a signed byte; flipping the sign bit keeps their order
			uint64_t const o = static_cast<uint8_t>(static_cast<int8_t>(R.orientation)) ^ 0x80u;
			uint64_t const s2 = R.read2Sequence;
			uint64_t const c2 = R.read2Coordinate;
			uint64_t const i1 = R.read1IndexInFile;
			uint64_t const i2 = R.read2IndexInFile;
			Key K;
			K.w[0] = (lib << 48) | (tag >> 16);
			K.w[1] = (tag << 48) | (s1 << 16) | (c1 >> 16);
			K.w[2] = (c1 << 48) | (o << 40) | (s2 << 8) | (c2 >> 24);
			K.w[3] = (c2 << 40) | (i1 >> 24);
			K.w[4] = (i1 << 40) | (i2 >> 24);
			K.w[5] = i2 << 40;
			return K;
		}

		unsigned int SortedFragDecoder::getDefaultWorkers()
		{
			unsigned int const hw = std::thread::hardware_concurrency();
			return std::max(1u, std::min(3u, hw / 4));
		}

		uint64_t SortedFragDecoder::getBatchRecords(uint64_t const runs)
		{
			uint64_t const perRecord = sizeof(ReadEnds) + sizeof(Key);
			// batches a run may hold at once: those waiting and the one being merged
			uint64_t const perRun = (aheadBatches + 1) * perRecord;
			uint64_t const n = batchBudgetBytes / (std::max<uint64_t>(runs, 1) * perRun);
			return std::max(minBatchRecords, std::min(maxBatchRecords, n));
		}

		namespace
		{
			// a record and its key side by side, so that the merge reads one stream per run
			struct Element
			{
				SortedFragDecoder::Key key;
				ReadEnds record;
			};

			struct Batch
			{
				std::vector<Element> elements;
				// records decoded; an error met after them
				uint64_t n = 0;
				std::exception_ptr error;
			};

			// a key above every record's (whose last word has its low 40 bits clear)
			SortedFragDecoder::Key const exhaustedKey = { { ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull } };

			// a run head in the merge: its key and its run
			struct Node
			{
				SortedFragDecoder::Key const * key;
				uint64_t run;
			};

			// order of the run heads: key, then the higher run index first
			inline bool headLess(Node const & a, Node const & b)
			{
				uint64_t const * const x = a.key->w;
				uint64_t const * const y = b.key->w;
				for (unsigned int i = 0; i < 6; ++i)
					if (x[i] != y[i])
						return x[i] < y[i];
				return a.run > b.run;
			}
		}

		struct SortedFragDecoder::Impl
		{
			// a stretch of a run that starts on a snappy block boundary and a record boundary
			struct Chunk
			{
				uint64_t begin;
				uint64_t end;
				uint64_t count;
			};

			// a decoding job: `count` consecutive records of a run, from record `first` of chunk
			// `chunk` on, ending in chunk `lastChunk`. A unit that starts a chunk opens a stream
			// of its own; a unit that starts inside a chunk goes on with the stream of the unit
			// before it, so it cannot be decoded before that one is.
			struct Unit
			{
				enum State { Deferred, Queued, Running, Done };

				uint64_t run = 0;
				uint64_t chunk = 0;
				uint64_t first = 0;
				uint64_t count = 0;
				uint64_t lastChunk = 0;
				// whether the unit after it goes on in its last chunk
				bool continued = false;
				State state = Deferred;
				std::unique_ptr<Batch> batch;
				// touched only by the one who decodes the unit, or under the mutex
				std::unique_ptr<tarvic::lz::SnappyInputStream> stream;
			};

			struct Run
			{
				std::vector<Chunk> chunks;

				// under the mutex: the next records to hand to a unit (chunk, records of it
				// taken), the units handed out and not yet merged (in run order), the stream
				// left by the last unit handed out when it ended inside a chunk and is decoded,
				// batches free for reuse, and whether a unit met an error (nothing more is
				// handed out then)
				uint64_t nextChunk = 0;
				uint64_t nextFirst = 0;
				std::deque<std::unique_ptr<Unit> > units;
				std::unique_ptr<tarvic::lz::SnappyInputStream> carry;
				std::vector<std::unique_ptr<Batch> > spare;
				bool failed = false;

				// merge side: the batch being merged and the position of the head in it
				std::unique_ptr<Batch> cur;
				uint64_t pos = 0;

				bool allIssued() const { return failed || nextChunk == chunks.size(); }
			};

			uint64_t const batchRecords;
			std::vector<Run> runs;
			// units handed out and not merged yet, over all runs (under the mutex); beyond one
			// per run they come from a common allowance, of which one run takes at most
			// perRunUnits, so that the run the merge consumes can be decoded far ahead while
			// the batches of all runs together stay within the budget
			uint64_t outstanding = 0;
			uint64_t maxUnits = 0;
			uint64_t perRunUnits = 0;
			// one stream per worker (or one for the caller, without workers)
			std::vector<std::unique_ptr<tarvic::aio::InputStreamInstance> > streams;

			std::mutex mutex;
			std::condition_variable workCond;
			std::condition_variable readyCond;
			std::deque<Unit *> jobs;
			bool stop = false;
			std::vector<std::thread> threads;

			// merge state: head key of every run (while starting and refilling), loser tree
			// over the runs (node n >= 1 holds the loser at n), winner
			bool started = false;
			std::vector<Key const *> head;
			std::vector<Node> tree;
			Node winner = Node{&exhaustedKey, 0};
			std::exception_ptr error;

			static void throwBadRestarts(uint64_t const run)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] SortedFragDecoder: restart points of run " << run << " do not lie inside the run in ascending order" << std::endl;
				se.finish();
				throw se;
			}

			Impl(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & rruns,
				std::vector<std::vector<std::pair<uint64_t, uint64_t> > > const & restarts, bool const checkRestarts, unsigned int const rworkers)
			: batchRecords(getBatchRecords(rruns.size())), runs(rruns.size())
			{
				uint64_t numChunks = 0;
				for (uint64_t i = 0; i < runs.size(); ++i)
				{
					std::vector<std::pair<uint64_t, uint64_t> > const & P = restarts[i];
					for (uint64_t j = 0; j < P.size(); ++j)
					{
						uint64_t const begin = P[j].first;
						uint64_t const end = j + 1 < P.size() ? P[j + 1].first : rruns[i].second;
						if (checkRestarts && ((j == 0 ? begin != rruns[i].first : begin < rruns[i].first) || begin > end || end > rruns[i].second))
							throwBadRestarts(i);
						if (P[j].second)
							runs[i].chunks.push_back(Chunk{begin, end, P[j].second});
					}
					numChunks += runs[i].chunks.size();
				}

				// the batches of all runs (one merged and aheadBatches waiting per run) fit in
				// the budget, and so do those of the common allowance, the merged ones and one
				// per run
				uint64_t const k = runs.size();
				uint64_t const budgetBatches = batchBudgetBytes / (batchRecords * (sizeof(ReadEnds) + sizeof(Key)));
				maxUnits = std::max(k * (aheadBatches - 1), budgetBatches > 2 * k ? budgetBatches - 2 * k : 0);
				perRunUnits = std::max<uint64_t>(aheadBatches, k == 1 ? maxUnits + 1 : maxUnits / 2);

				// no more workers than chunks: each decodes a chunk at least
				unsigned int const workers = static_cast<unsigned int>(std::min<uint64_t>(rworkers, numChunks));
				for (unsigned int i = 0; i < std::max(1u, workers); ++i)
					streams.emplace_back(new tarvic::aio::InputStreamInstance(filename));

				try
				{
					for (unsigned int i = 0; i < workers; ++i)
					{
						try
						{
							threads.emplace_back([this, i]() { work(*streams[i]); });
						}
						catch (std::system_error const &)
						{
							// fewer threads than asked for: those started suffice, and
							// without any the caller decodes
							break;
						}
					}

					if (!threads.empty())
					{
						std::lock_guard<std::mutex> lock(mutex);
						for (uint64_t i = 0; i < runs.size(); ++i)
							schedule(i);
					}
				}
				catch (...)
				{
					shutdown();
					throw;
				}
			}

			~Impl()
			{
				shutdown();
			}

			void shutdown()
			{
				{
					std::lock_guard<std::mutex> lock(mutex);
					stop = true;
				}
				workCond.notify_all();
				for (auto & T : threads)
					if (T.joinable())
						T.join();
			}

			// a batch to decode into (mutex held)
			static std::unique_ptr<Batch> takeSpare(Run & R)
			{
				if (R.spare.empty())
					return std::unique_ptr<Batch>(new Batch);
				std::unique_ptr<Batch> B = std::move(R.spare.back());
				R.spare.pop_back();
				return B;
			}

			// hands the next records of run i to a new unit at the end of its units (mutex
			// held, run not all issued). A unit starting a chunk takes whole chunks while they
			// fit in a batch; one starting inside a chunk (or a chunk larger than a batch) takes
			// a batch of the chunk's records.
			Unit & issue(uint64_t const i)
			{
				Run & R = runs[i];
				std::unique_ptr<Unit> U(new Unit);
				U->run = i;
				U->chunk = R.nextChunk;
				U->first = R.nextFirst;
				uint64_t const n0 = R.chunks[R.nextChunk].count;
				if (R.nextFirst == 0 && n0 <= batchRecords)
				{
					uint64_t n = 0;
					do
					{
						n += R.chunks[R.nextChunk].count;
						R.nextChunk += 1;
					} while (R.nextChunk < R.chunks.size() && n + R.chunks[R.nextChunk].count <= batchRecords);
					U->count = n;
					U->lastChunk = R.nextChunk - 1;
				}
				else
				{
					U->count = std::min(batchRecords, n0 - R.nextFirst);
					U->lastChunk = R.nextChunk;
					R.nextFirst += U->count;
					if (R.nextFirst == n0)
					{
						R.nextChunk += 1;
						R.nextFirst = 0;
					}
				}
				U->continued = R.nextFirst != 0;
				U->batch = takeSpare(R);
				if (U->first == 0)
					U->state = Unit::Queued;
				else if (R.carry)
				{
					U->stream = std::move(R.carry);
					U->state = Unit::Queued;
				}
				R.units.push_back(std::move(U));
				outstanding += 1;
				return *R.units.back();
			}

			// hands out units of run i: one when it has none, more while the allowance lasts
			// (mutex held); called by the merge, so that the allowance goes to the runs merged
			void schedule(uint64_t const i)
			{
				Run & R = runs[i];
				while (!R.allIssued() && (R.units.empty() || (R.units.size() < perRunUnits && outstanding < maxUnits + runs.size())))
				{
					Unit & U = issue(i);
					if (U.state == Unit::Queued)
					{
						jobs.push_back(&U);
						workCond.notify_one();
					}
				}
			}

			// decodes unit U from stream `in`; by the one who holds the unit
			void decode(Unit & U, std::istream & in)
			{
				Run & R = runs[U.run];
				Batch & B = *U.batch;
				B.n = 0;
				B.error = nullptr;
				try
				{
					if (!U.stream)
					{
						U.stream.reset(new tarvic::lz::SnappyInputStream(in, R.chunks[U.chunk].begin, true, R.chunks[U.lastChunk].end));
						U.stream->setEofThrow(true);
					}
					if (B.elements.size() < U.count)
						B.elements.resize(U.count);
					U.stream->setStream(in);
					for (uint64_t j = 0; j < U.count; ++j)
					{
						Element & E = B.elements[j];
						E.record.get(*U.stream);
						E.key = makeKey(E.record);
						B.n += 1;
					}
				}
				catch (...)
				{
					B.error = std::current_exception();
				}
				if (B.error || !U.continued)
					U.stream.reset();
			}

			// a decoded unit (mutex held): its stream goes to the unit after it, which may be
			// queued now, or waits in the run for that unit
			void finish(Unit & U)
			{
				Run & R = runs[U.run];
				U.state = Unit::Done;
				if (U.batch->error)
				{
					R.failed = true;
					return;
				}
				if (!U.continued)
					return;
				for (uint64_t k = 0; k < R.units.size(); ++k)
					if (R.units[k].get() == &U)
					{
						if (k + 1 < R.units.size())
						{
							Unit & N = *R.units[k + 1];
							N.stream = std::move(U.stream);
							N.state = Unit::Queued;
							if (!threads.empty())
							{
								jobs.push_back(&N);
								workCond.notify_one();
							}
						}
						else
							R.carry = std::move(U.stream);
						return;
					}
			}

			void work(std::istream & in)
			{
				std::unique_lock<std::mutex> lock(mutex);
				while (true)
				{
					workCond.wait(lock, [this]() { return stop || !jobs.empty(); });
					if (stop)
						return;
					Unit & U = *jobs.front();
					jobs.pop_front();
					U.state = Unit::Running;
					lock.unlock();
					decode(U, in);
					lock.lock();
					finish(U);
					readyCond.notify_one();
				}
			}

			// makes the next batch of run i current; false when the run has no more records
			bool nextBatch(uint64_t const i)
			{
				Run & R = runs[i];
				std::unique_lock<std::mutex> lock(mutex);
				if (R.cur)
					R.spare.push_back(std::move(R.cur));
				while (R.units.empty() || R.units.front()->state != Unit::Done)
				{
					if (R.units.empty() && R.allIssued())
						return false;
					if (!threads.empty() && R.units.empty())
						schedule(i);
					if (threads.empty())
					{
						// no workers: decode here, one unit at a time (so the one before is
						// always decoded and its stream ready)
						Unit & U = issue(i);
						lock.unlock();
						decode(U, *streams[0]);
						lock.lock();
						finish(U);
						break;
					}
					// the merge waits for this run: its unit goes first
					Unit * const F = R.units.front().get();
					if (F->state == Unit::Queued)
					{
						auto const it = std::find(jobs.begin(), jobs.end(), F);
						if (it != jobs.begin() && it != jobs.end())
						{
							jobs.erase(it);
							jobs.push_front(F);
						}
					}
					readyCond.wait(lock);
				}
				std::unique_ptr<Unit> U = std::move(R.units.front());
				R.units.pop_front();
				outstanding -= 1;
				R.cur = std::move(U->batch);
				R.pos = 0;
				if (!threads.empty())
					schedule(i);
				return true;
			}

			// sets the head of run i from its current batch, fetching batches as needed; an
			// error of the run is kept and the run taken as exhausted
			void advance(uint64_t const i)
			{
				Run & R = runs[i];
				while (!R.cur || R.pos == R.cur->n)
				{
					if (R.cur && R.cur->error)
					{
						error = R.cur->error;
						head[i] = &exhaustedKey;
						return;
					}
					if (!nextBatch(i))
					{
						head[i] = &exhaustedKey;
						return;
					}
				}
				head[i] = &R.cur->elements[R.pos].key;
			}

			// the winner of the subtree at node n (leaves are nodes k to 2k - 1)
			Node build(uint64_t const n)
			{
				uint64_t const k = runs.size();
				if (n >= k)
					return Node{head[n - k], n - k};
				Node const l = build(2 * n);
				Node const r = build(2 * n + 1);
				if (headLess(l, r))
				{
					tree[n] = r;
					return l;
				}
				tree[n] = l;
				return r;
			}

			void start()
			{
				started = true;
				uint64_t const k = runs.size();
				head.assign(k, &exhaustedKey);
				for (uint64_t i = 0; i < k && !error; ++i)
					advance(i);
				if (error || !k)
					return;
				tree.assign(k, Node{&exhaustedKey, 0});
				winner = build(1);
			}

			bool getNext(ReadEnds & RE)
			{
				if (!started)
					start();
				if (error)
					std::rethrow_exception(error);
				if (runs.empty())
					return false;
				Node w = winner;
				if (w.key == &exhaustedKey)
					return false;
				Run & R = runs[w.run];
				Element * const E = R.cur->elements.data() + R.pos;
				RE = std::move(E->record);
				R.pos += 1;
				if (R.pos < R.cur->n)
				{
					w.key = &E[1].key;
					// the run's record after next, decoded on another thread, is fetched early
					if (R.pos + 1 < R.cur->n)
					{
						__builtin_prefetch(E + 2);
						__builtin_prefetch(reinterpret_cast<char const *>(E + 2) + 64);
						__builtin_prefetch(reinterpret_cast<char const *>(E + 2) + 128);
					}
				}
				else
				{
					advance(w.run);
					// the record handed out now is sound; the error comes at the next call
					if (error)
						return true;
					w.key = head[w.run];
				}
				// replay the winner's path
				uint64_t const k = runs.size();
				for (uint64_t n = (w.run + k) >> 1; n >= 1; n >>= 1)
				{
					Node const l = tree[n];
					if (headLess(l, w))
					{
						tree[n] = w;
						w = l;
					}
				}
				winner = w;
				return true;
			}
		};

		namespace
		{
			// every run as one stretch from its start
			std::vector<std::vector<std::pair<uint64_t, uint64_t> > > wholeRuns(std::vector<std::pair<uint64_t, uint64_t> > const & runs, std::vector<uint64_t> const & rcounts)
			{
				std::vector<std::vector<std::pair<uint64_t, uint64_t> > > R(runs.size());
				for (uint64_t i = 0; i < runs.size(); ++i)
					R[i].push_back(std::make_pair(runs[i].first, i < rcounts.size() ? rcounts[i] : 0));
				return R;
			}
		}

		SortedFragDecoder::SortedFragDecoder(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & runs, std::vector<uint64_t> const & rcounts, unsigned int const workers)
		: impl(new Impl(filename, runs, wholeRuns(runs, rcounts), false, workers))
		{
		}

		SortedFragDecoder::SortedFragDecoder(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & runs,
			Restarts const & restarts, unsigned int const workers)
		: impl(nullptr)
		{
			if (restarts.points.size() != runs.size())
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] SortedFragDecoder: " << restarts.points.size() << " lists of restart points for " << runs.size() << " runs" << std::endl;
				se.finish();
				throw se;
			}
			impl.reset(new Impl(filename, runs, restarts.points, true, workers));
		}

		SortedFragDecoder::~SortedFragDecoder()
		{
		}

		bool SortedFragDecoder::getNext(ReadEnds & RE)
		{
			return impl->getNext(RE);
		}

		bool SortedFragDecoder::getNext(std::vector<ReadEnds> & V)
		{
			ReadEnds RE;
			if (!getNext(RE))
				return false;
			V.push_back(std::move(RE));
			return true;
		}
	}
}
