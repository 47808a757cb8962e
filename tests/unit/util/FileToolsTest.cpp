/*
 * Exercises file queries, stream copies, file name clipping, string serialisation and the memory
 * report, each against literal results. Tests that need real files create them in a temporary
 * directory, the others run on string streams. Failures are provoked by missing files, short input
 * and streams in a bad state, and are expected as exceptions. The serialisation tests write single
 * strings and then a list into one stream and read them back in the same order.
 */
#include <tarvic/util/GetFileSize.hpp>
#include <tarvic/util/OutputFileNameTools.hpp>
#include <tarvic/util/Concat.hpp>
#include <tarvic/util/MemUsage.hpp>
#include <tarvic/util/StringSerialisation.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/util/CountGetObject.hpp>
#include <tarvic/util/CountPutObject.hpp>
#include "aio/TestDir.hpp"
#include <gtest/gtest.h>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tarvic::util;

TEST(GetFileSize, ExistsSizeAge)
{
	TestDir D;
	TestDir::writeFile(D("old"), "12345");
	TestDir::writeFile(D("new"), "");
	// Access and modification time are set to 1000 seconds after the epoch, so "old" is clearly
	// older than the file just written and the test needs no sleep.
	struct timespec times[2] = {{1000, 0}, {1000, 0}};
	ASSERT_EQ(utimensat(AT_FDCWD, D("old").c_str(), times, 0), 0);

	EXPECT_TRUE(GetFileSize::fileExists(D("old")));
	EXPECT_FALSE(GetFileSize::fileExists(D("none")));
	EXPECT_EQ(GetFileSize::getFileSize(D("old")), 5u);
	EXPECT_EQ(GetFileSize::getFileSize(D("new")), 0u);
	EXPECT_THROW(GetFileSize::getFileSize(D("none")), tarvic::exception::TarvicException);
	EXPECT_TRUE(GetFileSize::isOlder(D("old"), D("new")));
	EXPECT_FALSE(GetFileSize::isOlder(D("new"), D("old")));
	EXPECT_FALSE(GetFileSize::isOlder(D("old"), D("old")));
	EXPECT_THROW(GetFileSize::isOlder(D("none"), D("old")), tarvic::exception::TarvicException);
}

TEST(GetFileSize, CountedCopy)
{
	std::string data(40000, 'x');
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = static_cast<char>(i);
	std::istringstream in(data);
	std::ostringstream out;
	// 1000 times 33 is 33000, less than the 40000 bytes available, so the copy has to stop at the
	// count and not at the end of the input.
	GetFileSize::copy(in, out, 1000, 33);
	EXPECT_EQ(out.str(), data.substr(0, 33000));

	std::istringstream shortin("abc");
	std::ostringstream out2;
	try
	{
		GetFileSize::copy(shortin, out2, 4);
		FAIL();
	}
	catch (std::exception const & ex)
	{
		// With start position 0, rfind can match only at the very beginning, so this is a prefix
		// test; the text after the colon is left open.
		EXPECT_EQ(std::string(ex.what()).rfind("Failed to read 4 bytes in ::tarvic::util::GetFileSize::copy(): ", 0), 0u) << ex.what();
	}
	std::istringstream in3("abcd");
	std::ostringstream bad;
	// The input holds all 4 bytes asked for, so the exception can come only from the output side.
	bad.setstate(std::ios::badbit);
	EXPECT_THROW(GetFileSize::copy(in3, bad, 4), tarvic::exception::TarvicException);
}

TEST(OutputFileNameTools, ClipOffAndEndClip)
{
	EXPECT_EQ(OutputFileNameTools::clipOff("x.bam", ".bam"), "x");
	EXPECT_EQ(OutputFileNameTools::clipOff("x.sam", ".bam"), "x.sam");
	EXPECT_EQ(OutputFileNameTools::clipOff(".bam", ".bam"), "");
	EXPECT_EQ(OutputFileNameTools::clipOff("am", ".bam"), "am");
	// At most one suffix is clipped: ".gz" goes, and the ".fa" that then ends the name stays.
	EXPECT_EQ(OutputFileNameTools::endClip("a.fa.gz", {".gz", ".fa"}), "a.fa");
	// ".fa" occurs in the name but not at its end, so it must not match and ".fasta" is clipped
	// instead.
	EXPECT_EQ(OutputFileNameTools::endClip("a.fasta", {".fa", ".fasta"}), "a");
	EXPECT_EQ(OutputFileNameTools::endClip("a.txt", {".fa"}), "a.txt");
}

