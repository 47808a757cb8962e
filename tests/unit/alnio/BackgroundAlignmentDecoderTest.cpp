#include "CollationTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using tarvic::alnio::BackgroundAlignmentDecoder;
using tarvic::alnio::BamAlignment;
using namespace orvanetest;

namespace
{
	std::vector<BamAlignment> makeRecords(unsigned int const n)
	{
		std::vector<BamAlignment> V;
		for (unsigned int i = 0; i < n; ++i)
			V.push_back(makeRead("r" + std::to_string(i), 0, static_cast<int32_t>(i), std::string(1 + i % 70, 'G')));
		return V;
	}

}

// Every record arrives once, in order, with the rank tag the inner decoder would have given
// (also with delayed ranks and a put-back record), whatever the batch geometry.
TEST(BackgroundAlignmentDecoder, DeliversRecordsInOrderWithRanks)
{
	std::vector<BamAlignment> const input = makeRecords(1000);
	for (uint64_t const batch : { 1u, 3u, 2048u })
	{
		VectorDecoder inner(input, true);
		BackgroundAlignmentDecoder D(inner, true, batch, 2);
		EXPECT_EQ(D.getHeader().getNumRef(), inner.getHeader().getNumRef());
		uint64_t i = 0;
		while (D.readAlignment(i % 2 == 0))
		{
			if (i % 2 == 0)
				D.putRank();
			ASSERT_LT(i, input.size());
			EXPECT_EQ(recordId(D.getAlignment()), recordId(input[i]));
			EXPECT_EQ(D.getAlignment().getRank(), static_cast<int64_t>(i));
			if (i == 500)
			{
				D.putback();
				ASSERT_TRUE(D.readAlignment());
				EXPECT_EQ(D.getAlignment().getRank(), 500);
			}
			++i;
		}
		EXPECT_EQ(i, input.size()) << "batch " << batch;
		EXPECT_EQ(D.getRank(), input.size());
		EXPECT_FALSE(D.readAlignment());
	}
}

TEST(BackgroundAlignmentDecoder, ErrorsArriveAfterTheRecordsBeforeThem)
{
	std::vector<BamAlignment> const input = makeRecords(100);
	{
		FailingDecoder inner(input, 37);
		BackgroundAlignmentDecoder D(inner, false, 8, 3);
		uint64_t n = 0;
		std::string const msg = thrownMessage<tarvic::exception::TarvicException>([&] {
			while (D.readAlignment())
				++n;
		}, "no exception");
		EXPECT_NE(msg.find("damaged record"), std::string::npos) << msg;
		EXPECT_EQ(n, 37u);
	}
	{
		// empty input; and a decoder abandoned with records still queued stops cleanly
		std::vector<BamAlignment> const none;
		VectorDecoder empty(none);
		BackgroundAlignmentDecoder E(empty, true);
		EXPECT_FALSE(E.readAlignment());
		VectorDecoder inner(input);
		BackgroundAlignmentDecoder D(inner, true, 4, 2);
		EXPECT_TRUE(D.readAlignment());
	}
	VectorDecoder inner(input);
	EXPECT_THROW(BackgroundAlignmentDecoder(inner, true, 0, 2), tarvic::exception::TarvicException);
}

namespace
{
	// notes the identity and the rank tag of what it is shown; fails at a given record
	struct NotingCallback : public tarvic::alnio::CollatingBamDecoderAlignmentInputCallback
	{
		std::vector<std::string> ids;
		std::vector<int64_t> ranks;
		uint64_t failAt;
		explicit NotingCallback(uint64_t const rfailAt = ~static_cast<uint64_t>(0)) : failAt(rfailAt) {}
		void operator()(BamAlignment const & A) override
		{
			if (ids.size() == failAt)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "callback failed" << std::endl;
				se.finish();
				throw se;
			}
			ids.push_back(recordId(A));
			ranks.push_back(A.getRank());
		}
	};
}

