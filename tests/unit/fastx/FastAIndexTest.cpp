/*
 * Checks building, loading and reading back a FASTA index. Most tests keep the data in string
 * streams: FASTA text goes through the generator, the index text is compared byte for byte or
 * loaded into a FastAIndex, and sequences are then fetched from that same text. The loaded index
 * holds only names, lengths and byte offsets, so the FASTA has to be supplied again for each read.
 * One test compares index and bases with samtools, if it is installed, and the last works on real
 * files whose modification times decide whether anything is written.
 */
#include "../ScratchDirectory.hpp"

#include <tarvic/fastx/FastAIndex.hpp>
#include <tarvic/fastx/FastAIndexGenerator.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tarvic::fastx::FastAIndex;
using tarvic::fastx::FastAIndexEntry;
using tarvic::fastx::FastAIndexGenerator;

namespace
{
	// Runs the generator purely in memory. The long names are always collected, so that output
	// path is exercised even when the caller passes no pointer for them.
	std::string indexOf(std::string const & fasta, std::string * longNames = nullptr)
	{
		std::istringstream in(fasta);
		std::ostringstream index, names;
		FastAIndexGenerator::writeIndex(in, index, &names);
		if (longNames)
			*longNames = names.str();
		return index.str();
	}

	// Returns the message instead of letting the exception escape, so a layout accepted by mistake
	// shows up as "(no error)" in the comparison. Only the library's own exception type is caught;
	// another type fails the test.
	std::string indexError(std::string const & fasta)
	{
		try
		{
			indexOf(fasta);
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			return ex.what();
		}
		return "(no error)";
	}

	// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened
	// yields an empty string, not an error.
	std::string readAll(std::string const & name)
	{
		std::ifstream in(name, std::ios::binary);
		std::ostringstream out;
		out << in.rdbuf();
		return out.str();
	}

	// Replaces earlier content. The stream is closed on return, so the bytes have been handed over
	// before samtools or the generator opens the file.
	void writeFile(std::string const & name, std::string const & data)
	{
		std::ofstream out(name, std::ios::binary);
		out << data;
	}

	// The text must be the one the index was made from, since the entry's offset is a position in
	// it. The result takes its length from the returned array, so surplus or missing bases show in
	// a comparison.
	std::string sequenceOf(FastAIndex const & I, std::string const & fasta, int64_t const id)
	{
		std::istringstream in(fasta);
		tarvic::autoarray::AutoArray<char> const A = I.readSequence(in, id);
		return std::string(A.begin(), A.end());
	}

	struct TempDir : public orvanetest::ScratchDirectory
	{
		TempDir() : ScratchDirectory("faidxtest") {}
	};

	bool haveSamtools() { return std::system("samtools --version >/dev/null 2>&1") == 0; }
}

