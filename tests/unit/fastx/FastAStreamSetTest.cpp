/*
 * Runs FASTA text through the parser and compares what comes out with hand-written or generated
 * expectations. The two lookup tables are checked for every byte value, and then whole texts are
 * read as name and base pairs. readText wraps a string in a stream for readAll, which takes one
 * record stream after another and drains each before asking for the next. That order matters,
 * because asking for the next record while bases are left is an error, as one test shows. The last
 * test makes the input itself fail and expects the error to surface instead of a shortened record.
 */
#include <tarvic/fastx/CharTermTable.hpp>
#include <tarvic/fastx/FastADefinedBasesTable.hpp>
#include <tarvic/fastx/FastAMapTable.hpp>
#include <tarvic/fastx/FastAStreamSet.hpp>
#include "../ExceptionMessage.hpp"
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using tarvic::fastx::FastAStream;
using tarvic::fastx::FastAStreamSet;

namespace
{
	typedef std::vector<std::pair<std::string, std::string>> Records;

	// every record of text as (name, bases), each stream read to its end in reads of chunk bytes
	Records readAll(std::istream & in, uint64_t const chunk = 1000)
	{
		Records R;
		FastAStreamSet set(in);
		std::pair<std::string, FastAStream::shared_ptr_type> P;
		std::vector<char> buf(chunk);
		while (set.getNextStream(P))
		{
			std::string bases;
			// A read that comes up short ends the loop, so the last block is usually partial and
			// gcount, not the chunk size, says how much of buf is valid. For four bases and a
			// chunk of 1000 the first read yields 4 bytes and ends the record.
			while (*P.second)
			{
				P.second->read(buf.data(), buf.size());
				bases.append(buf.data(), P.second->gcount());
			}
			R.emplace_back(P.first, bases);
		}
		return R;
	}

	Records readText(std::string const & text, uint64_t const chunk = 1000)
	{
		std::istringstream in(text);
		return readAll(in, chunk);
	}

	// a stream buffer that hands out text and then fails as a disk read error does
	struct FailingBuffer : public std::streambuf
	{
		std::string text;
		// The whole text is the get area, so underflow is reached after its last byte has been
		// consumed. The pointers refer to the member copy, which lives as long as the buffer does.
		explicit FailingBuffer(std::string const & rtext) : text(rtext) { setg(text.data(), text.data(), text.data() + text.size()); }
		int_type underflow() override
		{
			tarvic::exception::TarvicException lme;
			lme.getStream() << "Failed to read from reads.fa: Input/output error" << std::endl;
			lme.finish();
			throw lme;
		}
	};
}

TEST(FastATables, DefinedBasesAndNormalisation)
{
	tarvic::fastx::FastADefinedBasesTable const defined;
	tarvic::fastx::FastAMapTable const map;
	std::string const bases = "ABCDGHKMRSTUVWY";
	for (unsigned int b = 0; b < 256; ++b)
	{
		SCOPED_TRACE(b);
		bool const isDefined = bases.find(static_cast<char>(b)) != std::string::npos && b != 0;
		EXPECT_EQ(defined[b], isDefined);
		bool const lowerDefined = b >= 'a' && b <= 'z' && bases.find(static_cast<char>(b - 'a' + 'A')) != std::string::npos;
		// Defined letters stay, their lower case forms are folded to upper case, and the rest
		// becomes N. So 'u' gives 'U' and 'x' gives 'N'. N itself is not among the defined bases
		// and reaches 'N' through the default.
		char const expected = isDefined ? static_cast<char>(b) : (lowerDefined ? static_cast<char>(b - 'a' + 'A') : 'N');
		EXPECT_EQ(static_cast<char>(map[static_cast<uint8_t>(b)]), expected);
	}
	// 256 is the first index past the table and has to throw.
	EXPECT_NE(orvanetest::thrownMessage([&] { (void)defined[256]; }, "(none)").find("index is out of bounds"), std::string::npos);

	tarvic::fastx::CharTermTable const term('\n');
	// The loop starts at -1 because end of file arrives as that value, which must count as a line
	// end and stay distinct from byte 255.
	for (int v = -1; v < 256; ++v)
		EXPECT_EQ(term[v], v == -1 || v == '\n') << v;
}

