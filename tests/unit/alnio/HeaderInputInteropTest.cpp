// Header input: @SQ LN must be 1 to 2^31-1, reference names must be unique, a malformed header
// field is warned about once per line and left out of the text we write, so that samtools reads
// every header we write.
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/ReferenceNameIndex.hpp>
#include <tarvic/alnio/SamDecoder.hpp>
#include <tarvic/alnio/SamEncoder.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace tarvic::alnio;
using orvanetest::TempDir;

namespace
{
	// Gives the message of the exception thrown while parsing the text, or an empty string when
	// the header is accepted.
	std::string headerError(std::string const & text)
	{
		try
		{
			BamHeader const H(text);
		}
		catch (tarvic::exception::TarvicException const & e)
		{
			return e.what();
		}
		return "";
	}

	// a BAM header block with empty text and the given references
	std::string bamBlock(std::vector<std::pair<std::string, uint32_t>> const & refs, std::string const & text = std::string())
	{
		std::string b = "BAM\1";
		// Writes the lowest byte first, the byte order of BAM, whatever the host uses: 100 becomes
		// the bytes 64 00 00 00 in hex.
		auto const put32 = [&b](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
		put32(static_cast<uint32_t>(text.size()));
		b += text;
		put32(static_cast<uint32_t>(refs.size()));
		for (auto const & r : refs)
		{
			// The stored name length includes the terminating NUL, so chr1 is written with length
			// 5.
			put32(static_cast<uint32_t>(r.first.size() + 1));
			b += r.first;
			b.push_back('\0');
			put32(r.second);
		}
		return b;
	}

	// As headerError, but through the constructor that reads a binary header from a stream.
	std::string bamError(std::string const & block)
	{
		try
		{
			std::istringstream in(block);
			BamHeader const H(in);
		}
		catch (tarvic::exception::TarvicException const & e)
		{
			return e.what();
		}
		return "";
	}
}

TEST(HeaderInputInterop, SequenceLengthMustBeInRange)
{
	// 2147483647 is 2^31-1, the largest length allowed, and 2147483648 the first one refused.
	// 4294967296 is 2^32, which would become 0 if cut to 32 bits, and 12x must not be read as 12.
	struct Case { char const * ln; bool ok; } const cases[] = {
		{ "1", true }, { "2147483647", true }, { "0", false }, { "abc", false }, { "", false },
		{ "2147483648", false }, { "4294967296", false }, { "-1", false }, { "12x", false },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.ln);
		std::string const msg = headerError(std::string("@SQ\tSN:chr1\tLN:") + c.ln + "\n");
		if (c.ok)
			EXPECT_EQ(msg, "");
		else
			EXPECT_NE(msg.find("invalid LN"), std::string::npos) << msg;
	}
	EXPECT_EQ(BamHeader("@SQ\tSN:chr1\tLN:2147483647\n").getRefIDLength(0), 2147483647);
	// the text of a BAM header is held to the same rule; a binary length beyond int32 is refused
	EXPECT_NE(bamError(bamBlock({ { "chr1", 0 } }, "@SQ\tSN:chr1\tLN:0\n")).find("invalid LN"), std::string::npos);
	// 0x80000000 is 2^31, one more than an int32 can hold. The text is empty here, so the refusal
	// comes from the binary length; its wording is left open.
	EXPECT_NE(bamError(bamBlock({ { "chr1", 0x80000000u } })), "");
	EXPECT_EQ(bamError(bamBlock({ { "chr1", 100 } }, "@SQ\tSN:chr1\tLN:100\n")), "");
}

TEST(HeaderInputInterop, ReferenceNamesMustBeUnique)
{
	// The two chr1 lines differ in length, yet the name alone makes them a repeat.
	std::string const msg = headerError("@SQ\tSN:chr1\tLN:10\n@SQ\tSN:chr2\tLN:10\n@SQ\tSN:chr1\tLN:20\n");
	EXPECT_NE(msg.find("chr1"), std::string::npos) << msg;
	EXPECT_NE(msg.find("not unique"), std::string::npos) << msg;
	EXPECT_NE(bamError(bamBlock({ { "a", 5 }, { "b", 5 }, { "a", 5 } })).find("not unique"), std::string::npos);
	// One name being a prefix of another is no repeat.
	EXPECT_EQ(headerError("@SQ\tSN:chr1\tLN:10\n@SQ\tSN:chr10\tLN:10\n"), "");
}

