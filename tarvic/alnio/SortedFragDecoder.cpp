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
			struct Run
			{
				std::unique_ptr<tarvic::lz::SnappyInputStream> stream;
				// records not decoded yet; touched only by the one who holds the run's job
				uint64_t left = 0;

				// under the mutex: batches decoded and waiting, batches free for reuse, a job
				// queued or running, nothing more to decode (all decoded or an error met)
				std::deque<std::unique_ptr<Batch> > ready;
				std::vector<std::unique_ptr<Batch> > spare;
				bool busy = false;
				bool done = false;

				// merge side: the batch being merged and the position of the head in it
				std::unique_ptr<Batch> cur;
				uint64_t pos = 0;
			};

			uint64_t const batchRecords;
			std::vector<Run> runs;
			// one stream per worker (or one for the caller, without workers)
			std::vector<std::unique_ptr<tarvic::aio::InputStreamInstance> > streams;

			std::mutex mutex;
			std::condition_variable workCond;
			std::condition_variable readyCond;
			std::deque<uint64_t> jobs;
			bool stop = false;
			std::vector<std::thread> threads;

			// merge state: head key of every run (while starting and refilling), loser tree
			// over the runs (node n >= 1 holds the loser at n), winner
			bool started = false;
			std::vector<Key const *> head;
			std::vector<Node> tree;
			Node winner = Node{&exhaustedKey, 0};
			std::exception_ptr error;

			Impl(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & rruns, std::vector<uint64_t> const & rcounts, unsigned int const rworkers)
			: batchRecords(getBatchRecords(rruns.size())), runs(rruns.size())
			{
				// no more workers than runs: one job per run at a time
				unsigned int const workers = static_cast<unsigned int>(std::min<uint64_t>(rworkers, runs.size()));
				for (unsigned int i = 0; i < std::max(1u, workers); ++i)
					streams.emplace_back(new tarvic::aio::InputStreamInstance(filename));
				for (uint64_t i = 0; i < runs.size(); ++i)
				{
					runs[i].stream.reset(new tarvic::lz::SnappyInputStream(*streams[0], rruns[i].first, true, rruns[i].second));
					runs[i].stream->setEofThrow(true);
					runs[i].left = i < rcounts.size() ? rcounts[i] : 0;
					runs[i].done = runs[i].left == 0;
				}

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

			// queues the next batch of run i unless one is queued or running (mutex held)
			void schedule(uint64_t const i)
			{
				Run & R = runs[i];
				if (R.busy || R.done || R.ready.size() >= aheadBatches)
					return;
				R.busy = true;
				jobs.push_back(i);
				workCond.notify_one();
			}

			// a batch to decode into (mutex held)
			std::unique_ptr<Batch> takeSpare(Run & R)
			{
				if (R.spare.empty())
					return std::unique_ptr<Batch>(new Batch);
				std::unique_ptr<Batch> B = std::move(R.spare.back());
				R.spare.pop_back();
				return B;
			}

			// decodes the next batch of run R from stream `in`; by the holder of the run's job
			void decode(Run & R, Batch & B, std::istream & in)
			{
				B.n = 0;
				B.error = nullptr;
				try
				{
					uint64_t const m = std::min(batchRecords, R.left);
					if (B.elements.size() < m)
						B.elements.resize(m);
					R.stream->setStream(in);
					for (uint64_t j = 0; j < m; ++j)
					{
						Element & E = B.elements[j];
						E.record.get(*R.stream);
						E.key = makeKey(E.record);
						B.n += 1;
					}
				}
				catch (...)
				{
					B.error = std::current_exception();
				}
				R.left -= B.n;
			}

			void work(std::istream & in)
			{
				std::unique_lock<std::mutex> lock(mutex);
				while (true)
				{
					workCond.wait(lock, [this]() { return stop || !jobs.empty(); });
					if (stop)
						return;
					uint64_t const i = jobs.front();
					jobs.pop_front();
					Run & R = runs[i];
					std::unique_ptr<Batch> B = takeSpare(R);
					lock.unlock();
					decode(R, *B, in);
					lock.lock();
					if (B->error || R.left == 0)
						R.done = true;
					R.ready.push_back(std::move(B));
					R.busy = false;
					schedule(i);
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
				while (R.ready.empty())
				{
					if (R.done && !R.busy)
						return false;
					if (threads.empty())
					{
						// no workers: decode here
						std::unique_ptr<Batch> B = takeSpare(R);
						lock.unlock();
						decode(R, *B, *streams[0]);
						lock.lock();
						if (B->error || R.left == 0)
							R.done = true;
						R.ready.push_back(std::move(B));
						break;
					}
					// the merge waits for this run: its batch goes first
					if (!R.busy && !R.done)
					{
						R.busy = true;
						jobs.push_front(i);
						workCond.notify_one();
					}
					readyCond.wait(lock);
				}
				R.cur = std::move(R.ready.front());
				R.ready.pop_front();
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

		SortedFragDecoder::SortedFragDecoder(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & runs, std::vector<uint64_t> const & rcounts, unsigned int const workers)
		: impl(new Impl(filename, runs, rcounts, workers))
		{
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
