// The numerical index (".numindex") and the range extractor: entries equal the raw decoder's
// record starts on hand-built layouts, serial and parallel builds agree, extracts equal
// samtools view slices, empty input, refresh rules and errors.
#include "BamFileSupport.hpp"
#include "RawBamSupport.hpp"
#include "../ExceptionMessage.hpp"
#include "../ScratchDirectory.hpp"

#include <tarvic/alnio/BamNumExtractor.hpp>
#include <tarvic/alnio/BamNumericalIndexDecoder.hpp>
#include <tarvic/alnio/BamNumericalIndexGenerator.hpp>
#include <tarvic/alnio/BamRawDecoder.hpp>
#include <tarvic/lz/BgzfInflate.hpp>
#include <tarvic/lz/BgzfInflateParallel.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

using namespace orvanetest;
// A pair of the block's offset in the compressed file and the offset inside that block's
// uncompressed data.
typedef tarvic::alnio::BamRawDecoder::position_type Pos;

namespace
{
	// n small records on one reference, the uncompressed BAM stream and each record's offset
	struct Stream
	{
		std::string header;
		// Starts with the header, so the offsets below count from the beginning of the
		// uncompressed stream. With n = 0 it is the header alone.
		std::string data;
		std::vector<uint64_t> offset;

		explicit Stream(uint64_t const n)
		{
			header = bamHeaderBytes("@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:c\tLN:1000000\n", {{"c", 1000000}});
			data = header;
			for (uint64_t i = 0; i < n; ++i)
			{
				RecordSpec s;
				s.name = "q" + std::to_string(i);
				s.pos = static_cast<int32_t>(i);
				// Taken before the record is appended, so it points at the record's four-byte
				// length field.
				offset.push_back(data.size());
				data += recordWithLength(s);
			}
		}
	};

	// Gives the reference answer for the index tests: the start of every record as the sequential
	// decoder sees it. A null record pointer ends the loop.
	std::vector<Pos> rawStarts(std::string const & file)
	{
		std::istringstream in(file);
		tarvic::alnio::BamRawDecoder dec(in, true);
		std::vector<Pos> V;
		for (auto P = dec.getPos(); P.first.first; P = dec.getPos())
			V.push_back(P.second.start);
		return V;
	}

	// A template so that the serial and the parallel inflater go through the same generator call
	// and their results can be compared directly.
	template<typename inflater_type>
	uint64_t build(inflater_type & inflater, std::string const & name, uint64_t step)
	{
		return tarvic::alnio::BamNumericalIndexGenerator::indexStream(inflater, name, step, false);
	}
}

TEST(BamNumericalIndex, EntriesAreTheRawDecodersStarts)
{
	Stream const S(40);
	uint64_t const h = S.header.size();
	struct Case
	{
		char const * what;
		std::vector<uint64_t> cuts;
		uint64_t step;
	};
	// Cuts are offsets in the uncompressed stream where a new block begins. Naming an offset twice
	// gives an empty block, and offset[0] + 2 splits the length field of the first record.
	std::vector<Case> const cases = {
		{"one block, step 1", {}, 1},
		{"header ends at a block boundary", {h}, 3},
		{"length fields and records split, empty blocks", {S.offset[0] + 2, S.offset[3] + 40, S.offset[3] + 40, S.offset[8], S.offset[8], S.offset[9] + 1}, 4},
		{"header over blocks, step larger than the count", {3, 9, h + 1}, 100},
	};
	ScratchDirectory dir("orvane_numindex");
	for (auto const & C : cases)
	{
		SCOPED_TRACE(C.what);
		BgzfLayout const L(S.data, C.cuts);
		std::vector<Pos> const starts = rawStarts(L.file);
		ASSERT_EQ(40u, starts.size());

		std::string const serialname = dir.file("serial.numindex");
		std::string const parallelname = dir.file("parallel.numindex");
		std::istringstream sin(L.file);
		tarvic::lz::BgzfInflate<std::istream> serial(sin);
		uint64_t const sum = build(serial, serialname, C.step);
		// The returned sum counts the compressed bytes without the 28-byte end-of-file block.
		EXPECT_EQ(L.file.size() - 28, sum);
		std::istringstream pin(L.file);
		tarvic::lz::BgzfInflateParallel parallel(pin, 3);
		EXPECT_EQ(sum, build(parallel, parallelname, C.step));
		EXPECT_EQ(readFile(serialname), readFile(parallelname));

		tarvic::alnio::BamNumericalIndexDecoder dec(serialname);
		EXPECT_EQ(40u, dec.getAlignmentCount());
		// One entry per started group of step records, rounded up: 40 records give 40, 14, 10 and
		// 1 entries for the steps 1, 3, 4 and 100.
		uint64_t const entries = (40 + C.step - 1) / C.step;
		// The file has a 16-byte head and 16 bytes for each entry, so step 3 makes 16 + 16 * 14 =
		// 240 bytes.
		EXPECT_EQ(16 + 16 * entries, readFile(serialname).size());
		// a start after an empty block may name the empty block (as a BAI does): equal in the
		// normal form, and a decoder started there stands on the record
		std::string const bam = dir.file("l.bam");
		writeFile(bam, L.file);
		for (uint64_t k = 0; k < entries; ++k)
		{
			SCOPED_TRACE(k);
			EXPECT_EQ(L.normal(starts[k * C.step]), L.normal(dec[k]));
			EXPECT_EQ(starts[k * C.step], dec.getRawDecoderAt(bam, k * C.step)->getPos().second.start);
			if (k * C.step + 1 < 40)
			{
				// For steps above 1 this record has no entry of its own, so the decoder must start
				// at entry k and move on by one record.
				EXPECT_EQ(starts[k * C.step + 1], dec.getRawDecoderAt(bam, k * C.step + 1)->getPos().second.start);
			}
		}
		// Asking for the position just past the last record is allowed and gives a decoder with
		// nothing left to read.
		EXPECT_EQ(nullptr, dec.getRawDecoderAt(bam, 40)->get().first);
		if (std::string(C.what) == "header ends at a block boundary")
		{
			// The header fills block 0 exactly, so the first record has to be named as the start
			// of block 1 and not as the end of block 0.
			EXPECT_EQ(Pos(L.blockoffset[1], 0), dec[0]);
		}
	}
}