TEST(FastAIndex, GeneratedLines)
{
	struct Case { std::string fasta; std::string index; std::string longNames; };
	// Index columns are short name, bases, byte offset of the first base, bases per line and bytes
	// per line. In the second case the header takes 1 + 11 + 1 = 13 bytes, so a starts at 13 with
	// 4 + 4 + 2 = 10 bases; its lines take 5 + 5 + 3 = 13 bytes, and the 3 bytes of ">b\n" put b
	// at 29.
	std::vector<Case> const cases = {
		{"", "", ""},
		{">a desc here\nACGT\nACGT\nAC\n>b\nAAAA\n", "a\t10\t13\t4\t5\nb\t4\t29\t4\t5\n", "a desc here\nb\n"},
		// no final line end
		{">a\nACGT\nAC", "a\t6\t3\t4\t5\n", "a\n"},
		// carriage returns count in the line width
		{">a\r\nACGT\r\nAC\r\n", "a\t6\t4\t4\t6\n", "a\r\n"},
		// a header followed by a header: no line, offset of the sequence before
		{">e\n>a\nAC\n>f\n", "e\t0\t0\t-1\t-1\na\t2\t6\t2\t3\nf\t0\t6\t-1\t-1\n", "e\na\nf\n"},
		// bases before the first header are never written; a blank first line of the file is harmless
		{"XX\n>a\nACGT\n", "a\t4\t6\t4\t5\n", "a\n"},
		{"\n>a\nACGT\n", "a\t4\t4\t4\t5\n", "a\n"},
		// only the bases before a blank count
		{">a\nAC GT\nAC GT\n", "a\t4\t3\t2\t6\n", "a\n"},
		// empty lines at the end of a sequence
		{">a b\tc\nACGT\nAC\n\n\n>b\nA\n", "a\t6\t7\t4\t5\nb\t1\t20\t1\t2\n", "a b\tc\nb\n"},
		// a full last line with other trailing bytes
		{">a\nACGT\nACGT  \n", "a\t8\t3\t4\t5\n", "a\n"},
	};
	for (auto const & C : cases)
	{
		std::string names;
		EXPECT_EQ(indexOf(C.fasta, &names), C.index) << C.fasta;
		EXPECT_EQ(names, C.longNames) << C.fasta;
	}

	// lines longer than the reader's first buffer
	std::string const longLine(20000, 'C');
	std::string const name(9000, 'n');
	// The offset is 1 + 9000 + 1 = 9002 and the length 20000 + 20000 + 2 = 40002, so a piece lost
	// or counted twice at a buffer boundary would change a number.
	EXPECT_EQ(indexOf(">" + name + "\n" + longLine + "\n" + longLine + "\nAC\n"),
		name + "\t40002\t9002\t20000\t20001\n");
}

TEST(FastAIndex, IrregularLayoutsAreRefused)
{
	std::string const E = "[E] FastAIndexGenerator::generate: ";
	struct Case { std::string fasta; std::string message; };
	std::vector<Case> const cases = {
		{">a\nACGT\nACG\nACGT\n", E + "line lengths vary inside sequence a (line 4)\n"},
		{">a\nACGT\nACGTAA\n", E + "line lengths vary inside sequence a (line 3)\n"},
		{">x\nA\n>a\nACGT\r\nACGT\nAC\n", E + "line lengths vary inside sequence a (line 6)\n"},
		{">a\n\nACGT\nACGT\n", E + "line 3 of sequence a holds bases after a line without bases\n"},
		{">a\n ACGT\nACGT\n", E + "line 3 of sequence a holds bases after a line without bases\n"},
		{">a\nACGT\n\nACGT\n", E + "line 4 of sequence a holds bases after a line without bases\n"},
		{">a\nAC\n>\nACGT\n", E + "header line 3 has no sequence name\n"},
		{"> desc\nACGT\n", E + "header line 1 has no sequence name\n"},
	};
	for (auto const & C : cases)
		EXPECT_EQ(indexError(C.fasta), C.message) << C.fasta;
}

TEST(FastAIndex, LoadAndRead)
{
	std::string const fasta = ">a x\nACGT\nACGT\nAC\n>e\n>b y z\nGGGG\nTT\n>a dup\nTTT\n";
	std::string const index = indexOf(fasta);
	// The blank lines and the two-column line around the real index must be skipped without an
	// error and without taking up an id, hence the size of 4 below.
	std::istringstream in("\n" + index + "short\tline\n\n");
	FastAIndex const I(in);
	ASSERT_EQ(I.size(), 4u);
	EXPECT_EQ(I[0], FastAIndexEntry("a", 10, 5, 4, 5));
	EXPECT_EQ(I[1].length, 0u);
	// The generator writes -1 in both line columns for a sequence without lines, and loading turns
	// that into the largest 64-bit value. Reading such an entry works because its length is 0.
	EXPECT_EQ(I[1].lineBases, ~uint64_t(0));
	EXPECT_EQ(I[1].lineWidth, ~uint64_t(0));

	EXPECT_EQ(sequenceOf(I, fasta, 0), "ACGTACGTAC");
	EXPECT_EQ(sequenceOf(I, fasta, 1), "");
	EXPECT_EQ(sequenceOf(I, fasta, 2), "GGGGTT");
	EXPECT_EQ(sequenceOf(I, fasta, 3), "TTT");

	// a later entry with the same short name wins
	EXPECT_EQ(I.getSequenceIdByName("a"), 3u);
	// The lookup goes by the part before the first blank, so a full header finds its entry too.
	EXPECT_EQ(I.getSequenceIdByName("b and more"), 2u);
	try
	{
		I.getSequenceIdByName("zz top");
		ADD_FAILURE();
	}
	catch (tarvic::exception::TarvicException const & ex)
	{
		EXPECT_EQ(std::string(ex.what()), "tarvic::fastx::FastAIndex::getSequenceIdByName(zz top): sequence is not in database\n");
	}

	// Ids are signed, so -1 is reported as -1 and not as a huge number. 4 equals the size and is
	// the first id past the end.
	struct Case { int64_t id; std::string message; };
	for (Case const & C : std::vector<Case>{
		{-1, "FastAIndexEntry::readSequence(): sequence id -1 is out of range\n"},
		{4, "FastAIndexEntry::readSequence(): sequence id 4 is out of range\n"}})
		try
		{
			sequenceOf(I, fasta, C.id);
			ADD_FAILURE();
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_EQ(std::string(ex.what()), C.message);
		}
}