TEST(FastAStreamSet, RecordsAndNormalisation)
{
	struct Case
	{
		char const * what;
		std::string text;
		Records expected;
	};
	// In the mixed symbol case "Xx-*.0u" gives six N and a U, after the N from "acgtn". A carriage
	// return is dropped from bases but kept in a name. The byte case passes its length, 8, and
	// splits the literal so that the A is not taken into the hex escape.
	std::vector<Case> const cases = {
		{ "empty input", "", {} },
		{ "no header at all", "ACGT\nACGT\n", {} },
		{ "text before the first header", "junk line\nmore ACGT\n>s1\nACGT\n", { { "s1", "ACGT" } } },
		{ "blanks before '>' and a description", "  \t>chr1 dna:chromosome  x\nAC\nGT\n", { { "chr1 dna:chromosome  x", "ACGT" } } },
		{ "header after header gives an empty record", ">a\n>b\nAC\n", { { "a", "" }, { "b", "AC" } } },
		{ "lower case and other symbols", ">s\nacgtn\nXx-*.0u\nrykm\n", { { "s", "ACGTNNNNNNNURYKM" } } },
		{ "blanks, tabs and carriage returns vanish", ">s\r\nA C\tG\r\nT\r\n", { { "s\r", "ACGT" } } },
		{ "last line without a line end, empty lines between", ">s\nAC\n\n   \nGT\n\n>t\nTT", { { "s", "ACGT" }, { "t", "TT" } } },
		{ "bytes above 127 and control bytes", std::string(">s\n\x01\x80\xff" "A\n", 8), { { "s", "NNNA" } } },
		{ "a header without a line end", ">only", { { "only", "" } } },
		{ "a bare '>'", ">\nAC\n", { { "", "AC" } } },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_EQ(readText(c.text), c.expected);
		// reads of single bytes see the same
		EXPECT_EQ(readText(c.text, 1), c.expected);
	}
}

TEST(FastAStreamSet, LinesLongerThanTheBuffers)
{
	// lines beyond the stream's 64 KiB buffer and the parser's read-ahead, wrapped and not
	std::mt19937 rng(17);
	std::string seq;
	for (unsigned int i = 0; i < 700000; ++i)
		seq += "ACGTacgtN"[rng() % 9];
	std::string normalised = seq;
	// Folding letters is enough here, since the alphabet holds nothing but ACGT in both cases and
	// N.
	for (auto & ch : normalised)
		ch = (ch >= 'a') ? static_cast<char>(ch - 'a' + 'A') : ch;

	// 65537 is one byte more than 64 KiB, and 700000 puts the whole sequence on a single line.
	for (uint64_t const width : { uint64_t(60), uint64_t(65537), uint64_t(300000), uint64_t(700000) })
	{
		SCOPED_TRACE(width);
		std::string text = ">long\n";
		for (uint64_t i = 0; i < seq.size(); i += width)
			text += seq.substr(i, width) + "\n";
		text += ">short\nAC\n";
		Records const R = readText(text, 100000);
		ASSERT_EQ(R.size(), 2u);
		EXPECT_EQ(R[0].second, normalised);
		EXPECT_EQ(R[1], Records::value_type("short", "AC"));
	}
}

TEST(FastAStreamSet, NextRecordBeforeTheEndOfTheStream)
{
	// a record longer than the stream's buffer, so that bases remain in the parser
	std::istringstream in(">a\n" + std::string(100000, 'A') + "\n>b\nAC\n");
	FastAStreamSet set(in);
	std::pair<std::string, FastAStream::shared_ptr_type> P;
	ASSERT_TRUE(set.getNextStream(P));
	// One base is taken and 99999 are left, so the next call meets bases where it needs a header.
	EXPECT_EQ(P.second->get(), 'A');
	EXPECT_EQ(orvanetest::thrownMessage([&] { set.getNextStream(P); }, "(none)"),
		"FastAStreamSet::getNextStream(): unexpected line type\n");
}

TEST(FastAStreamSet, ReadErrorIsNotAnEndOfRecord)
{
	// the error of the input's buffer reaches the reader of the record stream
	std::string const text = ">a\nACGT\nAC";
	FailingBuffer buffer(text);
	std::istream in(&buffer);
	EXPECT_EQ(orvanetest::thrownMessage([&] { readAll(in); }, "(none)"),
		"Failed to read from reads.fa: Input/output error\n");

	// a stream that already failed is refused, not read as empty
	std::istringstream bad(">a\nACGT\n");
	// The flag is set before the first read, so the parser has to notice the state of the stream
	// itself; no exception from a buffer helps it here.
	bad.setstate(std::ios::badbit);
	EXPECT_EQ(orvanetest::thrownMessage([&] { readAll(bad); }, "(none)"), "FastALineParser: failed to read input\n");
}
