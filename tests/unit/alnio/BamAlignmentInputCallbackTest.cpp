/*
 * Drives the collating decoder over shuffled records while registered callbacks copy the input to
 * a BAM and a snappy file, then reads both copies back and compares them byte for byte with the
 * input. The pairs that the collation returns are thrown away, because pulling them is just what
 * makes the callbacks run. Writers live in an inner scope, so they are flushed and destroyed
 * before a reader opens their file. The remaining tests cover empty, truncated and absent snappy
 * files and the replacement of the callback list.
 */
#include "CollationTestSupport.hpp"

#include <tarvic/alnio/BamAlignmentInputCallbackBam.hpp>
#include <tarvic/alnio/BamAlignmentInputCallbackSnappy.hpp>
#include <tarvic/alnio/BamAlignmentInputPositionCallbackNull.hpp>
#include <tarvic/alnio/BamAlignmentSnappyInput.hpp>
#include <tarvic/alnio/BamDecoderWrapper.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::BamAlignmentInputPositionCallbackNull;
using namespace orvanetest;

typedef tarvic::alnio::BamAlignmentInputCallbackBam<BamAlignmentInputPositionCallbackNull> bam_callback_type;
typedef tarvic::alnio::BamAlignmentInputCallbackSnappy<BamAlignmentInputPositionCallbackNull> snappy_callback_type;

namespace
{
	// shuffled pairs with an excluded record; small sizes so that the collation puts records back
	std::vector<BamAlignment> makeInput()
	{
		// The fixed seed makes the lengths and the shuffle repeatable, so two calls give the same
		// input on one standard library.
		std::mt19937 rng(9);
		std::vector<BamAlignment> V;
		for (int i = 0; i < 300; ++i)
		{
			V.push_back(makeRead("p" + std::to_string(i), 0x1 | 0x40, i, std::string(1 + rng() % 40, 'C')));
			V.push_back(makeRead("p" + std::to_string(i), 0x1 | 0x80, i + 7));
			// Holds for i = 0, 13, ..., 299, which adds 24 records to the 600 paired ones, 624 in
			// all. Their 0x100 bit lies in the 0x900 mask given to the decoder, yet the callbacks
			// must still see them.
			if (i % 13 == 0)
				V.push_back(makeRead("p" + std::to_string(i), 0x1 | 0x40 | 0x100, i + 9));
		}
		std::shuffle(V.begin(), V.end(), rng);
		return V;
	}

	void collateWith(std::vector<BamAlignment> const & input, std::string const & tmp,
		std::vector<tarvic::alnio::CollatingBamDecoderAlignmentInputCallback *> const & cbs)
	{
		VectorDecoder reader(input);
		tarvic::alnio::CircularHashCollatingBamDecoder C(reader, tmp, 0x900, 2, 4000);
		// Callbacks have to be registered before the first tryPair call, or they would miss the
		// records read until then.
		for (auto * cb : cbs)
			C.addInputCallback(cb);
		std::pair<BamAlignment const *, BamAlignment const *> P;
		while (C.tryPair(P))
		{
		}
	}
}