TEST(FastAIndex, BadIndexLinesAndShortFiles)
{
	EXPECT_EQ(FastAIndex::parseNumber("123"), 123u);
	EXPECT_EQ(FastAIndex::parseNumber("18446744073709551615"), ~uint64_t(0));
	EXPECT_EQ(FastAIndex::computeShortName("chr1 some text"), "chr1");
	EXPECT_EQ(FastAIndex::computeShortName("chr1\tx"), "chr1");
	EXPECT_EQ(FastAIndex::computeShortName("chr1"), "chr1");

	// 18446744073709551616 is one more than a 64-bit value can hold and must not wrap to 0. A
	// negative length or offset is refused, although -1 is accepted in the two line columns.
	for (std::string const bad : {"x\t1\t2\tz\t5\n", "x\t-2\t2\t3\t5\n", "x\t18446744073709551616\t2\t3\t5\n", "x\t1\t-1\t1\t2\n"})
	{
		std::istringstream in(bad);
		EXPECT_THROW(FastAIndex I(in), tarvic::exception::TarvicException) << bad;
	}
	{
		// With four columns the line is skipped as incomplete, so its z does not raise the error
		// that the five-column line above does.
		std::istringstream in("x\t1\t2\tz\n");
		EXPECT_EQ(FastAIndex(in).size(), 0u);
	}

	std::string const fasta = ">a\nACGT\nACGT\n";
	struct Case { std::string index; std::string message; };
	// The text is 13 bytes long with 8 bases from byte 3. With 1 base in every 3 bytes, lines
	// would start at 3, 6, 9 and 12, so the text ends after four of the eight bases claimed. The
	// length of 1000000000000 must end in the same library error; a failed allocation escaping as
	// another exception type would fail the test.
	std::vector<Case> const cases = {
		// claims more bases than the file holds
		{"a\t20\t3\t4\t5\n", "FastAIndexEntry::readSequence(): failed to read sequence a\n"},
		{"a\t1000000000000\t3\t4\t5\n", "FastAIndexEntry::readSequence(): failed to read sequence a\n"},
		{"a\t8\t99\t4\t5\n", "FastAIndexEntry::readSequence(): failed to read sequence a\n"},
		// runs out while skipping line ends
		{"a\t8\t3\t1\t3\n", "FastAIndexEntry::readSequence(): failed to read sequence a\n"},
		// layouts that cannot describe any bases
		{"a\t8\t3\t0\t5\n", "FastAIndexEntry::readSequence(): invalid line layout for sequence a\n"},
		{"a\t8\t3\t-1\t-1\n", "FastAIndexEntry::readSequence(): invalid line layout for sequence a\n"},
		{"a\t8\t3\t4\t3\n", "FastAIndexEntry::readSequence(): invalid line layout for sequence a\n"},
	};
	for (auto const & C : cases)
	{
		std::istringstream in(C.index);
		// Loading stays outside the try block: these entries are well-formed numbers, and the
		// contradiction may only surface when the sequence is read.
		FastAIndex const I(in);
		try
		{
			sequenceOf(I, fasta, 0);
			ADD_FAILURE() << C.index;
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_EQ(std::string(ex.what()), C.message) << C.index;
		}
	}
}

