/*
 * Writes read names to a gzip file through the input callback, record by record, in batches or
 * during collation, and reads them back in order with NameInput or by rank with NameArray. A
 * NameArray only moves forward, so the tests ask for ranks that never fall and open a new one to
 * start again. The callback's finish has to come before any reading. Further tests feed the
 * readers cut, malformed, foreign and empty files and compare the exact error texts.
 */
#include "CollationTestSupport.hpp"
#include "ExceptionMessage.hpp"

#include <tarvic/alnio/BamInputCallback.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/alnio/NameArray.hpp>
#include <tarvic/alnio/NameInput.hpp>
#include <tarvic/lz/GzipMemberWriter.hpp>
#include <tarvic/lz/GzipOutputStream.hpp>
#include <tarvic/util/StringSerialisation.hpp>

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::NameArray;
using namespace orvanetest;

namespace
{
	// names in input order through the collation, as the first pass writes them
	std::vector<std::string> writeNames(std::string const & file, std::string const & tmp, unsigned int const n)
	{
		std::mt19937 rng(4);
		std::vector<BamAlignment> input;
		std::vector<std::string> names;
		for (unsigned int i = 0; i < n; ++i)
		{
			// Drawn from about half as many numbers as there are records, so names repeat.
			std::string const name = "r" + std::to_string(rng() % (n / 2 + 1)) + ":" + std::to_string(i % 7);
			// Every fifth record has 0x941, which contains both bits of the 0x900 given to the
			// decoder below. Its name is still expected in the file, so the callback must see such
			// records as well.
			uint32_t const flags = (i % 5 == 0) ? 0x941 : (rng() % 2 ? 0x41 : 0x81);
			input.push_back(makeRead(name, flags, static_cast<int32_t>(i)));
			names.push_back(name);
		}
		VectorDecoder reader(input);
		tarvic::alnio::CircularHashCollatingBamDecoder C(reader, tmp, 0x900, 2, 4000);
		tarvic::alnio::BamInputCallback cb(file);
		// Set before the first tryPair, so that no record is read without its name being written.
		C.setInputCallback(&cb);
		std::pair<BamAlignment const *, BamAlignment const *> P;
		// The pairs themselves are not used; the loop only drives the decoder through its whole
		// input, and the names are written on the way.
		while (C.tryPair(P))
		{
		}
		cb.finish();
		return names;
	}

	// the bytes of a name file holding names: length code and bytes of each
	std::string serialised(std::vector<std::string> const & names)
	{
		std::ostringstream out;
		for (auto const & n : names)
			tarvic::util::StringSerialisation::serialiseString(out, n);
		return out.str();
	}

	// data as a gzip file of members of blocksize bytes each
	void writeGzip(std::string const & file, std::string const & data, uint64_t const blocksize)
	{
		// Cutting the data into members takes no account of names, so a name or its length code
		// may run from one member into the next. The assertion returns from this helper only, not
		// from the calling test.
		std::ofstream out(file, std::ios::binary);
		tarvic::lz::GzipMemberWriter W(out, 1, blocksize, 2);
		W.write(data.data(), data.size());
		ASSERT_TRUE(W.finish());
	}

	std::string fileBytes(std::string const & file)
	{
		std::ifstream in(file, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}

	bool haveGzip() { return std::system("command -v gzip >/dev/null 2>&1") == 0; }

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, "no error"); }
}

