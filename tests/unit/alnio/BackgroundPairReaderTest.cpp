#include "CollationTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/alnio/BackgroundPairReader.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

using tarvic::alnio::BackgroundPairReader;
using tarvic::alnio::BamAlignment;
using tarvic::alnio::CircularHashCollatingBamDecoder;
using namespace orvanetest;

namespace
{
	uint32_t const excludeMask = 0x100 | 0x200 | 0x800;

	std::string describe(BamAlignment const * a, BamAlignment const * b)
	{
		return (a ? recordId(*a) : std::string("-")) + " " + (b ? recordId(*b) : std::string("-"));
	}

	// pairs, single ends, orphans and mates far apart (the latter go through the overflow runs)
	std::vector<BamAlignment> makeInput(unsigned int const n)
	{
		std::mt19937 rng(17);
		std::vector<BamAlignment> V;
		int32_t pos = 0;
		std::vector<std::string> late;
		for (unsigned int i = 0; i < n; ++i)
		{
			std::string const name = "r" + std::to_string(i);
			std::string const seq(1 + rng() % 40, 'C');
			switch (rng() % 4)
			{
				case 0:
					V.push_back(makeRead(name, 0x1 | 0x40, pos++, seq));
					V.push_back(makeRead(name, 0x1 | 0x80, pos++, seq));
					break;
				case 1:
					V.push_back(makeRead(name, 0, pos++, seq));
					break;
				case 2:
					V.push_back(makeRead(name, 0x1 | 0x40, pos++, seq));
					late.push_back(name);
					break;
				default:
					V.push_back(makeRead(name, 0x1 | 0x80, pos++, seq));
					break;
			}
		}
		for (auto const & name : late)
			V.push_back(makeRead(name, 0x1 | 0x80, pos++, "ACGT"));
		return V;
	}

	std::vector<std::string> direct(std::vector<BamAlignment> const & input, std::string const & tmp)
	{
		VectorDecoder reader(input);
		CircularHashCollatingBamDecoder C(reader, tmp, excludeMask, 4, 2048);
		std::vector<std::string> out;
		std::pair<BamAlignment const *, BamAlignment const *> P;
		while (C.tryPair(P))
			out.push_back(describe(P.first, P.second));
		return out;
	}
}

// The batches hand out exactly the decoder's pairs, in its order, whatever the batch geometry;
// the input callbacks see every record; the decoder's rank is complete after finish().
TEST(BackgroundPairReader, DeliversTheDecodersPairsInOrder)
{
	ScratchDir dir;
	std::vector<BamAlignment> const input = makeInput(3000);
	std::vector<std::string> const expected = direct(input, dir("direct"));
	ASSERT_GT(expected.size(), 2000u);

	struct Geometry { uint64_t batchPairs, numBatches; };
	for (Geometry const G : { Geometry{1, 2}, Geometry{7, 3}, Geometry{1024, 8}, Geometry{100000, 2} })
	{
		VectorDecoder reader(input);
		CircularHashCollatingBamDecoder C(reader, dir("bg" + std::to_string(G.batchPairs)), excludeMask, 4, 2048);
		RecordingCallback cb;
		C.addInputCallback(&cb);
		std::vector<std::string> got;
		{
			BackgroundPairReader R(C, G.batchPairs, G.numBatches);
			while (BackgroundPairReader::Batch * B = R.next())
			{
				EXPECT_LE(B->size, G.batchPairs);
				for (uint64_t i = 0; i < B->size; ++i)
					got.push_back(describe(B->getFirst(i), B->getSecond(i)));
				R.release(B);
			}
			EXPECT_EQ(R.next(), nullptr);
			R.finish();
		}
		EXPECT_EQ(got, expected) << "batch " << G.batchPairs << " x " << G.numBatches;
		EXPECT_EQ(C.getRank(), input.size());
		EXPECT_EQ(cb.seen.size(), input.size());
	}
}

namespace
{
	// every byte of both records (rank tags included)
	std::string bytesOf(BamAlignment const * a, BamAlignment const * b)
	{
		std::string s;
		for (BamAlignment const * A : {a, b})
			s += A ? std::string(reinterpret_cast<char const *>(A->D()), A->recordLength) + "|" : std::string("-|");
		return s;
	}
}