namespace
{
	// the batch form of a noting callback: prepareBatch notes the ids of a batch as text, putBatch
	// takes them in order; a test decoder then puts the rank tags on the checking workers
	struct NotingBatchCallback : public tarvic::alnio::CollatingBamDecoderAlignmentInputCallback
	{
		std::vector<std::string> ids;
		void operator()(BamAlignment const &) override { ADD_FAILURE() << "a callback with a batch form was called per record"; }
		bool hasBatchForm() const override { return true; }
		void prepareBatch(BamAlignment const * R, uint64_t const n, std::vector<char> & out) const override
		{
			out.clear();
			for (uint64_t i = 0; i < n; ++i)
			{
				std::string const id = recordId(R[i]) + "\n";
				out.insert(out.end(), id.begin(), id.end());
			}
		}
		void putBatch(char const * p, uint64_t const n) override
		{
			std::string const text(p, n);
			for (size_t b = 0, e; b < text.size(); b = e + 1)
			{
				e = text.find('\n', b);
				ids.push_back(text.substr(b, e - b));
			}
		}
	};

	// the callbacks a case gives the decoder: one shown per record, one with a batch form, or both
	struct CallbackSet
	{
		NotingCallback record;
		NotingBatchCallback batch;
		std::vector<tarvic::alnio::CollatingBamDecoderAlignmentInputCallback *> list;
		std::vector<std::vector<std::string> const *> seen;
		explicit CallbackSet(unsigned int const kind)
		{
			if (kind != 1)
			{
				list.push_back(&record);
				seen.push_back(&record.ids);
			}
			if (kind != 0)
			{
				list.push_back(&batch);
				seen.push_back(&batch.ids);
			}
		}
	};
	char const * const callbackKinds[] = { "per record", "batch form", "both" };
}

// Callbacks and rank tags on the reader thread: every callback sees every record once, in
// order, as the input had it (an old ZR tag included); the records delivered carry their
// input number as ZR, and the consumer's count is the same as with tags put by the consumer.
TEST(BackgroundAlignmentDecoder, CallbacksAndRanksOnTheReaderThread)
{
	std::vector<BamAlignment> input = makeRecords(1000);
	// half the input carries a stale rank tag that must be replaced
	for (unsigned int i = 0; i < input.size(); i += 2)
		input[i].putRank("ZR", 5000 + i);
	for (uint64_t const batch : { 1u, 7u, 2048u })
		for (bool const rankOnThread : { true, false })
		{
			VectorDecoder inner(input, true);
			NotingCallback first, second;
			BackgroundAlignmentDecoder D(inner, { &first, &second }, rankOnThread, batch, 3);
			uint64_t i = 0;
			while (D.readAlignment(i % 3 == 0))
			{
				if (i % 3 == 0)
					D.putRank();
				ASSERT_LT(i, input.size());
				EXPECT_EQ(recordId(D.getAlignment()), recordId(input[i]));
				int64_t const want = rankOnThread ? static_cast<int64_t>(i) : input[i].getRank();
				EXPECT_EQ(D.getAlignment().getRank(), want) << i;
				// the name hash of the record, and of the ones after it already at hand
				EXPECT_EQ(D.getHash(), D.getAlignment().hash32());
				for (uint64_t const k : { 1u, 2u, 6u })
				{
					uint32_t h = 0;
					if (BamAlignment const * N = D.peek(k, h))
					{
						ASSERT_LT(i + k, input.size());
						EXPECT_EQ(recordId(*N), recordId(input[i + k]));
						EXPECT_EQ(h, input[i + k].hash32());
					}
					else
						EXPECT_TRUE(batch < 2048 || i + k >= input.size()) << i << " " << k;
				}
				++i;
			}
			EXPECT_EQ(i, input.size());
			EXPECT_EQ(D.getRank(), input.size());
			for (NotingCallback const * cb : { &first, &second })
			{
				ASSERT_EQ(cb->ids.size(), input.size());
				for (uint64_t j = 0; j < input.size(); ++j)
				{
					ASSERT_EQ(cb->ids[j], recordId(input[j]));
					ASSERT_EQ(cb->ranks[j], input[j].getRank());
				}
			}
		}
}