TEST(FastAIndex, EqualsSamtoolsOnRandomFasta)
{
	if (!haveSamtools())
		GTEST_SKIP() << "samtools not installed";
	TempDir D;
	// The paths below are built from D.path; an empty one would place them in the root directory.
	ASSERT_FALSE(D.path.empty());

	// The fixed seed gives the same files on every run, so a failure can be repeated.
	std::mt19937_64 rng(23);
	for (unsigned run = 0; run < 6; ++run)
	{
		std::ostringstream fa;
		std::vector<std::string> names, seqs;
		unsigned const nseq = 1 + rng() % 6;
		for (unsigned s = 0; s < nseq; ++s)
		{
			std::string const name = "seq" + std::to_string(s) + (rng() % 2 ? " a long\tname with blanks" : "");
			unsigned const width = 1 + rng() % 70;
			// lengths that fill the last line exactly, and ones that leave it short
			uint64_t len = 1 + rng() % 500;
			// For example width 10 and factor 3 give 30 bases in three full lines, with no short
			// line at the end.
			if (rng() % 3 == 0)
				len = width * (1 + rng() % 5);
			std::string seq(len, 'A');
			for (char & c : seq)
				c = "ACGTNacgtn"[rng() % 10];
			fa << '>' << name << '\n';
			for (uint64_t i = 0; i < len; i += width)
				fa << seq.substr(i, width) << '\n';
			names.push_back(name);
			seqs.push_back(seq);
		}

		std::string const faname = D.path + "/r" + std::to_string(run) + ".fa";
		writeFile(faname, fa.str());
		// samtools writes its index next to the FASTA, under the same name with .fai added.
		ASSERT_EQ(std::system(("samtools faidx '" + faname + "' 2>/dev/null").c_str()), 0);
		std::string longNames;
		std::string const ours = indexOf(fa.str(), &longNames);
		EXPECT_EQ(ours, readAll(faname + ".fai"));

		std::string expectedLong;
		for (auto const & n : names)
			expectedLong += n + "\n";
		EXPECT_EQ(longNames, expectedLong);

		std::istringstream idx(ours);
		FastAIndex const I(idx);
		ASSERT_EQ(I.size(), nseq);
		for (unsigned s = 0; s < nseq; ++s)
		{
			EXPECT_EQ(sequenceOf(I, fa.str(), s), seqs[s]);
			// samtools' region output for the same sequence, line ends removed
			std::string const outname = D.path + "/out.fa";
			// samtools knows a sequence by the first word of its header, so the full name with its
			// blanks and tab would not be found.
			std::string const cmd = "samtools faidx '" + faname + "' '" + FastAIndex::computeShortName(names[s]) + "' > '" + outname + "'";
			ASSERT_EQ(std::system(cmd.c_str()), 0);
			std::string const region = readAll(outname);
			std::string bases;
			std::istringstream lines(region);
			std::string line;
			while (std::getline(lines, line))
				if (line.size() && line[0] != '>')
					bases += line;
			EXPECT_EQ(sequenceOf(I, fa.str(), s), bases);
		}
	}
}

namespace
{
	// Sets the modification time of a file to the given number of seconds since the epoch.
	void setTime(std::string const & name, time_t const t)
	{
		// Entry 0 is the access time and entry 1 the modification time; both get the same value. A
		// failed ASSERT leaves only this helper, not the calling test.
		struct timespec ts[2];
		ts[0].tv_sec = ts[1].tv_sec = t;
		ts[0].tv_nsec = ts[1].tv_nsec = 0;
		ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), ts, 0), 0);
	}
}