// both copying callbacks see every input record once, in input order, and their files give the
// records back unchanged
TEST(BamAlignmentInputCallback, CopiesRoundTrip)
{
	ScratchDir dir;
	std::vector<BamAlignment> const input = makeInput();
	// Supplies the header only; collateWith reads the records through a decoder of its own.
	VectorDecoder headerSource(input);
	{
		bam_callback_type bam(dir("copy.bam"), headerSource.getHeader(), 1);
		snappy_callback_type snappy(dir("copy.snappy"), headerSource.getHeader());
		collateWith(input, dir("tmp"), {&bam, &snappy});
		EXPECT_EQ(bam.getCount(), input.size());
		EXPECT_EQ(snappy.getCount(), input.size());
		bam.flush();
		snappy.flush();
	}

	tarvic::alnio::BamDecoderWrapper W(dir("copy.bam"));
	tarvic::alnio::BamAlignmentSnappyInput S(dir("copy.snappy"));
	// Both readers advance in step with the input vector, so a lost, repeated or reordered record
	// shows up at the first position where it matters.
	for (auto const & A : input)
	{
		ASSERT_TRUE(W.getDecoder().readAlignment());
		EXPECT_EQ(bytes(W.getDecoder().getAlignment()), bytes(A));
		ASSERT_TRUE(S.readAlignment());
		EXPECT_EQ(bytes(S.getAlignment()), bytes(A));
	}
	EXPECT_FALSE(W.getDecoder().readAlignment());
	EXPECT_FALSE(S.readAlignment());
	// The second call after the end checks that the end state is stable and does not turn into an
	// error.
	EXPECT_FALSE(S.readAlignment());

	// an outside reader accepts the BAM copy
	std::string const cmd = "samtools view -c " + dir("copy.bam") + " 2>&1";
	FILE * p = popen(cmd.c_str(), "r");
	ASSERT_TRUE(p);
	char buf[64] = {0};
	// The command merges standard error into the pipe, so the first line is the count only if
	// samtools printed no message before it.
	ASSERT_TRUE(fgets(buf, sizeof(buf), p));
	EXPECT_EQ(pclose(p), 0);
	EXPECT_EQ(std::stoul(buf), input.size());
}

TEST(BamAlignmentSnappyInput, EmptyAndCutFiles)
{
	ScratchDir dir;
	std::vector<BamAlignment> const none;
	VectorDecoder headerSource(none);
	{
		// No record is written and no flush is called; the destructor alone has to leave a file
		// that reads as empty.
		snappy_callback_type snappy(dir("empty.snappy"), headerSource.getHeader());
	}
	tarvic::alnio::BamAlignmentSnappyInput E(dir("empty.snappy"));
	EXPECT_FALSE(E.readAlignment());

	// a file ending inside a length field or inside a record is an error, not a quiet end
	BamAlignment const A = makeRead("cut", 0x41, 1);
	// Keeping 2 bytes cuts the 4-byte length field in half; keeping 4 + recordLength - 1 leaves
	// the length whole and the record one byte short.
	for (uint64_t keep : {uint64_t(2), uint64_t(4 + A.recordLength - 1)})
	{
		std::string const name = dir("cut" + std::to_string(keep));
		{
			tarvic::lz::SnappyFileOutputStream out(name);
			std::string s;
			for (int i = 0; i < 4; ++i)
				s.push_back(static_cast<char>(A.recordLength >> (8 * i)));
			s.append(reinterpret_cast<char const *>(A.D()), A.recordLength);
			// The string holds the complete entry, and just its first keep bytes reach the file.
			out.write(s.data(), keep);
			out.flush();
		}
		tarvic::alnio::BamAlignmentSnappyInput C(name);
		EXPECT_THROW(C.readAlignment(), tarvic::exception::TarvicException) << keep;
	}
	EXPECT_THROW(tarvic::alnio::BamAlignmentSnappyInput(dir("missing")), tarvic::exception::TarvicException);
}

TEST(CircularHashCollatingBamDecoder, SetInputCallbackReplacesTheList)
{
	ScratchDir dir;
	std::vector<BamAlignment> const input = makeInput();
	RecordingCallback a, b;
	VectorDecoder reader(input);
	tarvic::alnio::CircularHashCollatingBamDecoder C(reader, dir("tmp"), 0x900, 2, 4000);
	C.addInputCallback(&a);
	// Setting b has to drop a, which was added before it, so a records nothing during the run
	// below.
	C.setInputCallback(&b);
	std::pair<BamAlignment const *, BamAlignment const *> P;
	while (C.tryPair(P))
	{
	}
	EXPECT_TRUE(a.seen.empty());
	EXPECT_EQ(b.seen.size(), input.size());
	// A null pointer empties the list instead of being stored as an entry.
	C.setInputCallback(nullptr);
	EXPECT_TRUE(C.inputCallbacks.empty());
}