TEST(BamNumericalIndex, EntryCountFollowsTheStep)
{
	ScratchDirectory dir("orvane_numindex");
	// The counts sit on both sides of an entry boundary: 0 records need no entry, 1024 need one
	// and 1025 need two, for files of 16, 32 and 48 bytes.
	for (uint64_t n : {0, 1024, 1025})
	{
		SCOPED_TRACE(n);
		Stream const S(n);
		BgzfLayout const L(S.data, {});
		std::istringstream in(L.file);
		tarvic::lz::BgzfInflate<std::istream> inflater(in);
		std::string const name = dir.file("n.numindex");
		build(inflater, name, 1024);
		tarvic::alnio::BamNumericalIndexDecoder dec(name);
		EXPECT_EQ(n, dec.getAlignmentCount());
		EXPECT_EQ(1024u, dec.getStep());
		EXPECT_EQ(16 + 16 * ((n + 1023) / 1024), readFile(name).size());
	}
}

TEST(BamNumericalIndex, ExtractsEqualSamtoolsSlices)
{
	if (status("command -v samtools >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "samtools not installed";
	ScratchDirectory dir("orvane_numextract");
	std::string sam = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:1000000\n";
	uint64_t const n = 3000;
	// Each record has its own name and position, so a slice shifted by even one record differs
	// from the expected lines.
	for (uint64_t i = 0; i < n; ++i)
		sam += "r" + std::to_string(i) + "\t0\tchr1\t" + std::to_string(1 + 100 * i) + "\t60\t50M\t*\t0\t0\t"
			+ std::string(50, "ACGT"[i % 4]) + "\t" + std::string(50, 'I') + "\n";
	writeFile(dir.file("in.sam"), sam);
	std::string const bam = dir.file("in.bam");
	ASSERT_EQ(0, status("samtools view -b -o " + bam + " " + dir.file("in.sam")));
	std::vector<std::string> const all = lines(run("samtools view " + bam));
	ASSERT_EQ(n, all.size());

	tarvic::alnio::BamNumExtractor extractor(bam);
	ASSERT_EQ(n, extractor.getAlignmentCount());
	EXPECT_TRUE(std::filesystem::exists(bam + ".numindex"));
	struct Case
	{
		uint64_t from, to;
	};
	// Ranges include from and exclude to. {n - 1, n + 10} is clamped to the last record, while
	// {10, 5} and {n + 5, n + 9} select nothing and must still produce a valid BAM.
	std::vector<Case> const cases = {{0, 1}, {5, 6}, {0, n}, {100, 2500}, {1023, 1025}, {n - 1, n + 10}, {10, 5}, {n + 5, n + 9}};
	for (auto const & C : cases)
	{
		SCOPED_TRACE(std::to_string(C.from) + "," + std::to_string(C.to));
		std::string const out = dir.file("x.bam");
		extractor.extract(out, 6, C.from, C.to);
		ASSERT_EQ(0, status("samtools quickcheck " + out));
		uint64_t const to = std::min(C.to, n);
		// The comparison with the clamped end comes first, because iterators built from a start
		// beyond it would form an invalid range.
		std::vector<std::string> const expect = C.from < to ? std::vector<std::string>(all.begin() + C.from, all.begin() + to) : std::vector<std::string>();
		EXPECT_EQ(expect, lines(run("samtools view " + out)));
		// The header must be copied whole even when no record is selected. --no-PG keeps samtools
		// from adding lines that name the two different commands.
		EXPECT_EQ(run("samtools view --no-PG -H " + bam), run("samtools view --no-PG -H " + out));
	}
}

TEST(BamNumericalIndex, EmptyFileExtractsTheHeaderAlone)
{
	ScratchDirectory dir("orvane_numextract");
	Stream const S(0);
	std::string const bam = dir.file("e.bam");
	writeFile(bam, BgzfLayout(S.data, {}).file);
	tarvic::alnio::BamNumExtractor extractor(bam);
	EXPECT_EQ(0u, extractor.getAlignmentCount());
	std::ostringstream out;
	extractor.extract(out, 6, 0, 10);
	std::istringstream in(out.str());
	tarvic::alnio::BamRawDecoder dec(in, true);
	EXPECT_EQ(nullptr, dec.get().first);
	EXPECT_EQ(1u, dec.getHeader().getNumRef());
}

TEST(BamNumericalIndex, RefreshWarningAndErrors)
{
	ScratchDirectory dir("orvane_numindex");
	Stream const S(10);
	std::string const bam = dir.file("a.bam");
	std::string const idx = bam + ".numindex";
	writeFile(bam, BgzfLayout(S.data, {}).file);

	// a well-formed file: built, no warning
	testing::internal::CaptureStderr();
	tarvic::alnio::BamNumericalIndexGenerator::indexFileCheck(bam, idx, 1024, 1, false);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	std::string const good = readFile(idx);

	// a newer index is kept as it is, an older one rebuilt
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	// The text serves as a marker: if it survives the next call, the decision was made without
	// reading the index's content.
	writeFile(idx, "not an index");
	tarvic::alnio::BamNumericalIndexGenerator::indexFileCheck(bam, idx, 1024, 2, false);
	EXPECT_EQ("not an index", readFile(idx));
	// The pause gives the rewritten BAM a later modification time than the index even where file
	// times are coarse; equal times would leave the rebuild undecided.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	writeFile(bam, BgzfLayout(S.data, {}).file);
	tarvic::alnio::BamNumericalIndexGenerator::indexFileCheck(bam, idx, 1024, 2, false);
	EXPECT_EQ(good, readFile(idx));

	// an end-of-file block of another size than 28 bytes: the warning
	std::string const odd = dir.file("odd.bam");
	writeFile(odd, BgzfLayout(S.data, {}, false).file + bgzfBlock(std::string(), 0));
	testing::internal::CaptureStderr();
	tarvic::alnio::BamNumericalIndexGenerator::indexFile(odd, odd + ".numindex", 1024, 1, false);
	std::string const warning = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warning.find("[W] warning csize=")) << warning;

	// a record that fails the check, a stream cut inside a record: no index is left
	std::string bad = S.data;
	// Skips the 4-byte length field, then the reference id and position of 4 bytes each, to reach
	// the name length.
	bad[S.offset[4] + 4 + 8] = static_cast<char>(200); // l_read_name of record 4 runs past it
	struct Case
	{
		char const * what;
		std::string file;
		char const * message;
	};
	// The record cut leaves the length field and 6 bytes of record 6. The header cut leaves the
	// magic, the text length and only 4 bytes of the text.
	std::vector<Case> const cases = {
		{"invalid record", BgzfLayout(bad, {}).file, "Invalid alignment"},
		{"cut inside a record", BgzfLayout(S.data.substr(0, S.offset[6] + 10), {}).file, "ends inside record 6"},
		{"cut inside the header", BgzfLayout(S.header.substr(0, 12), {}).file, "ends inside its header"},
	};
	for (auto const & C : cases)
	{
		SCOPED_TRACE(C.what);
		std::string const f = dir.file("bad.bam");
		writeFile(f, C.file);
		std::string const m = thrownMessage([&] { tarvic::alnio::BamNumericalIndexGenerator::indexFile(f, f + ".numindex", 1024, 1, false); }, "none");
		EXPECT_NE(std::string::npos, m.find(C.message)) << m;
		// The cases share one file name, so this check also ensures that no index is carried over
		// into the next case.
		EXPECT_FALSE(std::filesystem::exists(f + ".numindex"));
	}

	// Sixteen bytes are a complete head with no entries, so the size is plausible and the refusal
	// has to come from the step, by which record numbers are divided.
	writeFile(dir.file("zero.numindex"), std::string(16, '\0'));
	EXPECT_NE(std::string::npos, thrownMessage([&] { tarvic::alnio::BamNumericalIndexDecoder d(dir.file("zero.numindex")); }, "none").find("step is 0"));
}
