#include "CollationTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <tarvic/alnio/ReadEndsBatchBuilder.hpp>
#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::PairBatch;
using tarvic::alnio::ReadEndsBatchBuilder;
using namespace orvanetest;

namespace
{
	[[noreturn]] void throwText(std::string const & text)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << text << std::endl;
		se.finish();
		throw se;
	}

	// batches made beforehand, handed out in order; with failAfter >= 0 the call after that many
	// batches throws "source failed"
	struct VectorSource : public tarvic::alnio::PairBatchSource
	{
		std::vector<std::unique_ptr<PairBatch> > batches;
		int64_t failAfter = -1;
		uint64_t given = 0;
		uint64_t released = 0;

		PairBatch * next() override
		{
			if (failAfter >= 0 && given == static_cast<uint64_t>(failAfter))
				throwText("source failed");
			return given < batches.size() ? batches[given++].get() : nullptr;
		}
		bool ready() override { return true; }
		void release(PairBatch *) override { released += 1; }
	};

	// a read past the largest position a read end can code: reverse strand, its 5' end seven skips
	// of 2^28-1 beyond its start
	BamAlignment farRead(std::string const & name)
	{
		RecordSpec S;
		S.name = name;
		S.flags = 0x10;
		S.pos = 2147483000;
		S.cigar = "1M";
		for (int i = 0; i < 7; ++i)
			S.cigar += "268435455N";
		S.cigar += "1M";
		S.seq = "AC";
		S.qual = "II";
		return buildRecord(S);
	}

	// n batches of `per` pairs: pair i is a mapped pair (even i) or a single-end read (odd i)
	// named "p<i>"; pair badRead (when >= 0) is an unencodable single-end read
	void fill(VectorSource & S, uint64_t const n, uint64_t const per, int64_t const badRead)
	{
		for (uint64_t b = 0; b < n; ++b)
		{
			S.batches.emplace_back(new PairBatch(per));
			PairBatch & B = *S.batches.back();
			for (uint64_t k = 0; k < per; ++k)
			{
				uint64_t const i = b * per + k;
				std::string const name = "p" + std::to_string(i);
				int32_t const pos = static_cast<int32_t>(100 + 10 * i);
				if (static_cast<int64_t>(i) == badRead)
				{
					B.first[k] = farRead(name);
					B.present[k] = 1;
				}
				else if (i % 2 == 0)
				{
					B.first[k] = makeRead(name, 0x1 | 0x40 | 0x20, pos);
					B.second[k] = makeRead(name, 0x1 | 0x80 | 0x10, pos + 50);
					B.present[k] = 3;
				}
				else
				{
					B.first[k] = makeRead(name, 0, pos);
					B.present[k] = 1;
				}
			}
			B.size = per;
		}
	}
}

// Every pair reaches the consumer once, in input order, with its entries (a pair end and two
// fragment ends for a mapped pair, one fragment end for a single-end read); the tag ids come in
// input order whatever the number of builders. The first error of a batch (a read end a builder
// cannot code, a tag id) comes after exactly the pairs before it; an error of the source after
// all pairs of the batches before it; a batch whose tag ids failed is the last one taken.
TEST(ReadEndsBatchBuilder, PairsInOrderAndErrorsAfterThePairsBeforeThem)
{
	struct Case
	{
		char const * name;
		int64_t badRead;     // pair whose read end cannot be coded
		int64_t badTag;      // pair whose tag id throws
		int64_t sourceFail;  // batches before the source fails
		uint64_t consumed;   // pairs the consumer sees
		char const * error;  // thrown by run(), empty: none
	};
	uint64_t const batches = 6, per = 7;
	Case const cases[] = {
		{ "no error", -1, -1, -1, batches * per, "" },
		{ "read end in batch 3", 23, -1, -1, 23, "[E] unable to encode" },
		{ "read end first of all", 0, -1, -1, 0, "[E] unable to encode" },
		{ "tag id in batch 2", -1, 16, -1, 16, "tag failed" },
		{ "read end before a tag id of its batch", 22, 25, -1, 22, "[E] unable to encode" },
		{ "tag id before a read end of its batch", 25, 22, -1, 22, "tag failed" },
		{ "source after 4 batches", -1, -1, 4, 4 * per, "source failed" },
		{ "source before any batch", -1, -1, 0, 0, "source failed" },
	};
	tarvic::alnio::BamHeader const header("@HD\tVN:1.6\n@SQ\tSN:chr1\tLN:2147483647\n");
	for (Case const & C : cases)
		for (unsigned int const builders : { 0u, 1u, 3u })
		{
			SCOPED_TRACE(std::string(C.name) + ", " + std::to_string(builders) + " builders");
			VectorSource S;
			fill(S, batches, per, C.badRead);
			S.failAfter = C.sourceFail;
			std::vector<uint64_t> tagCalls;
			auto const tags = [&](BamAlignment const * first, BamAlignment const * second) -> uint64_t {
				std::string const name = first ? first->getName() : second->getName();
				uint64_t const i = std::stoull(name.substr(1));
				if (static_cast<int64_t>(i) == C.badTag)
					throwText("tag failed");
				tagCalls.push_back(i);
				return i;
			};
			ReadEndsBatchBuilder builder(header, tags, builders);
			std::vector<std::string> seen;
			std::string const msg = thrownMessage([&] {
				builder.run(S, [&](ReadEndsBatchBuilder::Pair const & P) {
					std::string const name = P.first ? P.first->getName() : P.second->getName();
					uint64_t const i = std::stoull(name.substr(1));
					seen.push_back(name);
					// the entries of this pair, in the order the containers take them
					unsigned int const n = (P.first && P.second) ? 3 : 1;
					for (unsigned int e = 0; e < n; ++e)
					{
						uint8_t const * const start = P.entries;
						P.entries += 1 + start[0];
						EXPECT_GT(start[0], 0) << name;
					}
					EXPECT_EQ(P.info1->rank, -1) << name;
					EXPECT_EQ(static_cast<uint64_t>(P.info1->coordinate), static_cast<uint64_t>(101 + 10 * i)) << name;
				});
			}, "");
			if (*C.error)
				EXPECT_NE(msg.find(C.error), std::string::npos) << msg;
			else
				EXPECT_EQ(msg, "");
			ASSERT_EQ(seen.size(), C.consumed);
			for (uint64_t i = 0; i < seen.size(); ++i)
				EXPECT_EQ(seen[i], "p" + std::to_string(i));
			// tag ids are taken in input order, and none after a failed one
			for (uint64_t i = 0; i < tagCalls.size(); ++i)
				EXPECT_EQ(tagCalls[i], i);
			if (C.badTag >= 0)
			{
				EXPECT_EQ(tagCalls.size(), static_cast<uint64_t>(C.badTag));
				EXPECT_EQ(S.given, static_cast<uint64_t>(C.badTag) / per + 1);
			}
			if (!*C.error)
			{
				EXPECT_EQ(S.released, batches);
			}
		}
}