// With a background reader below the collator (callbacks, rank tags and name hashes on its
// thread) the batches hold exactly the bytes the plain decoder hands out
TEST(BackgroundPairReader, RecordsFromABackgroundReaderKeepTheirBytes)
{
	ScratchDir dir;
	std::vector<BamAlignment> const input = makeInput(3000);
	std::vector<std::string> expected;
	{
		VectorDecoder reader(input, true);
		CircularHashCollatingBamDecoder C(reader, dir("direct"), excludeMask, 4, 2048);
		std::pair<BamAlignment const *, BamAlignment const *> P;
		while (C.tryPair(P))
			expected.push_back(bytesOf(P.first, P.second));
	}
	for (uint64_t const batch : { 1u, 5u, 1024u })
	{
		VectorDecoder inner(input);
		RecordingCallback cb;
		tarvic::alnio::BackgroundAlignmentDecoder bg(inner, { &cb }, true, batch, 3);
		CircularHashCollatingBamDecoder C(bg, dir("bg" + std::to_string(batch)), excludeMask, 4, 2048);
		std::vector<std::string> got;
		{
			BackgroundPairReader R(C, batch, 3);
			while (BackgroundPairReader::Batch * B = R.next())
			{
				for (uint64_t i = 0; i < B->size; ++i)
					got.push_back(bytesOf(B->getFirst(i), B->getSecond(i)));
				R.release(B);
			}
			R.finish();
		}
		ASSERT_EQ(got.size(), expected.size()) << "batch " << batch;
		for (uint64_t i = 0; i < got.size(); ++i)
			ASSERT_EQ(got[i], expected[i]) << "batch " << batch << " pair " << i;
		EXPECT_EQ(C.getRank(), input.size());
		EXPECT_EQ(cb.seen.size(), input.size());
	}
}

TEST(BackgroundPairReader, EmptyInputAndBadGeometry)
{
	ScratchDir dir;
	std::vector<BamAlignment> const none;
	VectorDecoder reader(none);
	CircularHashCollatingBamDecoder C(reader, dir("empty"), excludeMask, 4, 2048);
	{
		BackgroundPairReader R(C);
		EXPECT_EQ(R.next(), nullptr);
		R.finish();
	}
	EXPECT_THROW(BackgroundPairReader(C, 0, 4), tarvic::exception::TarvicException);
	EXPECT_THROW(BackgroundPairReader(C, 16, 1), tarvic::exception::TarvicException);
}

// The pairs before the failure arrive, then next() throws the decoder's exception; a reader
// abandoned while its thread still has work to do stops without hanging.
TEST(BackgroundPairReader, DecoderErrorsReachTheCaller)
{
	ScratchDir dir;
	std::vector<BamAlignment> input;
	for (int i = 0; i < 500; ++i)
		input.push_back(makeRead("s" + std::to_string(i), 0, i));
	// with its thread, and without one (the caller collates: every pair before the failure, and
	// the error again on the next call)
	for (bool const onThreads : { true, false })
	{
		SCOPED_TRACE(onThreads);
		FailingDecoder reader(input, 300);
		CircularHashCollatingBamDecoder C(reader, dir(onThreads ? "fail" : "fail_inline"), excludeMask, 4, 2048);
		BackgroundPairReader R({ &C }, 16, 2, onThreads);
		uint64_t pairs = 0;
		std::string const msg = thrownMessage<tarvic::exception::TarvicException>([&] {
			while (BackgroundPairReader::Batch * B = R.next())
			{
				pairs += B->size;
				R.release(B);
			}
		}, "no exception");
		EXPECT_NE(msg.find("damaged record"), std::string::npos) << msg;
		EXPECT_LE(pairs, 300u);
		if (!onThreads)
		{
			EXPECT_EQ(pairs, 300u);
			EXPECT_NE(thrownMessage<tarvic::exception::TarvicException>([&] { R.next(); }, "no exception").find("damaged record"), std::string::npos);
		}
	}
	{
		VectorDecoder reader(input);
		CircularHashCollatingBamDecoder C(reader, dir("abandon"), excludeMask, 4, 2048);
		BackgroundPairReader R(C, 4, 2);
		BackgroundPairReader::Batch * B = R.next();
		ASSERT_NE(B, nullptr);
		// neither released nor finished: the destructor must stop the thread
	}
}

