/*
 * Checks the binary cache that GTFData keeps next to an annotation file. The expected bytes are
 * built independently from big-endian counters, the text pool, little-endian record words, the
 * chromosome names and an end marker, and are compared with what serialise writes. The fixture
 * then puts valid, old, cut and altered caches beside a small GTF file and calls obtain, which
 * loads a current cache, parses again when the cache is older, and reports an error when a current
 * cache is damaged. The remaining tests cover streams that cannot seek, the comparison messages
 * and single records.
 */
#include <tarvic/gtf/GTFData.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/util/StringSerialisation.hpp>

#include "GtfTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using tarvic::gtf::GTFData;

namespace
{
	// Shared by the tests because both a wrong end marker and data that ends too early after the
	// counters are reported with this text.
	std::string const eofMessage = "[E] failed to read eof block in GTFData::deserialise\n";

	// The six counters at the start of a cache are stored with the highest byte first.
	std::string be64(uint64_t v)
	{
		std::string s;
		for (int i = 7; i >= 0; --i)
			s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
		return s;
	}

	// Record fields use the opposite byte order from the counters, so the two helpers must not be
	// swapped.
	std::string le64(uint64_t v)
	{
		std::string s;
		for (int i = 0; i < 8; ++i)
			s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
		return s;
	}

	// Each field of a record takes a full word of 8 bytes, whatever its type, so a record's size
	// is 8 times its number of fields.
	template<typename T>
	std::string image(T const & r)
	{
		std::string s;
		for (uint64_t w : tarvic::gtf::RecordImage<T>::words(r))
			s += le64(w);
		return s;
	}

	std::string serialised(GTFData const & G)
	{
		std::ostringstream out;
		G.serialise(out);
		return out.str();
	}

	// Gives each test its own directory with a freshly written GTF file and no cache. The members
	// are initialised in the order of their declaration, and gtf needs dir just as cache needs
	// gtf, so that order has to stay.
	struct CacheFixture : public ::testing::Test
	{
		orvanetest::ScratchDirectory dir{"orvane_gtfcache"};
		std::string gtf = dir("a.gtf");
		std::string cache = GTFData::getCacheFileName(gtf);

		void SetUp() override { gtftest::writeFile(gtf, gtftest::gencodeStyle()); }

		// makes the file's modification time lie the given seconds away from the GTF file's
		void setAge(std::string const & name, int seconds)
		{
			// The time is set relative to the GTF file instead of the clock, so the result depends
			// neither on the speed of the test nor on the resolution of file times.
			auto const t = std::filesystem::last_write_time(gtf);
			std::filesystem::last_write_time(name, t + std::chrono::seconds(seconds));
		}

		std::string obtainError()
		{
			return orvanetest::thrownMessage([&]() { GTFData::obtain(gtf, 0); }, "no error");
		}

		std::string loadError(std::string const & bytes)
		{
			// The cache is made 10 seconds newer than the GTF file. Were it older, obtain would
			// parse the GTF file again and the damaged bytes would never be read.
			gtftest::writeFile(cache, bytes);
			setAge(cache, 10);
			return obtainError();
		}

		std::string named(std::string const & message)
		{
			// A failed load keeps the message of the inner error and adds a line naming both
			// files.
			return message + "[E] cannot load the annotation cache " + cache + " (remove it to parse " + gtf + " again)\n";
		}
	};
}

TEST(GTFCache, EmptyAnnotationLayout)
{
	GTFData const E;
	std::string const bytes = serialised(E);
	// The length of 19 is given because the marker starts with a NUL byte, which would otherwise
	// end the literal. It is 8 + 3 + 8 bytes, and the split before EOF keeps its E out of the hex
	// escape.
	EXPECT_EQ(GTFData::getEOF(), std::string("\x00\x01\x02\x03\x04\x05\x06\x07" "EOF" "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", 19));
	// 48 counter bytes, the empty name list (a count of 0) and the marker
	EXPECT_EQ(bytes, std::string(48, '\0') + std::string(1, '\0') + GTFData::getEOF());
	std::istringstream in(bytes);
	GTFData back;
	back.deserialise(in);
	EXPECT_TRUE(back == E);
}

