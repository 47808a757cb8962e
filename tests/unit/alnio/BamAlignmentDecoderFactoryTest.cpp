// The decoder factory: the descriptor from options, the reader-choice table with its errors,
// BAM from a file and from standard input, serial and on a thread pool, and SAM input.
#include "ExceptionMessage.hpp"
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamDecoderWrapper.hpp>
#include <tarvic/alnio/BamParallelThreadPoolDecoderWrapper.hpp>
#include <tarvic/alnio/SamDecoderWrapper.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/parallel/SimpleThreadPool.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace tarvic::alnio;
using namespace orvanetest;

namespace
{
	// Two references, which the getNumRef() check counts. The malformed-line cases below rely on
	// chr9 being absent here.
	std::string const hdr = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:1000000\n@SQ\tSN:chr2\tLN:5000\n";

	// Read i is named "r" + i, starts at 1-based position 1 + i and spans 8 bases, so names, ranks
	// and positions can all be worked out from i. Starts only ascend, which lets samtools index
	// the converted BAM without sorting it first, although the header says unsorted.
	std::string samText(unsigned int const n)
	{
		std::ostringstream o;
		o << hdr;
		for (unsigned int i = 0; i < n; ++i)
			o << "r" << i << "\t0\tchr1\t" << (1 + i) << "\t30\t8M\t*\t0\t0\tACGTACGT\tIIIIIIII\tXN:Z:" << i << '\n';
		return o.str();
	}

	// Goes through insertKey() so that a test can set exactly the options it needs; a key left out
	// exercises the default.
	tarvic::util::ArgInfo args(std::vector<std::pair<std::string, std::string>> const & kv)
	{
		tarvic::util::ArgInfo A;
		for (auto const & p : kv)
			A.insertKey(p.first, p.second);
		return A;
	}

	// Gives the empty string when f throws nothing, so comparing with "" tells failure from
	// success.
	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	// the names of every record, checking the rank tags when asked
	std::vector<std::string> names(BamAlignmentDecoderWrapper & W, bool const ranks = false)
	{
		std::vector<std::string> V;
		BamAlignmentDecoder & dec = W.getDecoder();
		while (dec.readAlignment())
		{
			if (ranks)
			{
				// V.size() is read before the push and so equals the zero-based index of the
				// current record: the first record must carry rank 0.
				EXPECT_EQ(dec.getAlignment().getRank(), static_cast<int64_t>(V.size()));
			}
			V.push_back(dec.getAlignment().getName());
		}
		return V;
	}

	// One directory per test with the same 5000 reads as SAM and as BAM. T must stay declared
	// before sam and bam, because members are initialised in declaration order and both paths come
	// from T.file().
	struct Fixture
	{
		TempDir T;
		std::string sam, bam;
		unsigned int const n = 5000;
		Fixture() : sam(T.file("in.sam")), bam(T.file("in.bam"))
		{
			writeFile(sam, samText(n));
			// Needs the samtools program. --no-PG keeps samtools from adding its own @PG line to
			// the header.
			run("samtools view --no-PG -b -o " + bam + " " + sam);
		}
	};
}

TEST(BamAlignmentDecoderInfo, FromOptions)
{
	// With no options at all, the descriptor falls back to serial BAM input without a reference,
	// range or copy stream.
	BamAlignmentDecoderInfo const D = BamAlignmentDecoderInfo::constructInfo(args({}), "x.bam", true);
	EXPECT_EQ(D.inputfilename, "x.bam");
	EXPECT_EQ(D.inputformat, "bam");
	EXPECT_EQ(D.inputthreads, 1u);
	EXPECT_EQ(D.reference, "");
	EXPECT_TRUE(D.putrank);
	EXPECT_EQ(D.copystream, nullptr);
	EXPECT_EQ(D.range, "");

	// When both keys are given, "ranges" wins over "range".
	BamAlignmentDecoderInfo const E = BamAlignmentDecoderInfo::constructInfo(
		args({ { "inputformat", "sam" }, { "inputthreads", "4" }, { "reference", "ref.fa" }, { "range", "chr1" }, { "ranges", "chr2" } }), "-");
	EXPECT_EQ(E.inputformat, "sam");
	EXPECT_EQ(E.inputthreads, 4u);
	EXPECT_EQ(E.reference, "ref.fa");
	EXPECT_EQ(E.range, "chr2");
	// An empty "ranges" does not count as given, so the value of "range" stays in force.
	BamAlignmentDecoderInfo const F = BamAlignmentDecoderInfo::constructInfo(args({ { "range", "chr1" }, { "ranges", "" } }), "-");
	EXPECT_EQ(F.range, "chr1");
	// The copy must carry the range along with the other fields.
	BamAlignmentDecoderInfo const G(F);
	EXPECT_EQ(G.range, "chr1");

	EXPECT_NE(errorOf([] { BamAlignmentDecoderInfo::constructInfo(args({ { "inputthreads", "-2" } }), "-"); }), "");
	EXPECT_EQ(BamAlignmentDecoderFactory::getValidInputFormats(), "bam,sam,tarvicsam");
}