TEST(HeaderInputInterop, MalformedFieldWarnedOnceAndNotWritten)
{
	TempDir dir;
	// The field "bogus" has no two-letter tag and colon; the valid fields around it must survive.
	std::string const text = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:1000\n@RG\tID:g1\tbogus\tSM:s1\n@CO\tfree text\n";
	std::string const sam = dir("in.sam"), out = dir("out.sam");
	orvanetest::writeFile(sam, text + "r\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\tRG:Z:g1\n");

	// Capturing has to start before the decoder is built, because the input header is parsed from
	// there on.
	testing::internal::CaptureStderr();
	{
		std::unique_ptr<tarvic::aio::InputStreamInstance> in(new tarvic::aio::InputStreamInstance(sam));
		SamDecoder dec(in);
		BamHeader::unique_ptr_type const copy = dec.getHeader().uclone();
		// Parses the cleaned text again; a second warning from this would fail the one-line check
		// below.
		BamHeader const again(copy->text);
		{
			// The encoder has a scope of its own, so it is destroyed before samtools opens the
			// output.
			SamEncoder enc(out, *copy);
			ASSERT_TRUE(dec.readAlignment());
			enc.writeAlignment(dec.getAlignment());
		}
		EXPECT_EQ(copy->text.find("bogus"), std::string::npos) << copy->text;
		EXPECT_NE(copy->text.find("@RG\tID:g1\tSM:s1\n"), std::string::npos) << copy->text;
		EXPECT_NE(copy->text.find("@CO\tfree text\n"), std::string::npos) << copy->text;
		EXPECT_EQ(again.getReadGroupId("g1"), 0);
	}
	std::string const err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("bogus"), std::string::npos) << err;
	// The first newline being the last character means exactly one line. With an empty err both
	// sides would be npos and agree, which the check above rules out.
	EXPECT_EQ(err.find('\n'), err.size() - 1) << "one warning line expected: " << err;
	// samtools refuses the input's header but reads ours
	EXPECT_NE(orvanetest::status("samtools view -H " + sam + " >/dev/null 2>&1"), 0);
	EXPECT_EQ(orvanetest::run("samtools view -c " + out), "1\n");
}

// The reference-name lookup of the SAM parser: compact, exact, and the same for every header order.
TEST(HeaderInputInterop, ReferenceNameIndex)
{
	std::vector<Chromosome> V;
	for (int i = 0; i < 5000; ++i)
		V.push_back(Chromosome("scaffold_" + std::to_string(i), 100));
	V.push_back(Chromosome("", 1));
	// Five bytes of UTF-8, four of them above 127 and so negative where char is signed; the lookup
	// has to handle them like others.
	V.push_back(Chromosome(std::string("\xc3\xa9t\xc3\xa9", 5), 1));
	ReferenceNameIndex const I(V);
	EXPECT_EQ(I.firstRepeated(), -1);
	for (uint64_t i = 0; i < V.size(); ++i)
		EXPECT_EQ(I.lookup(V[i].name.data(), V[i].name.data() + V[i].name.size()), static_cast<int64_t>(i));
	// Near misses: a bare prefix, one past the last number, an extra zero, a missing first letter
	// and a trailing blank. Each must give -1, not the nearest name.
	for (std::string const n : { "scaffold_", "scaffold_5000", "scaffold_00", "caffold_1", "scaffold_1 " })
		EXPECT_EQ(I.lookup(n.data(), n.data() + n.size()), -1) << n;
	V.push_back(Chromosome("scaffold_7", 5));
	ReferenceNameIndex const J(V);
	// The index reported is that of the second occurrence, here 5002, the entry just appended.
	EXPECT_EQ(J.firstRepeated(), static_cast<int64_t>(V.size() - 1));
	std::string const seven = "scaffold_7";
	// A repeated name is ambiguous, so its lookup gives -1 and neither of the two positions.
	EXPECT_EQ(J.lookup(seven.data(), seven.data() + seven.size()), -1);

	// @SQ lines out of reference order, and references without a line in a BAM header's text
	std::string const block = [] {
		std::string b = "BAM\1";
		// The text lists b before a, has no line for c and no @HD line, while the binary list
		// below is a, b, c.
		std::string const text = "@SQ\tSN:b\tLN:20\tM5:x\n@CO\tc\n@SQ\tSN:a\tLN:10\tAS:y\tAS:z\n";
		auto const put32 = [&b](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
		put32(static_cast<uint32_t>(text.size()));
		b += text;
		put32(3);
		for (auto const & r : std::vector<std::pair<std::string, uint32_t>>{ { "a", 10 }, { "b", 20 }, { "c", 30 } })
		{
			put32(static_cast<uint32_t>(r.first.size() + 1));
			b += r.first;
			b.push_back('\0');
			put32(r.second);
		}
		return b;
	}();
	std::istringstream in(block);
	BamHeader const H(in);
	// The binary list decides the order and the set of @SQ lines: a and b are swapped, c is made
	// from its name and length, an @HD line is added and the comment goes last.
	EXPECT_EQ(H.text, "@HD\tVN:1.4\tSO:unknown\n@SQ\tSN:a\tLN:10\tAS:y\tAS:z\n@SQ\tSN:b\tLN:20\tM5:x\n@SQ\tSN:c\tLN:30\n@CO\tc\n");
	// For the repeated AS field restkv holds only the last value, although the text above keeps
	// both.
	EXPECT_EQ(H.getChromosomes()[0].restkv, "AS:z");
	EXPECT_EQ(H.getChromosomes()[1].restkv, "M5:x");
	EXPECT_EQ(H.getChromosomes()[2].restkv, "");
}