TEST_F(CacheFixture, BytesFollowTheLayoutAndLoadBackEqual)
{
	GTFData const G(gtf, 0);
	// The pool size comes first, then the record counts, with the 4 exons at byte offset 24. Just
	// the first Aid_o bytes of the pool belong to the cache, not whatever else the array may hold.
	std::string expected = be64(G.Aid_o) + be64(3) + be64(3) + be64(4) + be64(2) + be64(2) + std::string(G.Aid.begin(), G.Aid_o);
	for (uint64_t i = 0; i < G.next_tag_id; ++i)
		expected += image(G.Atag[i]);
	for (uint64_t i = 0; i < G.next_cds_id; ++i)
		expected += image(G.ACDS[i]);
	for (uint64_t i = 0; i < G.next_exon_id; ++i)
		expected += image(G.Aexon[i]);
	for (uint64_t i = 0; i < G.next_transcript_id; ++i)
		expected += image(G.Atranscript[i]);
	for (uint64_t i = 0; i < G.next_gene_id; ++i)
		expected += image(G.Agene[i]);
	std::ostringstream names;
	tarvic::util::StringSerialisation::serialiseStringVector(names, G.Vchr);
	expected += names.str() + GTFData::getEOF();

	// the second CDS part: id 1, 300-400, forward, frame 2, exon 1
	EXPECT_EQ(image(G.ACDS[1]), le64(1) + le64(300) + le64(400) + le64(1) + le64(2) + le64(1));
	// a support level of -1 is stored in two's complement
	EXPECT_EQ(image(G.Atranscript[1]).substr(80), std::string(8, '\xff'));
	EXPECT_EQ(serialised(G), expected);

	G.createCacheIf(gtf, 0);
	// The file has to match the stream output byte for byte.
	EXPECT_EQ(gtftest::readFile(cache), expected);
	auto const L = GTFData::obtain(gtf, 0);
	EXPECT_TRUE(*L == G);
	EXPECT_EQ(L->Vchr, G.Vchr);
	// nothing but the GTF file and its cache remains in the directory
	auto files = dir.files();
	// A directory is listed in no particular order.
	std::sort(files.begin(), files.end());
	EXPECT_EQ(files, (std::vector<std::string>{"a.gtf", "a.gtf.feature_cache"}));
}

TEST_F(CacheFixture, ObtainParsesWritesAndLoads)
{
	// the cache may be read by whoever may read the GTF file
	std::filesystem::permissions(gtf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
	// No cache exists yet, so this call parses the file, prints the counts and writes the cache.
	// The next call finds that cache and prints a single line.
	EXPECT_EQ(gtftest::stderrOf([&]() { GTFData::obtain(gtf, 1); }),
		"[V] processed 18 annotation lines\n[V] number of genes 3\n[V] number of transcripts 3\n[V] number of exons 4\n[V] cache fn " + cache + "\n");
	ASSERT_TRUE(GTFData::validCacheExists(gtf));
	EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::status(gtf).permissions());
	EXPECT_EQ(gtftest::stderrOf([&]() { GTFData::obtain(gtf, 1); }), "[V] obtained GTF data from cache\n");

	// a GTF file touched after the cache was written is parsed again and the cache rewritten
	setAge(cache, -10);
	// The cache is still complete here; its age alone makes it invalid.
	EXPECT_FALSE(GTFData::validCacheExists(gtf));
	std::string const err = gtftest::stderrOf([&]() { GTFData::obtain(gtf, 1); });
	EXPECT_NE(err.find("[V] cache fn " + cache + "\n"), std::string::npos) << err;
	EXPECT_TRUE(GTFData::validCacheExists(gtf));
	// The left side now comes from the rewritten cache and the right side from a new parse.
	EXPECT_TRUE(*GTFData::obtain(gtf, 0) == GTFData(gtf, 0));
}

TEST_F(CacheFixture, CacheWithoutItsEndMarker)
{
	GTFData const G(gtf, 0);
	std::string bytes = serialised(G);
	// Flipping one bit of the last byte leaves the size and all data before the marker intact, so
	// nothing but the marker can cause the refusal.
	bytes[bytes.size() - 1] ^= 1;

	// obtain refuses it, naming the file
	EXPECT_EQ(loadError(bytes), named(eofMessage));
	// readEOF answers false for a wrong marker, whereas obtain throws.
	EXPECT_FALSE(GTFData::readEOF(cache));

	// createCacheIf rewrites it
	G.createCacheIf(gtf, 0);
	EXPECT_TRUE(GTFData::readEOF(cache));
	EXPECT_TRUE(*GTFData::obtain(gtf, 0) == G);

	// and leaves a complete, current cache alone
	auto const before = std::filesystem::last_write_time(cache);
	setAge(cache, 20);
	// The time is read back from the file system, so any rounding it applies is already part of
	// the value compared below.
	auto const aged = std::filesystem::last_write_time(cache);
	G.createCacheIf(gtf, 0);
	EXPECT_EQ(std::filesystem::last_write_time(cache), aged);
	// Confirms that setAge really moved the time; otherwise the check above would say little.
	EXPECT_NE(before, aged);
}