TEST(BamAlignmentDecoderFactory, Refusals)
{
	std::ostringstream copy;
	std::istringstream none;
	// Several rows break more than one rule, so the table also fixes the order of the checks. With
	// x.bam, a copy stream and a range, 2 threads would meet the range check first, while 0
	// threads reports the copy stream. The messages concern the arguments, so the checks have to
	// come before any attempt to open the named file.
	struct Case { std::string file, format; uint64_t threads; bool copy; std::string range, message; } const cases[] = {
		{ "x.bam", "bam", 2, false, "chr1", "BamAlignmentDecoderFactory::construct(): ranges are not supported for parallel input\n" },
		{ "-", "bam", 2, true, "chr1", "BamAlignmentDecoderFactory::construct(): ranges are not supported for parallel input\n" },
		{ "x.bam", "bam", 2, true, "", "BamAlignmentDecoderFactory::construct(): Stream copy option is not valid for file based input\n" },
		{ "", "bam", 1, false, "chr1", "BamAlignmentDecoderFactory::construct(): ranges are not supported for input via stdin\n" },
		{ "x.bam", "bam", 0, true, "chr1", "BamAlignmentDecoderFactory::construct(): Stream copy option is not valid for file based input\n" },
		{ "x.sam", "sam", 1, true, "chr1", "BamAlignmentDecoderFactory::construct(): Stream copy option is not valid for SAM based input\n" },
		{ "-", "tarvicsam", 3, false, "chr1", "BamAlignmentDecoderFactory::construct(): ranges are not supported for the sam input format\n" },
		{ "x.cram", "cram", 1, false, "", "Invalid input format cram\n" },
	};
	for (auto const & c : cases)
		EXPECT_EQ(errorOf([&] {
			// The stream pointer is null unless the row asks for a copy; a non-null pointer is
			// what requests copying.
			BamAlignmentDecoderFactory::construct(none, c.file, c.format, c.threads, "", false, c.copy ? &copy : nullptr, c.range, false);
		}), c.message) << c.file << " " << c.format;

	// These arguments are acceptable, but the file cannot be opened. Just the presence of an error
	// is checked, not its text.
	EXPECT_NE(errorOf([&] { BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo("/nonexistent/x.bam"), none); }), "");
}

TEST(BamAlignmentDecoderFactory, BamFromFileAndStandardInput)
{
	Fixture F;
	std::vector<std::string> expected;
	for (unsigned int i = 0; i < F.n; ++i)
		expected.push_back("r" + std::to_string(i));

	for (uint64_t threads : { 0, 1, 3 })
	{
		std::istringstream none;
		auto W = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(F.bam, "bam", threads), true, none);
		// Set directly in the descriptor, 0 threads yields a serial wrapper just as 1 does; 3 must
		// give the thread pool one.
		EXPECT_EQ(threads > 1, dynamic_cast<BamParallelThreadPoolDecoderWrapper *>(W.get()) != nullptr);
		EXPECT_EQ(W->getDecoder().getHeader().getNumRef(), 2u);
		EXPECT_EQ(names(*W, true), expected) << threads;

		// Both the empty name and "-" select the stream argument. The file is opened afresh for
		// each, since reading uses the stream up.
		for (char const * name : { "", "-" })
		{
			std::ifstream in(F.bam, std::ios::binary);
			auto S = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(name, "bam", threads), in);
			EXPECT_EQ(names(*S), expected) << threads << " '" << name << "'";
		}
	}

	// standard input with a copy stream, serial and parallel
	for (uint64_t threads : { 1, 2 })
	{
		// in and copy are declared before S, so they outlive the decoder that uses them.
		std::ifstream in(F.bam, std::ios::binary);
		std::ostringstream copy;
		auto S = BamAlignmentDecoderFactory::construct(in, "-", "bam", threads, "", false, &copy, "", false);
		EXPECT_EQ(names(*S), expected);
		// Shows that something was copied, not that the copy equals the input byte for byte.
		EXPECT_FALSE(copy.str().empty());
	}
}