TEST(FastAIndex, GenerateFilesOnlyWhenNeeded)
{
	TempDir D;
	ASSERT_FALSE(D.path.empty());
	std::string const fa = D.path + "/ref.fa", fai = fa + ".fai", lon = fa + ".fai.longnames";
	std::string const fasta = ">chr1 first one\nACGTACGT\nACG\n>chr2\nTTTT\n";
	writeFile(fa, fasta);

	EXPECT_TRUE(FastAIndexGenerator::needRun(fa, fai));
	testing::internal::CaptureStderr();
	FastAIndexGenerator::generate(fa, fai, 1, lon, D.path + "/tmp");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "[V] generating " + fai + "...done.\n");
	EXPECT_EQ(readAll(fai), "chr1\t11\t16\t8\t9\nchr2\t4\t35\t4\t5\n");
	EXPECT_EQ(readAll(lon), "chr1 first one\nchr2\n");
	// the temporary files are gone after the rename
	EXPECT_NE(access((D.path + "/tmp.faitmp").c_str(), F_OK), 0);
	EXPECT_NE(access((D.path + "/tmp.longnametmp").c_str(), F_OK), 0);

	FastAIndex::unique_ptr_type const I = FastAIndex::load(fai);
	ASSERT_EQ(I->size(), 2u);
	EXPECT_EQ((*I)[1], FastAIndexEntry("chr2", 4, 35, 4, 5));
	EXPECT_THROW(FastAIndex::load(D.path + "/missing.fai"), tarvic::exception::TarvicException);

	// files not older than the FASTA: nothing is written, not even the verbose line
	setTime(fa, 1000000);
	setTime(fai, 1000000);
	setTime(lon, 1000000);
	EXPECT_FALSE(FastAIndexGenerator::needRun(fa, fai, lon));
	// The marker text would be overwritten by a run, so its survival proves that none took place.
	// Writing it renews the file time, which therefore has to be set back.
	writeFile(fai, "stale\n");
	setTime(fai, 1000000);
	testing::internal::CaptureStderr();
	FastAIndexGenerator::generate(fa, fai, 1, lon, D.path + "/tmp");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(readAll(fai), "stale\n");

	// an older index, or a missing or older long-name file, needs a run
	setTime(fai, 999999);
	EXPECT_TRUE(FastAIndexGenerator::needRun(fa, fai));
	setTime(fai, 1000000);
	setTime(lon, 999999);
	// The long-name file is older here, but it matters only when it is passed to the check.
	EXPECT_FALSE(FastAIndexGenerator::needRun(fa, fai));
	EXPECT_TRUE(FastAIndexGenerator::needRun(fa, fai, lon));
	std::remove(lon.c_str());
	EXPECT_TRUE(FastAIndexGenerator::needRun(fa, fai, lon));
	// The index is as new as the FASTA, so the missing long-name file alone triggers this run, and
	// it replaces the marker text in the index as well.
	FastAIndexGenerator::generate(fa, fai, 0, lon, D.path + "/tmp");
	EXPECT_EQ(readAll(fai), "chr1\t11\t16\t8\t9\nchr2\t4\t35\t4\t5\n");
	EXPECT_EQ(readAll(lon), "chr1 first one\nchr2\n");

	// without a long-name file only the index is written; the default temporary name is used
	std::string const fai2 = D.path + "/other.fai";
	FastAIndexGenerator::generate(fa, fai2);
	EXPECT_EQ(readAll(fai2), readAll(fai));

	// an irregular FASTA leaves the existing index alone
	std::string const bad = D.path + "/bad.fa";
	writeFile(bad, ">a\nACGT\nAC\nACGT\n");
	writeFile(bad + ".fai", "old\n");
	// Without the old time the index, written after the FASTA, would count as current and the
	// irregular layout would never be looked at.
	setTime(bad + ".fai", 1000);
	EXPECT_THROW(FastAIndexGenerator::generate(bad, bad + ".fai", 0, "", D.path + "/badtmp"), tarvic::exception::TarvicException);
	EXPECT_EQ(readAll(bad + ".fai"), "old\n");

	EXPECT_THROW(FastAIndexGenerator::generate(D.path + "/nosuch.fa", D.path + "/nosuch.fa.fai"), tarvic::exception::TarvicException);
}