TEST_F(CacheFixture, TruncatedCachesFailNamingTheFile)
{
	GTFData const G(gtf, 0);
	std::string const bytes = serialised(G);
	std::string const numberMessage = "EOF/failure in ::tarvic::util::NumberSerialisation::deserialiseNumber()\n";
	// Cuts at each byte through the counters and the start of the pool, then at every seventh
	// byte. As 7 shares no factor with the word size of 8, the later cuts fall at changing places
	// within a word.
	for (uint64_t cut = 0; cut < bytes.size(); cut += (cut < 60 ? 1 : 7))
	{
		SCOPED_TRACE(cut);
		std::string const message = loadError(bytes.substr(0, cut));
		// Below 48 bytes a counter itself is incomplete and the number reader fails. From 48 on
		// the counters are known, and the missing data is reported instead.
		if (cut < 48)
			EXPECT_EQ(message, named(numberMessage));
		else
			EXPECT_EQ(message, named(eofMessage));
	}
	// Steps of 7 can jump over the last position, so a cache lacking just its final byte is tried
	// separately.
	EXPECT_EQ(loadError(bytes.substr(0, bytes.size() - 1)), named(eofMessage));
}

TEST_F(CacheFixture, DamagedCachesOfValidSizeAreErrors)
{
	GTFData const G(gtf, 0);
	std::string const bytes = serialised(G);
	uint64_t const counters = 48;
	// This is the offset just behind the pool, where the tag records begin, so pool - 8 below
	// addresses the last eight bytes of text.
	uint64_t const pool = counters + G.Aid_o;
	uint64_t const tags = pool;
	// The factors are the record sizes in bytes: 8 for a tag, 48 for a CDS part, 64 for an exon
	// and 88 for a transcript.
	uint64_t const cds = tags + 8 * G.next_tag_id;
	uint64_t const exons = cds + 48 * G.next_cds_id;
	uint64_t const transcripts = exons + 64 * G.next_exon_id;
	uint64_t const genes = transcripts + 88 * G.next_transcript_id;

	// Replaces eight bytes by eight in a copy, so the file keeps its length and each case differs
	// from a good cache in its chosen fields alone.
	auto const setWord = [&](uint64_t const offset, std::string const & word) {
		std::string b = bytes;
		b.replace(offset, 8, word);
		return b;
	};
	struct Case { char const * name; std::string bytes; std::string message; };
	// Most values are the first one out of range: with 4 exons the ids end at 3, so a CDS part
	// pointing to exon 4 must fail. An offset is record start plus 8 times the field index, as in
	// cds + 40 for the sixth field. The huge exon count is chosen so that 2^60 records of 64 bytes
	// make 2^66, which wraps to 0 in 64-bit arithmetic and would pass a plain size check.
	std::vector<Case> const cases = {
		{"huge exon count", setWord(24, be64(uint64_t(1) << 60)), eofMessage},
		{"huge pool size", setWord(0, be64(~uint64_t(0))), eofMessage},
		{"counts one record too many", setWord(8, be64(4)), eofMessage},
		{"tag offset beyond the pool", setWord(tags, le64(G.Aid_o)), "[E] GTFData::deserialise: tag record 0 refers outside the annotation\n"},
		{"CDS of a missing exon", setWord(cds + 40, le64(4)), "[E] GTFData::deserialise: CDS record 0 refers outside the annotation\n"},
		{"exon of a missing transcript", setWord(exons + 64 + 40, le64(3)), "[E] GTFData::deserialise: exon record 1 refers outside the annotation\n"},
		{"exon CDS range beyond the CDS parts", setWord(exons + 56, le64(3)), "[E] GTFData::deserialise: exon record 0 refers outside the annotation\n"},
		{"transcript exon range reversed", setWord(transcripts + 8, le64(2)).replace(transcripts + 16, 8, le64(1)), "[E] GTFData::deserialise: transcript record 0 refers outside the annotation\n"},
		{"gene chromosome id beyond the names", setWord(genes + 8, le64(3)), "[E] GTFData::deserialise: gene record 0 refers outside the annotation\n"},
		{"gene with the wrong id", setWord(genes + 80 + 64, le64(0)), "[E] GTFData::deserialise: gene record 1 refers outside the annotation\n"},
		{"pool not ending in NUL", setWord(pool - 8, "abcdefgh"), "[E] GTFData::deserialise: the text pool does not end with a NUL byte\n"},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		// Guards the table itself: a replacement of another length would test truncation instead
		// of damage.
		ASSERT_EQ(c.bytes.size(), bytes.size());
		EXPECT_EQ(loadError(c.bytes), named(c.message));
	}
}

