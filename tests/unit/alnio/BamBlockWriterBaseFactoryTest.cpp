/*
 * Sends generated SAM records through writers made from key/value options or built directly, then
 * inspects the finished output. writeAll() decodes the text, hands every record to the writer and
 * ends with flush(), the call that completes a file and brings write errors to light. Results are
 * judged by outside tools (samtools, md5sum), by comparing bytes with the serial writer, or by
 * comparing SAM output with the input text. Most tests let the writer go out of scope before its
 * file is read.
 */
#include "ExceptionMessage.hpp"
#include <thread>
// The writer factory and the parallel BAM writer: choice of writer by options, compression
// levels and help texts, equality with the serial writer, callbacks, long CIGARs, and failures.
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamParallelWriter.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamDecoder.hpp>
#include <tarvic/alnio/SamEncoder.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace tarvic::alnio;
using namespace orvanetest;

namespace
{
	// Ends with a newline so that records can follow directly. Its length is also used to cut the
	// header off a generated text.
	std::string const hdr = "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:1000000\n";

	// Builds the options object that construct() reads, without going through a command line.
	tarvic::util::ArgInfo args(std::vector<std::pair<std::string, std::string>> const & kv)
	{
		tarvic::util::ArgInfo A;
		for (auto const & p : kv)
			A.insertKey(p.first, p.second);
		return A;
	}

	// The tests take an empty result to mean that nothing was thrown.
	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	// a SAM text of n varied records on chr1
	std::string samText(unsigned int const n)
	{
		std::ostringstream o;
		o << hdr;
		for (unsigned int i = 0; i < n; ++i)
		{
			// Lengths run from 50 to 99 and repeat every 50 records.
			std::string seq(50 + i % 50, 'A');
			// The start shifts with i and the step is 3, so neighbouring records differ. For i = 1
			// the indices are 7 % 4 = 3 and 10 % 4 = 2, giving "TG...".
			for (size_t j = 0; j < seq.size(); ++j)
				seq[j] = "ACGT"[(i * 7 + j * 3) % 4];
			// Every third record, beginning with the first, is on the reverse strand, and
			// positions rise by 10. The quality character runs from '!' over 40 values. At i = 9
			// it is '*', but repeated 50 times or more, so it can't be taken for the single '*'
			// that means no qualities.
			o << "r" << i << '\t' << ((i % 3) ? 0 : 16) << "\tchr1\t" << (1 + i * 10) << "\t" << (i % 61) << '\t' << seq.size()
				<< "M\t*\t0\t0\t" << seq << '\t' << std::string(seq.size(), static_cast<char>('!' + i % 40)) << "\tXN:i:" << i << '\n';
		}
		return o.str();
	}

	// A template, so one helper serves any type with writeAlignment() and flush(). The header in
	// the text is consumed by the decoder, while the writer uses the one it was constructed with.
	template<typename writer_type>
	void writeAll(writer_type & W, std::string const & text)
	{
		std::istringstream in(text);
		SamDecoder dec(in);
		while (dec.readAlignment())
			W.writeAlignment(dec.getAlignment());
		W.flush();
	}
}

TEST(BamBlockWriterBaseFactory, LevelsAndHelpTexts)
{
	for (int l = -1; l <= 9; ++l)
		EXPECT_EQ(BamBlockWriterBaseFactory::checkCompressionLevel(l), l);
	// The values next to both ends of the range, and one far outside it.
	for (int l : { -2, 10, 100 })
		EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::checkCompressionLevel(l); }),
			"Unknown compression level " + std::to_string(l) + " please use a value in the range [-1,9]\n");
	EXPECT_EQ(BamBlockWriterBaseFactory::levelToString(0), "uncompressed");
	// Level 5 passes checkCompressionLevel() but has no name of its own, so asking for one throws.
	EXPECT_EQ(errorOf([] { BamBlockWriterBaseFactory::levelToString(5); }),
		"BamBlockWriterBaseFactory::levelToString(): Unknown compression level 5\n");
	EXPECT_EQ(BamBlockWriterBaseFactory::getLevelHelpText(), "-1=zlib default,0=uncompressed,1=fast,9=best");
	EXPECT_EQ(BamBlockWriterBaseFactory::getBamOutputLevelHelpText(),
		"compression settings for output bam file (-1=zlib default,0=uncompressed,1=fast,9=best)");
	EXPECT_EQ(BamBlockWriterBaseFactory::getValidOutputFormats(), "bam");
	EXPECT_EQ(BamBlockWriterBaseFactory::getDefaultOutputFormat(), "bam");
}

