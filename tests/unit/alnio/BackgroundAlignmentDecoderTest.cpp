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