// A failing callback stops the input like a damaged record: the records before it arrive,
// then its exception; a decoder abandoned early stops without reading on.
TEST(BackgroundAlignmentDecoder, CallbackErrorsArriveAfterTheRecordsBeforeThem)
{
	std::vector<BamAlignment> const input = makeRecords(100);
	for (uint64_t const batch : { 1u, 8u, 500u })
	{
		VectorDecoder inner(input);
		NotingCallback cb(41);
		BackgroundAlignmentDecoder D(inner, { &cb }, true, batch, 2);
		uint64_t n = 0;
		std::string const msg = thrownMessage<tarvic::exception::TarvicException>([&] {
			while (D.readAlignment())
			{
				ASSERT_EQ(D.getAlignment().getRank(), static_cast<int64_t>(n));
				++n;
			}
		}, "no exception");
		EXPECT_NE(msg.find("callback failed"), std::string::npos) << msg;
		EXPECT_EQ(n, 41u);
		EXPECT_FALSE(D.readAlignment());
	}
	{
		// the inner decoder's failure after records the callbacks have seen
		FailingDecoder inner(input, 37);
		NotingCallback cb;
		BackgroundAlignmentDecoder D(inner, { &cb }, true, 8, 3);
		uint64_t n = 0;
		EXPECT_THROW({ while (D.readAlignment()) ++n; }, tarvic::exception::TarvicException);
		EXPECT_EQ(n, 37u);
		EXPECT_EQ(cb.ids.size(), 37u);
	}
	std::vector<BamAlignment> const many = makeRecords(20000);
	NotingCallback cb;
	{
		VectorDecoder inner(many);
		BackgroundAlignmentDecoder D(inner, { &cb }, true, 16, 2);
		EXPECT_TRUE(D.readAlignment());
	}
	// the reader stopped at a batch boundary, with the batches it could fill
	EXPECT_LE(cb.ids.size(), 3u * 16u);
	EXPECT_EQ(cb.ids.size() % 16, 0u);
}

namespace
{
	// mates share a name: pairs, then a few single reads
	std::vector<BamAlignment> makeMates(unsigned int const pairs)
	{
		std::vector<BamAlignment> V;
		for (unsigned int i = 0; i < pairs; ++i)
		{
			std::string const name = "m" + std::to_string(i * 7919 % 100003);
			V.push_back(makeRead(name, 0x1 | 0x40, static_cast<int32_t>(2 * i), std::string(1 + i % 50, 'A')));
			if (i % 5 != 0)
				V.push_back(makeRead(name, 0x1 | 0x80, static_cast<int32_t>(2 * i + 1), std::string(1 + i % 30, 'T')));
		}
		return V;
	}

	// what one consumer read: ids and ranks in the order delivered, and the error it ended with
	struct ShardRead
	{
		std::vector<std::string> ids;
		std::vector<int64_t> ranks;
		std::string error;
		uint64_t count = 0;
	};

	// reads every shard (or the decoder itself) on a thread of its own
	std::vector<ShardRead> readShards(BackgroundAlignmentDecoder & D)
	{
		unsigned int const n = D.getNumShards();
		std::vector<ShardRead> R(n);
		std::vector<std::thread> T;
		for (unsigned int k = 0; k < n; ++k)
			T.emplace_back([&D, &R, k, n]
			{
				tarvic::alnio::BamAlignmentDecoder & S = n > 1 ? static_cast<tarvic::alnio::BamAlignmentDecoder &>(D.getShard(k)) : D;
				try
				{
					while (S.readAlignment())
					{
						BamAlignment const & A = S.getAlignment();
						uint32_t const h = n > 1 ? D.getShard(k).getHash() : D.getHash();
						if (h != A.hash32() || (n > 1 && (h >> (32 - __builtin_ctz(n))) != k))
							R[k].error = "wrong hash or shard for " + recordId(A);
						R[k].ids.push_back(recordId(A));
						R[k].ranks.push_back(A.getRank());
					}
				}
				catch (tarvic::exception::TarvicException const & ex)
				{
					R[k].error = ex.what();
				}
				R[k].count = S.getRank();
			});
		for (auto & t : T)
			t.join();
		return R;
	}
}