TEST(StringSerialisation, RoundTripsStringsAndLists)
{
	// The lengths 127 and 128 are neighbours around the point where the length needs a second byte
	// (see 2 + 128 below). The last string holds a NUL and 0xFF, so neither may act as a
	// terminator or end of file.
	std::vector<std::string> const V = {"", "a", std::string(127, 'b'), std::string(128, 'c'), std::string(100000, 'd'), std::string("\0\xFF", 2)};
	std::ostringstream out;
	uint64_t n = 0;
	for (auto const & s : V)
		n += StringSerialisation::serialiseString(out, s);
	n += StringSerialisation::serialiseStringVector(out, V);
	EXPECT_EQ(n, out.str().size());

	// the count agrees when only counting
	CountPutObject C;
	StringSerialisation::serialiseString(C, V[3]);
	EXPECT_EQ(C.c, 2u + 128u);

	std::istringstream in(out.str());
	for (auto const & s : V)
		EXPECT_EQ(StringSerialisation::deserialiseString(in), s);
	EXPECT_EQ(StringSerialisation::deserialiseStringVector(in), V);

	std::string const bytes = out.str();
	CountGetObject<uint8_t const *> G(reinterpret_cast<uint8_t const *>(bytes.data()));
	EXPECT_EQ(StringSerialisation::deserialiseString(G), "");
	EXPECT_EQ(StringSerialisation::deserialiseString(G), "a");
}

TEST(StringSerialisation, TruncatedOrMalformedInputThrows)
{
	std::ostringstream out;
	StringSerialisation::serialiseString(out, "hello");
	std::vector<std::string> const cases = {
		"",                                // no length
		out.str().substr(0, 3),            // cut inside the text
		std::string("\x80", 1),            // cut inside the length
		std::string(10, '\xFF') + "\x01",  // a length beyond 64 bits
		std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8) + "x", // huge length, little data
	};
	// The exception type matters for the huge length: a std::bad_alloc from reserving the claimed
	// size up front would fail the test.
	for (auto const & c : cases)
	{
		std::istringstream in(c);
		EXPECT_THROW(StringSerialisation::deserialiseString(in), tarvic::exception::TarvicException) << c.size();
	}
	// The list announces three strings and holds only "a". The literal is split because "\x01a"
	// would be read as a single hex escape.
	std::istringstream in(std::string("\x03\x01" "a", 3));
	EXPECT_THROW(StringSerialisation::deserialiseStringVector(in), tarvic::exception::TarvicException);
}

TEST(Concat, AppendsStreamsAndFiles)
{
	TestDir D;
	TestDir::writeFile(D("a"), "first,");
	std::string big(300000, 'z');
	TestDir::writeFile(D("b"), big);
	{
		tarvic::aio::OutputStreamInstance out(D("all"));
		EXPECT_EQ(Concat::concat(D("a"), out), 6u);
		tarvic::aio::InputStreamInstance in(D("b"));
		EXPECT_EQ(Concat::concat(in, out), big.size());
		// The file is read back only after this flush and the end of the block, when the stream
		// object is gone.
		out.flush();
	}
	EXPECT_EQ(TestDir::readFile(D("all")), "first," + big);
	std::ostringstream out;
	EXPECT_THROW(Concat::concat(D("missing"), out), tarvic::exception::TarvicException);
}

TEST(MemUsage, PrintsOneLineWithResidentSize)
{
	std::ostringstream out;
	out << MemUsage();
	std::string const s = out.str();
	EXPECT_EQ(s.rfind("MemUsage(rss=", 0), 0u) << s;
	EXPECT_EQ(s.find('\n'), std::string::npos);
	EXPECT_GT(MemUsage().rsskb, 0u);
}