// Two collators over the shards of one background reader (with checking workers) find exactly
// the pairs, single ends and orphans of one collator over the whole input, also when their small
// hashes spill to the overflow runs; a damaged record stops both, and a reader abandoned while
// both threads still have work to do stops without hanging.
TEST(BackgroundPairReader, CollatorsOverShardsFindTheSamePairs)
{
	ScratchDir dir;
	std::vector<BamAlignment> const input = makeInput(3000);
	std::vector<std::string> expected = direct(input, dir("direct"));
	std::sort(expected.begin(), expected.end());

	struct Geometry { unsigned int hashbits; uint64_t listSize; uint64_t batchPairs; };
	for (Geometry const G : { Geometry{3, 1024, 1}, Geometry{3, 1024, 64}, Geometry{12, 1u << 20, 1024} })
	{
		FramingVectorDecoder inner(input);
		RecordingCallback cb;
		tarvic::alnio::BackgroundAlignmentDecoder bg(inner, { &cb }, true, 64, 3, 2, 2);
		CircularHashCollatingBamDecoder C0(bg.getShard(0), dir("s0_" + std::to_string(G.batchPairs)), excludeMask, G.hashbits, G.listSize);
		CircularHashCollatingBamDecoder C1(bg.getShard(1), dir("s1_" + std::to_string(G.batchPairs)), excludeMask, G.hashbits, G.listSize);
		std::vector<std::string> got;
		{
			BackgroundPairReader R({ &C0, &C1 }, G.batchPairs, 5);
			while (BackgroundPairReader::Batch * B = R.next())
			{
				for (uint64_t i = 0; i < B->size; ++i)
					got.push_back(describe(B->getFirst(i), B->getSecond(i)));
				R.release(B);
			}
			R.finish();
		}
		std::sort(got.begin(), got.end());
		EXPECT_EQ(got, expected) << "hash bits " << G.hashbits << ", batch " << G.batchPairs;
		EXPECT_EQ(C0.getRank() + C1.getRank(), input.size());
		EXPECT_GT(C0.getRank(), input.size() / 3);
		EXPECT_EQ(cb.seen.size(), input.size());
	}

	std::vector<BamAlignment> damaged = makeInput(3000);
	damaged[2500].data[8] = 0;
	{
		FramingVectorDecoder inner(damaged);
		tarvic::alnio::BackgroundAlignmentDecoder bg(inner, {}, true, 64, 3, 2, 2);
		CircularHashCollatingBamDecoder C0(bg.getShard(0), dir("d0"), excludeMask, 3, 1024);
		CircularHashCollatingBamDecoder C1(bg.getShard(1), dir("d1"), excludeMask, 3, 1024);
		BackgroundPairReader R({ &C0, &C1 }, 16, 5);
		std::string const msg = thrownMessage<tarvic::exception::TarvicException>([&] {
			while (BackgroundPairReader::Batch * B = R.next())
				R.release(B);
		}, "no exception");
		EXPECT_NE(msg.find("Invalid alignment"), std::string::npos) << msg;
	}
	{
		FramingVectorDecoder inner(input);
		tarvic::alnio::BackgroundAlignmentDecoder bg(inner, {}, true, 64, 3, 2, 2);
		CircularHashCollatingBamDecoder C0(bg.getShard(0), dir("a0"), excludeMask, 3, 1024);
		CircularHashCollatingBamDecoder C1(bg.getShard(1), dir("a1"), excludeMask, 3, 1024);
		BackgroundPairReader R({ &C0, &C1 }, 4, 3);
		EXPECT_NE(R.next(), nullptr);
	}
	FramingVectorDecoder inner(input);
	tarvic::alnio::BackgroundAlignmentDecoder bg(inner, {}, true, 64, 3, 2, 2);
	CircularHashCollatingBamDecoder C0(bg.getShard(0), dir("g0"), excludeMask, 3, 1024);
	CircularHashCollatingBamDecoder C1(bg.getShard(1), dir("g1"), excludeMask, 3, 1024);
	EXPECT_THROW(BackgroundPairReader({ &C0, &C1 }, 16, 2), tarvic::exception::TarvicException);
}

// Without threads the caller's next() fills the batches: the same pairs in the same order, the
// decoders one after the other (errors: DecoderErrorsReachTheCaller).
TEST(BackgroundPairReader, WithoutThreadsTheCallerCollates)
{
	ScratchDir dir;
	std::vector<BamAlignment> const input = makeInput(3000);
	std::vector<std::string> const expected = direct(input, dir("direct"));
	for (uint64_t const batch : { 1u, 7u, 1024u })
	{
		SCOPED_TRACE("batch " + std::to_string(batch));
		VectorDecoder reader(input);
		CircularHashCollatingBamDecoder C(reader, dir("inline" + std::to_string(batch)), excludeMask, 4, 2048);
		RecordingCallback cb;
		C.addInputCallback(&cb);
		std::vector<std::string> got;
		{
			BackgroundPairReader R({ &C }, batch, 2, false);
			EXPECT_TRUE(R.ready());
			while (BackgroundPairReader::Batch * B = R.next())
			{
				EXPECT_LE(B->size, batch);
				EXPECT_GT(B->size, 0u);
				for (uint64_t i = 0; i < B->size; ++i)
					got.push_back(describe(B->getFirst(i), B->getSecond(i)));
				R.release(B);
			}
			EXPECT_EQ(R.next(), nullptr);
			R.finish();
		}
		EXPECT_EQ(got, expected);
		EXPECT_EQ(cb.seen.size(), input.size());
	}

	// two decoders: the first one's pairs, then the second one's
	std::vector<BamAlignment> const small = makeInput(200);
	std::vector<std::string> twice = direct(small, dir("small"));
	std::vector<std::string> const once = twice;
	twice.insert(twice.end(), once.begin(), once.end());
	{
		VectorDecoder r0(small), r1(small);
		CircularHashCollatingBamDecoder C0(r0, dir("c0"), excludeMask, 4, 2048);
		CircularHashCollatingBamDecoder C1(r1, dir("c1"), excludeMask, 4, 2048);
		BackgroundPairReader R({ &C0, &C1 }, 16, 3, false);
		std::vector<std::string> got;
		while (BackgroundPairReader::Batch * B = R.next())
		{
			for (uint64_t i = 0; i < B->size; ++i)
				got.push_back(describe(B->getFirst(i), B->getSecond(i)));
			R.release(B);
		}
		EXPECT_EQ(got, twice);
	}

}