// Shards and checking workers: every record reaches exactly one shard, the one of its name hash
// (so mates meet), each shard in input order with its input rank; the callbacks see every record
// once, in input order; the check runs on the workers only when the inner decoder leaves it out.
TEST(BackgroundAlignmentDecoder, ShardsAndCheckersDeliverEveryRecordOnce)
{
	std::vector<BamAlignment> const input = makeMates(1500);
	for (unsigned int const shards : { 1u, 2u, 4u })
		for (unsigned int const checkers : { 0u, 2u })
			for (uint64_t const batch : { 1u, 7u, 512u })
				for (unsigned int const kind : { 0u, 1u, 2u })
			{
				SCOPED_TRACE(std::to_string(shards) + " shards, " + std::to_string(checkers) + " checkers, batch " + std::to_string(batch) + ", " + callbackKinds[kind]);
				FramingVectorDecoder inner(input);
				CallbackSet cbs(kind);
				BackgroundAlignmentDecoder D(inner, cbs.list, true, batch, 3, shards, checkers);
				ASSERT_EQ(D.getNumShards(), shards);
				std::vector<ShardRead> const R = readShards(D);
				EXPECT_EQ(inner.isFrameOnly(), checkers > 0);
				std::vector<std::string> byRank(input.size());
				uint64_t total = 0;
				for (ShardRead const & S : R)
				{
					EXPECT_EQ(S.error, "");
					EXPECT_EQ(S.count, S.ids.size());
					for (uint64_t j = 0; j < S.ids.size(); ++j)
					{
						if (j)
						{
							ASSERT_LT(S.ranks[j - 1], S.ranks[j]);
						}
						ASSERT_GE(S.ranks[j], 0);
						ASSERT_LT(S.ranks[j], static_cast<int64_t>(input.size()));
						byRank[S.ranks[j]] = S.ids[j];
					}
					total += S.ids.size();
				}
				ASSERT_EQ(total, input.size());
				for (uint64_t i = 0; i < input.size(); ++i)
					ASSERT_EQ(byRank[i], recordId(input[i])) << i;
				for (auto const * ids : cbs.seen)
				{
					ASSERT_EQ(ids->size(), input.size());
					for (uint64_t i = 0; i < input.size(); ++i)
						ASSERT_EQ((*ids)[i], recordId(input[i]));
				}
				// a callback shown records one by one sees them before their rank tag
				for (int64_t const r : cbs.record.ranks)
					ASSERT_EQ(r, -1);
			}
	FramingVectorDecoder inner(input);
	EXPECT_THROW(BackgroundAlignmentDecoder(inner, {}, true, 8, 3, 3, 0), tarvic::exception::TarvicException);
	EXPECT_THROW(BackgroundAlignmentDecoder(inner, {}, true, 8, 3, 32, 0), tarvic::exception::TarvicException);
}

// A record that fails the check (on a worker or not) ends the input: every shard gets the records
// before it and then the error; the callbacks saw only the records before it. A stopped decoder
// makes its consumers fail at once, also while others are still reading.
TEST(BackgroundAlignmentDecoder, CheckErrorsAndStopReachEveryShard)
{
	std::vector<BamAlignment> input = makeMates(400);
	uint64_t const bad = 333;
	input[bad].data[8] = 0;
	for (unsigned int const shards : { 1u, 2u })
		for (unsigned int const checkers : { 0u, 3u })
			for (uint64_t const batch : { 1u, 64u, 4096u })
				for (unsigned int const kind : { 0u, 1u, 2u })
			{
				SCOPED_TRACE(std::to_string(shards) + " shards, " + std::to_string(checkers) + " checkers, batch " + std::to_string(batch) + ", " + callbackKinds[kind]);
				FramingVectorDecoder inner(input);
				CallbackSet cbs(kind);
				BackgroundAlignmentDecoder D(inner, cbs.list, true, batch, 2, shards, checkers);
				std::vector<ShardRead> const R = readShards(D);
				uint64_t total = 0;
				for (ShardRead const & S : R)
				{
					EXPECT_NE(S.error.find("Invalid alignment"), std::string::npos) << S.error;
					for (int64_t const r : S.ranks)
						EXPECT_LT(r, static_cast<int64_t>(bad));
					total += S.ids.size();
				}
				EXPECT_EQ(total, bad);
				for (auto const * ids : cbs.seen)
					EXPECT_EQ(ids->size(), bad);
			}

	std::vector<BamAlignment> const many = makeMates(20000);
	for (unsigned int const checkers : { 0u, 2u })
	{
		FramingVectorDecoder inner(many);
		BackgroundAlignmentDecoder D(inner, {}, true, 16, 2, 2, checkers);
		// shard 0 reads a little, then the decoder is stopped while shard 1 was never read:
		// the shards fail with "stopped" instead of waiting for each other
		ASSERT_TRUE(D.getShard(0).readAlignment());
		D.stop();
		for (unsigned int k = 0; k < 2; ++k)
		{
			std::string const msg = thrownMessage<tarvic::exception::TarvicException>([&] {
				while (D.getShard(k).readAlignment()) {}
			}, "no exception");
			EXPECT_NE(msg.find("stopped"), std::string::npos) << msg;
		}
	}
	{
		// abandoned with one shard never read: the destructor does not wait for it
		FramingVectorDecoder inner(many);
		BackgroundAlignmentDecoder D(inner, {}, true, 16, 2, 2, 2);
		EXPECT_TRUE(D.getShard(1).readAlignment());
	}
}