TEST(BamAlignmentDecoderFactory, RangeFromIndexedFile)
{
	Fixture F;
	run("samtools index " + F.bam);
	// no thread count, 1, and 0 (one per processor; the range reader is serial, so 0 means 1 here)
	for (char const * threads : { "", "1", "0" })
	{
		SCOPED_TRACE(std::string("inputthreads=") + threads);
		std::istringstream none;
		// No read lies on chr2, so if "range" were used instead of "ranges" the result would be
		// empty and the size check below would fail.
		tarvic::util::ArgInfo A = args({ { "range", "chr2" }, { "ranges", "chr1:11-20" } });
		// The empty string stands for leaving the key out, which is different from passing an
		// empty value.
		if (*threads)
			A.insertKey("inputthreads", threads);
		auto W = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo::constructInfo(A, F.bam), none);
		// reads of 8 bases starting at 1..5000: those overlapping 11-20 start at 4..20
		std::vector<std::string> const got = names(*W);
		// Read i starts at i + 1, so the starts 4 to 20 are r3 to r19, and 20 - 4 + 1 = 17 reads.
		ASSERT_EQ(got.size(), 17u);
		EXPECT_EQ(got.front(), "r3");
		EXPECT_EQ(got.back(), "r19");
	}
}

TEST(BamAlignmentDecoderFactory, SharedPool)
{
	Fixture F;
	tarvic::parallel::SimpleThreadPool pool(3);
	// STP is a static pointer that the factory picks up in construct(), so it has to be set before
	// the decoders are made.
	BamAlignmentDecoderFactory::STP = &pool;
	std::vector<std::string> got[2];
	{
		std::istringstream none;
		// Both decoders are open on the one pool of 3 threads, and the second asks for more
		// threads than the pool has. A is read to its end while B is still waiting to be read.
		auto A = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(F.bam, "bam", 2), none);
		auto B = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(F.bam, "bam", 8), none);
		got[0] = names(*A);
		got[1] = names(*B);
	}
	// Reset after the block has destroyed both decoders and before pool goes out of scope;
	// otherwise later tests would find a dangling pointer.
	BamAlignmentDecoderFactory::STP = nullptr;
	EXPECT_EQ(got[0].size(), F.n);
	EXPECT_EQ(got[0], got[1]);
}

TEST(BamAlignmentDecoderFactory, SamInput)
{
	Fixture F;
	std::istringstream none;
	// A thread count of 4 is accepted for SAM, yet the wrapper is still the plain SAM one.
	auto W = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(F.sam, "sam", 4), true, none);
	EXPECT_NE(dynamic_cast<SamDecoderWrapper *>(W.get()), nullptr);
	EXPECT_EQ(names(*W, true).size(), F.n);

	std::istringstream in(samText(3));
	auto S = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo("-", "tarvicsam"), in);
	EXPECT_EQ(names(*S), (std::vector<std::string>{ "r0", "r1", "r2" }));

	// malformed lines reach the caller as errors after the good ones
	std::string const good = "a\t0\tchr1\t1\t30\t2M\t*\t0\t0\tAC\tII\n";
	// Each line departs from the good one in the field its message names. The first has 10
	// columns, 65540 is 0x10004 and does not fit the 16 bit flag field, and 2147483648 is 2^31,
	// one more than a signed 32 bit integer can hold.
	struct Case { std::string line; char const * message; } const cases[] = {
		{ "b\t0\tchr1\t1\t30\t2M\t*\t0\tAC\tII", "defect SAM line (less than 11 columns)" },
		{ "b\t0\tchr1\t1\t30\t2Y\t*\t0\t0\tAC\tII", "invalid cigar operator Y" },
		{ "b\t0\tchr1\t1\t30\t2M\t*\t0\t0\tAC\tIII", "does not match length of quality string" },
		{ "b\t0\tchr1\t1\t30\t2M\t*\t0\t0\tAC\tII\tXX", "malformed optional field XX" },
		{ "b\t65540\t*\t0\t0\t*\t*\t0\t0\t*\t*", "invalid flag 65540" },
		{ "b\t0\tchr1\t2147483648\t30\t2M\t*\t0\t0\tAC\tII", "as number for pos (out of range)" },
		{ "b\t0\tchr9\t1\t30\t2M\t*\t0\t0\tAC\tII", "rname chr9 is not a reference sequence of the header in line b\t0\tchr9" },
		{ "b\t0\tchr1\t1\t30\t2M\t*\t0\t0\tAC\tII\tXB:B:x,1", "unknown array data type" },
		{ "b\t0\tchr1\t1\t30\t2M\t*\t0\t0\tAC\tII\tXA:A:\x7f", "character field holds no printable character" },
	};
	for (auto const & c : cases)
	{
		// The good line goes in front so that the error can be tied to the second read:
		// construction and the first readAlignment() must succeed.
		std::istringstream bad(hdr + good + c.line + "\n");
		auto B = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo("", "sam"), bad);
		ASSERT_TRUE(B->getDecoder().readAlignment());
		std::string const msg = errorOf([&] { B->getDecoder().readAlignment(); });
		// Looks for a fragment, because the full message may hold more, such as the offending
		// line.
		EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
	}
}