TEST(NameArray, NameFileRoundTripsAndIsGzip)
{
	ScratchDir dir;
	std::vector<std::string> const names = writeNames(dir("names"), dir("tmp"), 3000);
	tarvic::alnio::NameInput in(dir("names"));
	std::string s;
	for (auto const & want : names)
	{
		ASSERT_TRUE(in.get(s));
		ASSERT_EQ(s, want);
	}
	// The file holds nothing beyond the names: the read after the last one returns false rather
	// than throwing.
	EXPECT_FALSE(in.get(s));
	std::string const cmd = "gzip -t " + dir("names");
	EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// The batch form (names serialised per batch, put in order) writes the very bytes that the
// record-by-record form writes, whatever the batch sizes; empty names included.
TEST(NameArray, BatchFormWritesTheSameFile)
{
	ScratchDir dir;
	std::vector<BamAlignment> input;
	for (unsigned int i = 0; i < 5000; ++i)
		input.push_back(makeRead(i % 97 == 0 ? std::string("*") : "read:" + std::to_string(i * 7919 % 100003) + std::string(i % 40, 'x'), 0x41, static_cast<int32_t>(i)));
	{
		tarvic::alnio::BamInputCallback one(dir("one"));
		for (auto const & A : input)
			one(A);
		one.finish();
	}
	{
		tarvic::alnio::BamInputCallback batched(dir("batched"));
		ASSERT_TRUE(batched.hasBatchForm());
		std::vector<char> bytes;
		// The sizes include an empty batch. One round takes 3051 records; the second gets to 3052
		// and then asks for 2048, which the minimum below cuts to the 1948 that remain of 5000.
		uint64_t const sizes[] = { 1, 0, 2048, 3, 999 };
		uint64_t i = 0;
		for (unsigned int k = 0; i < input.size(); ++k)
		{
			uint64_t const n = std::min<uint64_t>(sizes[k % 5], input.size() - i);
			// The buffer is the same for each batch, so prepareBatch has to replace its contents;
			// appending would write earlier names again.
			batched.prepareBatch(input.data() + i, n, bytes);
			batched.putBatch(bytes.data(), bytes.size());
			i += n;
		}
		batched.finish();
	}
	// Compares the compressed bytes, so batch borders must not influence where gzip members begin
	// or end.
	EXPECT_EQ(fileBytes(dir("batched")), fileBytes(dir("one")));
	tarvic::alnio::NameInput in(dir("batched"));
	std::string s;
	for (auto const & A : input)
	{
		ASSERT_TRUE(in.get(s));
		ASSERT_EQ(s, std::string(A.getName()));
	}
	EXPECT_FALSE(in.get(s));
}

TEST(NameArray, ForwardLookupByRank)
{
	ScratchDir dir;
	std::vector<std::string> const names = writeNames(dir("names"), dir("tmp"), 50);
	{
		NameArray A(dir("names"));
		EXPECT_EQ(A[0], names[0]);
		// The cursor is the rank of the name last read, not of the next one.
		EXPECT_EQ(A.cursor, 0); // exactly one name read
	}
	NameArray A(dir("names"));
	EXPECT_EQ(A[5], names[5]);
	// Asking again for the current rank is allowed and does not move the cursor; only going back,
	// as with rank 48 after 49, throws.
	EXPECT_EQ(A[5], names[5]);
	EXPECT_EQ(A.cursor, 5);
	EXPECT_EQ(A[49], names[49]);
	EXPECT_THROW(A[48], tarvic::exception::TarvicException);
	EXPECT_THROW(A[50], tarvic::exception::TarvicException);
}

TEST(NameArray, DamagedFilesAreErrors)
{
	ScratchDir dir;
	writeNames(dir("names"), dir("tmp"), 200);
	std::ifstream in(dir("names"), std::ios::binary);
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// without its trailer the gzip stream is cut: reading it to the end must fail
	std::ofstream(dir("cut"), std::ios::binary) << data.substr(0, data.size() - 4);
	// Opening the cut file succeeds and the lookup of the last name throws, whereas a file that
	// does not exist already fails in the constructor.
	NameArray A(dir("cut"));
	EXPECT_THROW(A[199], tarvic::exception::TarvicException);
	EXPECT_THROW(NameArray(dir("missing")), tarvic::exception::TarvicException);

	// plain gzip of another writer: its members do not record their size
	std::string const inflated = [&]() {
		std::ostringstream o;
		for (int i = 0; i < 10; ++i)
			tarvic::util::StringSerialisation::serialiseString(o, "name" + std::to_string(i));
		return o.str();
	}();
	{
		std::ofstream out(dir("zlib"), std::ios::binary);
		tarvic::lz::GzipOutputStream gz(out, 64 * 1024, 6);
		gz.write(inflated.data(), inflated.size());
		gz.doTerminate();
	}
	// The constructor accepts the file; the missing member size is noticed at the first lookup.
	NameArray Z(dir("zlib"));
	EXPECT_EQ(errorOf([&]() { Z[0]; }), "[E] gzip member is broken: its header holds no member size (not written by GzipMemberWriter)\n");
}

TEST(NameArray, ManyNamesAcrossGzipMembers)
{
	// names of all lengths a BAM record allows, enough for dozens of 64 KiB members
	ScratchDir dir;
	std::mt19937 rng(9);
	std::vector<std::string> names;
	{
		tarvic::alnio::BamInputCallback cb(dir("names"));
		for (unsigned int i = 0; i < 40000; ++i)
		{
			std::string name = std::to_string(i) + ":";
			// Lengths run from 1 to 254. A short one cuts the number itself, so names are not
			// unique and only their order tells them apart.
			name.resize(1 + rng() % 254, static_cast<char>('A' + i % 26));
			cb(makeRead(name, 0x41, static_cast<int32_t>(i)));
			names.push_back(name);
		}
		cb.finish();
	}
	std::string const data = serialised(names);
	ASSERT_GT(data.size(), 40u * 65536);

	tarvic::alnio::NameInput in(dir("names"));
	std::string s;
	for (auto const & want : names)
	{
		ASSERT_TRUE(in.get(s));
		ASSERT_EQ(s, want);
	}
	EXPECT_FALSE(in.get(s));
	// Asking once more after the end still gives false.
	EXPECT_FALSE(in.get(s));

	// the names on both sides of every 64 KiB boundary of the data, and the last one
	std::vector<uint64_t> ranks;
	uint64_t offset = 0;
	for (uint64_t r = 0; r < names.size(); ++r)
	{
		uint64_t const end = offset + serialised({names[r]}).size();
		// A name touches a boundary if its first and last byte lie in different 64 KiB blocks, or
		// if it ends right at one. With bytes 65500 to 65599 the blocks are 0 and 1, so it counts.
		// It is added with both neighbours, and the test against ranks.back() keeps the list
		// rising without duplicates, as NameArray needs.
		if (offset / 65536 != (end - 1) / 65536 || end % 65536 == 0)
			for (uint64_t q = (r ? r - 1 : 0); q <= r + 1 && q < names.size(); ++q)
				if (ranks.empty() || ranks.back() < q)
					ranks.push_back(q);
		offset = end;
	}
	ASSERT_EQ(offset, data.size());
	ASSERT_GT(ranks.size(), 100u);
	// This rank may already be the last in the list, which does no harm since a repeated rank is
	// allowed.
	ranks.push_back(names.size() - 1);
	for (uint64_t threads : {1, 3})
	{
		NameArray A(dir("names"), threads);
		for (uint64_t r : ranks)
			ASSERT_EQ(A[r], names[r]) << "rank " << r << ", " << threads << " threads";
		EXPECT_EQ(errorOf([&]() { A[names.size()]; }), "NameArray: rank 40000 is beyond the end of the name file (40000 names)\n");
	}
	// a jump past the end counts the names there are
	NameArray B(dir("names"), 2);
	// Starts from rank 7, so the total in the message must include the names already read as well
	// as those passed over.
	EXPECT_EQ(B[7], names[7]);
	EXPECT_EQ(errorOf([&]() { B[1u << 20]; }), "NameArray: rank 1048576 is beyond the end of the name file (40000 names)\n");

	if (haveGzip())
	{
		EXPECT_EQ(std::system(("gzip -t " + dir("names")).c_str()), 0);
		ASSERT_EQ(std::system(("gzip -dc " + dir("names") + " > " + dir("plain")).c_str()), 0);
		EXPECT_EQ(fileBytes(dir("plain")), data);
	}
}

TEST(NameArray, LongAndEmptyNamesInAnyMemberSize)
{
	ScratchDir dir;
	// With members of 1000 bytes the first long name spans about 200 of them. Empty names stand at
	// the start, between long ones and at the end of this list.
	std::vector<std::string> names = {"", std::string(200000, 'L'), "", "a", std::string(65536, 'M'), std::string(65535, 'N'), ""};
	for (unsigned int i = 0; i < 5000; ++i)
		names.push_back(i % 3 ? "q" + std::to_string(i) : "");
	names.push_back(std::string(70000, 'Z'));
	std::string const data = serialised(names);
	// members far smaller than the reader's pieces, of an odd size, and of its size
	for (uint64_t blocksize : {1000, 65537, 65536})
	{
		SCOPED_TRACE("member size " + std::to_string(blocksize));
		writeGzip(dir("names"), data, blocksize);
		{
			tarvic::alnio::NameInput in(dir("names"));
			// The first name is empty, so get must clear the string it is given, or this text
			// would remain.
			std::string s = "stale";
			for (auto const & want : names)
			{
				ASSERT_TRUE(in.get(s));
				ASSERT_EQ(s, want);
			}
			EXPECT_FALSE(in.get(s));
		}
		// lookups that pass over the long names
		NameArray A(dir("names"));
		// The step from 0 to 2 passes over the 200000-byte name and the one from 3 to 6 over both
		// names near 64 KiB. The seven names of the list and the 5000 after them put the final one
		// at rank 5007.
		for (uint64_t r : {0, 2, 3, 6, 7, 100, 5006, 5007})
			ASSERT_EQ(A[r], names[r]) << "rank " << r;
	}

	// a file without names is no data, also without any member
	writeGzip(dir("none"), std::string(), 1000);
	// The temporary stream creates a file of zero bytes and closes it at once.
	std::ofstream(dir("empty"), std::ios::binary);
	for (char const * f : {"none", "empty"})
	{
		tarvic::alnio::NameInput in(dir(f));
		std::string s;
		EXPECT_FALSE(in.get(s)) << f;
		NameArray A(dir(f));
		EXPECT_EQ(errorOf([&]() { A[0]; }), "NameArray: rank 0 is beyond the end of the name file (0 names)\n") << f;
	}
}

TEST(NameArray, CutAndMalformedNamesAreErrors)
{
	ScratchDir dir;
	std::string const eof = "EOF in ::tarvic::util::StringSerialisation::deserialiseString()\n";
	// The 100000 letters are the end of the data, so dropping one byte cuts the name, and dropping
	// 100000 leaves only its length.
	std::string const whole = serialised({"first", "second", std::string(100000, 'x')});
	struct Case
	{
		char const * what;
		std::string data;
		std::string message;
	} const cases[] = {
		{"long name cut short", whole.substr(0, whole.size() - 1), eof},
		{"long name cut after its length", whole.substr(0, whole.size() - 100000), eof},
		{"length code cut", serialised({"first", "second"}) + std::string("\x80", 1), eof},
		{"length of more than 64 bits", serialised({"first", "second"}) + std::string(10, '\xff') + "\x01",
			"malformed length in ::tarvic::util::StringSerialisation::deserialiseString()\n"},
	};
	for (auto const & C : cases)
	{
		SCOPED_TRACE(C.what);
		// The gzip file itself is complete, so the errors come from decoding the names and not
		// from decompression.
		writeGzip(dir("names"), C.data, 4096);
		{
			tarvic::alnio::NameInput in(dir("names"));
			std::string s;
			// Each case begins with two good names; the damaged one is the third, rank 2.
			ASSERT_TRUE(in.get(s));
			ASSERT_TRUE(in.get(s));
			EXPECT_EQ(errorOf([&]() { in.get(s); }), C.message);
		}
		{
			// passing over the bad name fails the same way
			NameArray A(dir("names"));
			// Rank 3 is asked for so that the damaged name has to be skipped, not returned.
			EXPECT_EQ(errorOf([&]() { A[3]; }), C.message);
		}
	}

	// a multi-member file cut inside a member: the names well before the cut read, then the
	// gzip reader fails
	std::mt19937 rng(5);
	// Random letters compress evenly, so half of the compressed file holds roughly half of the 300
	// names: rank 10 lies well before the cut and rank 299 behind it.
	std::vector<std::string> many(300);
	for (auto & n : many)
		for (unsigned int i = 0; i < 1000; ++i)
			n.push_back(static_cast<char>('a' + rng() % 26));
	writeGzip(dir("names"), serialised(many), 4096);
	std::string const gz = fileBytes(dir("names"));
	std::ofstream(dir("cut"), std::ios::binary) << gz.substr(0, gz.size() / 2 + 7);
	NameArray A(dir("cut"));
	EXPECT_EQ(A[10], many[10]);
	EXPECT_THROW(A[299], tarvic::exception::TarvicException);
}

TEST(NameArray, WriteFailureIsReportedByFinish)
{
	// On Linux each write to this device fails for lack of space; elsewhere the test is skipped.
	if (!std::ifstream("/dev/full"))
		GTEST_SKIP() << "no /dev/full";
	tarvic::alnio::BamInputCallback cb("/dev/full");
	// The calls must not throw themselves: the failure is kept until finish, which names the file.
	for (unsigned int i = 0; i < 20000; ++i)
		cb(makeRead("read" + std::to_string(i), 0x41, static_cast<int32_t>(i)));
	EXPECT_EQ(errorOf([&]() { cb.finish(); }), "BamInputCallback: failed to write /dev/full\n");
}
