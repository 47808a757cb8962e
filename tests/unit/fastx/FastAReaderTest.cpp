/*
 * Checks the FASTA reader on streams and on files, and the printing of its records. Records are
 * pulled one at a time into a reused Pattern until the reader reports the end, then compared as
 * pairs of header and cleaned sequence. The stream cases vary the read size, the file cases the
 * start offset and first record id, and a failing stream buffer shows that a read error is kept
 * apart from the end of input.
 */
#include <tarvic/fastx/FastAReaderTemplate.hpp>
#include <tarvic/aio/SynchronousFastReaderBase.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace
{
	typedef std::vector<std::pair<std::string, std::string>> records;

	// Along the way it checks that ids count up from 0 without gaps and that the stored length
	// matches the sequence. Header and sequence are copied into the result because the next call
	// reuses P.
	records readAll(std::string const & text, uint64_t const chunk)
	{
		std::istringstream in(text);
		tarvic::fastx::FastAReaderTemplate<tarvic::fastx::StreamFastReaderBase> reader(&in, chunk);
		tarvic::fastx::Pattern P;
		records R;
		uint64_t id = 0;
		while (reader.getNextPatternUnlocked(P))
		{
			EXPECT_EQ(P.patid, id++);
			EXPECT_EQ(P.patlen, P.spattern.size());
			R.emplace_back(P.sid, P.spattern);
		}
		return R;
	}

	// a stream buffer that delivers some bytes and then fails
	struct FailingBuffer : public std::streambuf
	{
		std::string data;
		bool given = false;
		explicit FailingBuffer(std::string const & rdata) : data(rdata) {}
		// The first call hands out the whole text, the next one throws. Standard stream input
		// functions catch such an exception and set badbit, so a reader that looks only at the
		// number of bytes would take it for the end. The data must not be empty, since its first
		// byte is returned.
		int_type underflow() override
		{
			if (given)
				throw std::runtime_error("device error");
			given = true;
			setg(data.data(), data.data(), data.data() + data.size());
			return traits_type::to_int_type(data[0]);
		}
	};
}

TEST(FastAReader, SplitsAndCleansRecords)
{
	struct Case
	{
		char const * name;
		std::string text;
		records want;
	};
	// A marker opens a record even in the middle of a sequence line, but inside a header it is
	// plain text until the line ends: ">a>b\nAC>c\nG\n" gives a>b with AC and c with G.
	std::vector<Case> const cases{
		{"text before the first marker is lost", "junk\nmore>x\n>a b\nAC\nGT\n", {{"x", ""}, {"a b", "ACGT"}}},
		{"blanks and tabs leave, symbols stay", ">r\nac g\tT*-1\n\n", {{"r", "acgT*-1"}}},
		{"two header lines in a row", ">a\n>b\nA\n", {{"a", ""}, {"b", "A"}}},
		{"header without line end at the end is no record", ">a\nAC\n>b", {{"a", "AC"}}},
		{"header with line end at the end is an empty record", ">a\nAC\n>b\n", {{"a", "AC"}, {"b", ""}}},
		{"a marker in a header is header text, elsewhere a new record", ">a>b\nAC>c\nG\n", {{"a>b", "AC"}, {"c", "G"}}},
		{"carriage return stays in the header", ">a x\r\nAC\r\n", {{"a x\r", "AC"}}},
		{"empty input and input without marker", "", {}},
		{"no marker", "ACGT\n", {}},
	};
	for (Case const & c : cases)
		for (uint64_t chunk : {1u, 3u, 16384u})
		{
			SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunk));
			EXPECT_EQ(readAll(c.text, chunk), c.want);
		}
}

TEST(FastAReader, PrintsWrappedAndSingleLine)
{
	tarvic::fastx::Pattern P;
	P.sid = "r1 d";
	// No sequence has been attached to the pattern yet, and the output says so with the word null.
	std::ostringstream null;
	null << P;
	EXPECT_EQ(null.str(), ">r1 d\nnull\n");
	EXPECT_EQ(P.getShortStringId(), "r1");

	struct Case
	{
		uint64_t length;
		unsigned int width;
		uint64_t lines;
	};
	// Lines include the header: 121 bases at width 60 give 60 + 60 + 1, so 4 lines, while 120 must
	// not add an empty one and 0 leaves the header alone.
	for (Case const & c : std::vector<Case>{{120, 60, 3}, {121, 60, 4}, {0, 60, 1}, {5, 1, 6}})
	{
		SCOPED_TRACE(c.length);
		P.spattern = std::string(c.length, 'A');
		// The pointer refers to the string's own buffer, so it has to be set again after each
		// assignment, together with the length.
		P.pattern = P.spattern.c_str();
		P.patlen = c.length;
		std::ostringstream out;
		P.printMultiLine(out, c.width);
		std::string const s = out.str();
		EXPECT_EQ(static_cast<uint64_t>(std::count(s.begin(), s.end(), '\n')), c.lines);
		// The header line takes 6 bytes, and each sequence line adds one line end to its bases.
		EXPECT_EQ(s.size(), 6 + c.length + (c.lines - 1));
		std::ostringstream one;
		one << P;
		EXPECT_EQ(one.str(), ">r1 d\n" + P.spattern + "\n");
	}
}

TEST(FastAReader, ReadErrorIsThrownNotAnEnd)
{
	FailingBuffer buffer(">a\nACGT");
	std::istream in(&buffer);
	// The reader is created inside the lambda, so an error raised while constructing it counts as
	// well.
	auto const readAll = [&in]() {
		tarvic::fastx::StreamFastAReaderWrapper reader(in);
		tarvic::fastx::Pattern P;
		while (reader.getNextPatternUnlocked(P))
			;
	};
	EXPECT_THROW(readAll(), tarvic::exception::TarvicException);
}

TEST(FastAReader, FileFormReadsFromOffset)
{
	std::string const name = testing::TempDir() + "fastareader_test.fa";
	{
		std::ofstream out(name);
		out << ">a\nAC\n>b c\nGG\nT\n";
	}
	{
		// The inner block above has closed the output file, so its content is complete before it
		// is opened here.
		tarvic::fastx::FastAReaderTemplate<tarvic::aio::SynchronousFastReaderBase> reader(name, -1, 16, 4, 0, 0);
		tarvic::fastx::Pattern P;
		ASSERT_TRUE(reader.getNextPatternUnlocked(P));
		EXPECT_EQ(P.sid, "a");
		ASSERT_TRUE(reader.getNextPatternUnlocked(P));
		EXPECT_EQ(P.sid, "b c");
		EXPECT_EQ(P.spattern, "GGT");
		EXPECT_EQ(P.patid, 1u);
		EXPECT_FALSE(reader.getNextPatternUnlocked(P));
	}
	{
		// from byte 6, the second record's marker, with record ids from 7
		tarvic::fastx::FastAReaderTemplate<tarvic::aio::SynchronousFastReaderBase> reader(name, -1, 16, 16384, 6, 7);
		tarvic::fastx::Pattern P;
		ASSERT_TRUE(reader.getNextPatternUnlocked(P));
		EXPECT_EQ(P.sid, "b c");
		EXPECT_EQ(P.patid, 7u);
		EXPECT_FALSE(reader.getNextPatternUnlocked(P));
	}
	std::remove(name.c_str());
	// The file has just been removed, so the constructor itself must throw, before a record is
	// asked for.
	EXPECT_THROW((tarvic::fastx::FastAReaderTemplate<tarvic::aio::SynchronousFastReaderBase>(name, -1, 16, 16384, 0, 0)), tarvic::exception::TarvicException);
}