TEST_F(CacheFixture, StreamsThatCannotSeekStillLoad)
{
	// a stream buffer over bytes that refuses to seek, like a pipe: no size is known, so the
	// arrays grow as the bytes arrive
	struct Unseekable : public std::streambuf
	{
		std::string data;
		// The seek functions of std::streambuf report failure unless overridden, so leaving them
		// alone is enough to refuse seeking.
		explicit Unseekable(std::string const & d) : data(d) { setg(data.data(), data.data(), data.data() + data.size()); }
	};
	GTFData const G(gtf, 0);
	std::string const bytes = serialised(G);

	Unseekable whole(bytes);
	std::istream in(&whole);
	EXPECT_EQ(in.tellg(), std::istream::pos_type(-1));
	GTFData back;
	back.deserialise(in);
	EXPECT_TRUE(back == G);

	// 100 bytes hold all 48 counter bytes, so the input ends after the counts have been read.
	Unseekable cut(bytes.substr(0, 100));
	std::istream cutIn(&cut);
	GTFData partial;
	EXPECT_EQ(orvanetest::thrownMessage([&]() { partial.deserialise(cutIn); }, "none"), eofMessage);

	// a huge count is refused when the bytes run out, without allocating for it first
	std::string huge = bytes;
	// 2^50 exons of 64 bytes would take 2^56 bytes, so reserving them at once could not give the
	// expected message.
	huge.replace(24, 8, be64(uint64_t(1) << 50));
	Unseekable hugeBuffer(huge);
	std::istream hugeIn(&hugeBuffer);
	GTFData big;
	EXPECT_EQ(orvanetest::thrownMessage([&]() { big.deserialise(hugeIn); }, "none"), eofMessage);
}

TEST_F(CacheFixture, ComparisonReportsTheFirstDifference)
{
	// Six genes that differ in start and id, so that a record from the middle can be changed.
	std::string text;
	for (int i = 0; i < 6; ++i)
		text += gtftest::line("chr1", "gene", std::to_string(10 + i), "90", "+", ".", "gene_id \"G" + std::to_string(i) + "\"; gene_name \"N\";");
	gtftest::writeFile(dir("g.gtf"), text);
	GTFData const A(dir("g.gtf"), 0);
	GTFData B(dir("g.gtf"), 0);
	EXPECT_EQ(gtftest::stderrOf([&]() { EXPECT_TRUE(A == B); }), "");

	B.Agene[4].end = 91;
	std::string const a4 = A.Agene[4].toString();
	std::string const b4 = B.Agene[4].toString();
	// Both records are printed first, followed by the name of the array that differs.
	EXPECT_EQ(gtftest::stderrOf([&]() { EXPECT_FALSE(A == B); }), a4 + "!=" + b4 + "\n[E] Agene mismatch\n");
	B.Agene[4].end = 90;

	struct Case { char const * name; std::function<void(GTFData &)> change; std::string message; };
	std::vector<Case> const cases = {
		{"counter", [](GTFData & X) { X.next_tag_id = 1; }, "[E] next_tag_id mismatch\n"},
		{"pool", [](GTFData & X) { X.Aid[0] = 'X'; }, "[E] Aid mismatch\n"},
		{"names", [](GTFData & X) { X.Vchr[0] = "chr2"; }, "[E] Vchr mismatch\n"},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case starts from a new parse, so its message cannot stem from an earlier change.
		GTFData C(dir("g.gtf"), 0);
		c.change(C);
		EXPECT_EQ(gtftest::stderrOf([&]() { EXPECT_FALSE(A == C); }), c.message);
	}
}

TEST(GTFCache, RecordImagesRoundTrip)
{
	// Eleven fields make 88 bytes, with the bool taking a whole word. The values differ almost
	// throughout, so swapped fields would show up.
	tarvic::gtf::Transcript const T(1, 2, 3, true, 4, 5, 6, 7, 8, 9, -1);
	std::ostringstream out;
	T.serialise(out);
	EXPECT_EQ(out.str(), image(T));
	EXPECT_EQ(out.str().size(), 88u);

	tarvic::gtf::Transcript back;
	std::istringstream in(out.str());
	back.deserialise(in);
	EXPECT_TRUE(back == T);
	EXPECT_FALSE(back != T);

	// One byte short of a record is already an error.
	std::istringstream cut(out.str().substr(0, 87));
	EXPECT_EQ(orvanetest::thrownMessage([&]() { back.deserialise(cut); }, "none"), "[E] failed to read Transcript record\n");

	// the records that print their differences
	tarvic::gtf::Tag const a(1), b(2);
	EXPECT_EQ(gtftest::stderrOf([&]() { EXPECT_TRUE(a != b); }), "Tag(1)!=Tag(2)\n");
	// The transcripts differ in the bool alone. They compare as different but print nothing,
	// unlike the tags above.
	EXPECT_EQ(gtftest::stderrOf([&]() { EXPECT_TRUE(T != tarvic::gtf::Transcript(1, 2, 3, false, 4, 5, 6, 7, 8, 9, -1)); }), "");
}
