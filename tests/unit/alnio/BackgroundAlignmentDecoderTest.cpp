#include "CollationTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>
#include <string>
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