// outputthreads picks between the serial and the parallel BAM writer, with 1 meaning serial and 0
// leaving the choice to the number of processors. For the SAM formats neither the thread count nor
// the level matters: level 77 is accepted there although BAM output would refuse it.
TEST(BamBlockWriterBaseFactory, ChoiceOfWriter)
{
	TempDir T;
	BamHeader const H(hdr);
	std::string const out = T.file("o.bam");
	struct Case { std::vector<std::pair<std::string, std::string>> kv; char const * kind; } const cases[] = {
		{ { { "O", out } }, "serial" },
		{ { { "O", out }, { "outputthreads", "0" } }, std::thread::hardware_concurrency() > 1 ? "parallel" : "serial" },
		{ { { "O", out }, { "outputthreads", "1" }, { "level", "9" } }, "serial" },
		{ { { "O", out }, { "outputthreads", "4" }, { "level", "5" } }, "parallel" },
		{ { { "O", out }, { "outputformat", "sam" }, { "level", "77" } }, "sam" },
		{ { { "O", out }, { "outputformat", "tarvicsam" }, { "outputthreads", "8" } }, "sam" },
	};
	for (auto const & c : cases)
	{
		auto W = BamBlockWriterBaseFactory::construct(H, args(c.kv));
		// construct() returns a base pointer, so the concrete class has to be found by casting.
		// "?" matches no expected kind and fails the comparison.
		std::string const kind = dynamic_cast<BamParallelWriter *>(W.get()) ? "parallel"
			: dynamic_cast<BamWriter *>(W.get()) ? "serial" : dynamic_cast<SamEncoder *>(W.get()) ? "sam" : "?";
		EXPECT_EQ(kind, c.kind);
		writeAll(*W, samText(20));
		// The writer is gone before its file is read back.
		W.reset();
		// SAM output must repeat the input text byte for byte. BAM output is compressed, so
		// samtools checks its integrity and counts the records.
		if (std::string(c.kind) == "sam")
			EXPECT_EQ(readFile(out), samText(20));
		else
		{
			EXPECT_EQ(status("samtools quickcheck " + out), 0);
			EXPECT_EQ(lines(run("samtools view " + out)).size(), 20u);
		}
	}
}

// Leaving out "O" and setting it to "-" both mean standard output.
TEST(BamBlockWriterBaseFactory, StandardOutput)
{
	BamHeader const H(hdr);
	for (auto const & kv : { std::vector<std::pair<std::string, std::string>>{ { "outputformat", "sam" } },
		std::vector<std::pair<std::string, std::string>>{ { "outputformat", "sam" }, { "O", "-" } } })
	{
		std::ostringstream capture;
		// std::cout writes into the string stream until its own buffer is put back.
		std::streambuf * const old = std::cout.rdbuf(capture.rdbuf());
		{
			// The inner scope destroys the writer while the capture is still in place, so late
			// output would be caught as well.
			auto W = BamBlockWriterBaseFactory::construct(H, args(kv));
			writeAll(*W, samText(3));
		}
		// Has to happen before capture goes out of scope, or std::cout would keep a pointer to a
		// destroyed buffer.
		std::cout.rdbuf(old);
		EXPECT_EQ(capture.str(), samText(3));
	}
}

TEST(BamBlockWriterBaseFactory, Refusals)
{
	TempDir T;
	BamHeader const H(hdr);
	tarvic::lz::BgzfDeflateOutputCallbackMD5 md5;
	// The list holds plain pointers, so md5 has to outlive every call that uses it.
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs = { &md5 };
	std::string const out = T.file("never.bam");
	EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::construct(H, args({ { "O", out }, { "outputformat", "sam" } }), &cbs); }),
		"tarvic::alnio::BamBlockWriterBaseFactory: output callbacks are not supported for output formats other than bam\n");
	EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::construct(H, args({ { "O", out }, { "outputformat", "cram" } })); }),
		"BamBlockWriterBaseFactory::construct(): unknown/unsupported output format cram\n");
	EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::construct(H, args({ { "O", out }, { "level", "10" } })); }),
		"Unknown compression level 10 please use a value in the range [-1,9]\n");
	EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::construct(H, args({ { "O", out }, { "level", "-2" } })); }),
		"Unknown compression level -2 please use a value in the range [-1,9]\n");
	// Only the fact of a refusal is checked here, not its wording.
	EXPECT_NE(errorOf([&] { BamBlockWriterBaseFactory::construct(H, args({ { "O", out }, { "outputthreads", "-1" } })); }), "");
	// None of the refused calls may have created the output, so options must be checked before the
	// file is opened. The assertion stands ahead of the last call, which is expected to succeed.
	EXPECT_FALSE(std::filesystem::exists(out));
	// an empty callback list is no list
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> none;
	EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::construct(H, args({ { "O", out }, { "outputformat", "sam" } }), &none); }), "");
}

// /dev/full can be opened but fails every write with "no space left". Both thread settings and
// both formats have to report that as an exception.
TEST(BamBlockWriterBaseFactory, FullDiskFailsAtFlush)
{
	BamHeader const H(hdr);
	for (char const * threads : { "1", "3" })
		for (char const * format : { "bam", "sam" })
		{
			// Constructed outside errorOf(), so the failure has to come from writing or flushing
			// and not from opening.
			auto W = BamBlockWriterBaseFactory::construct(H, args({ { "O", "/dev/full" }, { "outputthreads", threads }, { "outputformat", format } }));
			EXPECT_NE(errorOf([&] { writeAll(*W, samText(2000)); }), "") << threads << " " << format;
		}
}

// Both writers get the same record in turn, so equal files mean that the threads change neither
// the block boundaries nor the block order.
TEST(BamParallelWriter, SameBytesAsSerialWriter)
{
	TempDir T;
	std::string const text = samText(3000);
	for (int level : { 0, 1, 6 })
	{
		{
			std::istringstream in(text);
			SamDecoder dec(in);
			BamWriter S(T.file("s.bam"), dec.getHeader(), level);
			BamParallelWriter P(T.file("p.bam"), 4, dec.getHeader(), level);
			while (dec.readAlignment())
			{
				S.writeAlignment(dec.getAlignment());
				P.writeAlignment(dec.getAlignment());
			}
			// Both files are completed here and closed at the end of the scope, before they are
			// compared.
			S.flush();
			P.flush();
		}
		// EXPECT_TRUE on a comparison keeps the binary contents out of the failure message, which
		// shows just the level.
		EXPECT_TRUE(readFile(T.file("s.bam")) == readFile(T.file("p.bam"))) << level;
		EXPECT_EQ(status("samtools quickcheck " + T.file("p.bam")), 0);
	}

	// a header without records: header blocks and end-of-file block, as with the serial writer
	BamHeader const H(hdr);
	{
		BamWriter S(T.file("s0.bam"), H);
		BamParallelWriter P(T.file("p0.bam"), 2, H);
		S.flush();
		P.flush();
	}
	EXPECT_TRUE(readFile(T.file("s0.bam")) == readFile(T.file("p0.bam")));
	EXPECT_EQ(run("samtools view -c " + T.file("p0.bam")), "0\n");
}

TEST(BamParallelWriter, CallbacksAndLongCigar)
{
	TempDir T;
	// 70000 CIGAR operations: written in the standard form with CG:B:I
	std::string cigar, seq;
	// 35,000 pairs make 70,000 operations, more than the 65,535 that the 16-bit count in a BAM
	// record can hold.
	for (int i = 0; i < 35000; ++i)
		cigar += "1M1I";
	seq.assign(70000, 'A');
	std::string const text = hdr + "long\t0\tchr1\t100\t30\t" + cigar + "\t*\t0\t0\t" + seq + "\t*\n" + samText(100).substr(hdr.size());

	tarvic::lz::BgzfDeflateOutputCallbackMD5 md5;
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs = { &md5 };
	{
		auto W = BamBlockWriterBaseFactory::construct(BamHeader(hdr), args({ { "O", T.file("p.bam") }, { "outputthreads", "3" } }), &cbs);
		writeAll(*W, text);
		W->flush();
	}
	// md5sum prints 32 hex digits before the file name. Equality means the callback saw every
	// compressed byte, in file order and with the end-of-file block included.
	EXPECT_EQ(md5.getDigest(), run("md5sum < " + T.file("p.bam")).substr(0, 32));
	std::vector<std::string> const L = lines(run("samtools view " + T.file("p.bam")));
	ASSERT_EQ(L.size(), 101u);
	// samtools moves CG back into the CIGAR column, so the line up to the mate columns must equal
	// the input.
	EXPECT_EQ(L[0].substr(0, L[0].find("\t*\t0\t0\t")), "long\t0\tchr1\t100\t30\t" + cigar);

	BamDecoder dec(T.file("p.bam"));
	ASSERT_TRUE(dec.readAlignment());
	// Our decoder has to restore the long CIGAR in the same way.
	EXPECT_EQ(dec.getAlignment().getNCigar(), 70000u);
}

// A writer destroyed without flush() leaves a file without the end-of-file block, whichever
// writer it is, and says so on standard error: a forgotten flush() must not look complete.
TEST(BamWriters, DestroyedWithoutFlushLeaveNoEndBlock)
{
	TempDir T;
	std::string const text = samText(2000);
	std::string const eof = tarvic::lz::BgzfDeflateBase::getEOFBlock();
	struct Case { char const * threads; bool flush; };
	Case const cases[] = { { "1", false }, { "3", false }, { "1", true }, { "3", true } };
	for (auto const & c : cases)
	{
		SCOPED_TRACE(std::string("outputthreads=") + c.threads + (c.flush ? " with flush" : " without flush"));
		std::string const name = T.file(std::string("w") + c.threads + (c.flush ? "f" : "n") + ".bam");
		// Capturing starts before the writer exists and ends after its scope, because the message
		// comes from the destructor.
		testing::internal::CaptureStderr();
		{
			auto W = BamBlockWriterBaseFactory::construct(BamHeader(hdr), args({ { "O", name }, { "outputthreads", c.threads } }));
			std::istringstream in(text);
			SamDecoder dec(in);
			while (dec.readAlignment())
				W->writeAlignment(dec.getAlignment());
			if (c.flush)
				W->flush();
		}
		std::string const err = testing::internal::GetCapturedStderr();
		std::string const file = readFile(name);
		// The size is tested first, since the subtraction would wrap around for a file shorter
		// than the block.
		bool const endblock = file.size() >= eof.size() && file.compare(file.size() - eof.size(), eof.size(), eof) == 0;
		EXPECT_EQ(endblock, c.flush);
		// samtools must agree: its status is zero exactly when flush() was called.
		EXPECT_EQ(status("samtools quickcheck " + name + " 2>/dev/null") == 0, c.flush);
		// The parallel writer is held to the same text, which names BamWriter.
		if (c.flush)
			EXPECT_EQ(err, "");
		else
			EXPECT_EQ(err, "[E] BamWriter destroyed without flush(): the output is incomplete (no end-of-file block)\n");
	}
}
