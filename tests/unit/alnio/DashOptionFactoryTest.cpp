// The alignment input and output factories built from parsed dash options: the option lists,
// the input description, one or several inputs (file, standard input, SAM, concatenated and
// merged), the choice of writer, the level rules and the refusals.
#include "ExceptionMessage.hpp"
#include "alnio/BamFileSupport.hpp"

#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamParallelWriter.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamDecoder.hpp>
#include <tarvic/alnio/SamDecoderWrapper.hpp>
#include <tarvic/alnio/SamEncoder.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

using namespace tarvic::alnio;
using namespace orvanetest;
using tarvic::util::ArgParser;
typedef ArgParser::ArgumentDefinition Def;

namespace
{
	// samText() puts this text in front of its records, and the writer tests build their BamHeader
	// from it. Both sides must stay the same, as SAM output is compared with the whole text and
	// BAM output with the text after the first hdr.size() characters.
	std::string const hdr = "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:1000000\n@SQ\tSN:chr2\tLN:5000\n";

	// n records named <prefix><i> on chr1 at positions first, first+step, ...
	std::string samText(std::string const & prefix, unsigned int const n, unsigned int const first = 1, unsigned int const step = 1)
	{
		std::ostringstream o;
		o << hdr;
		for (unsigned int i = 0; i < n; ++i)
			o << prefix << i << "\t0\tchr1\t" << (first + i * step) << "\t30\t8M\t*\t0\t0\tACGTACGT\tIIIIIIII\n";
		return o.str();
	}

	// Joins the input and output options into the one list that parse() uses, so a test can mix
	// both kinds. The help flag is the only entry that takes no value.
	std::vector<Def> allDefinitions()
	{
		std::vector<Def> const own = { Def("h", "help", false) };
		return ArgParser::mergeFormat(own,
			ArgParser::mergeFormat(BamAlignmentDecoderInfo::getArgumentDefinitions(), BamBlockWriterBaseFactory::getArgumentDefinitions()));
	}

	// Takes the words by value because it puts a program name in front, as in a real argv. The
	// pointers in argv refer to the strings in words, so words must not be changed once they are
	// collected.
	ArgParser parse(std::vector<std::string> words)
	{
		words.insert(words.begin(), "prog");
		std::vector<char const *> argv;
		for (auto const & w : words)
			argv.push_back(w.c_str());
		return ArgParser(static_cast<int>(argv.size()), argv.data(), allDefinitions());
	}

	// Returns the text of the exception that f throws, or an empty string if it throws none.
	// Comparing with an empty string therefore tests for success, and a difference from it tests
	// for some failure.
	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	// Reads the decoder to its end, so a wrapper can be passed here only once.
	std::vector<std::string> names(BamAlignmentDecoderWrapper & W)
	{
		std::vector<std::string> V;
		BamAlignmentDecoder & dec = W.getDecoder();
		while (dec.readAlignment())
			V.push_back(dec.getAlignment().getName());
		return V;
	}

	std::vector<std::string> expectedNames(std::string const & prefix, unsigned int const n)
	{
		std::vector<std::string> V;
		for (unsigned int i = 0; i < n; ++i)
			V.push_back(prefix + std::to_string(i));
		return V;
	}

	// two coordinate-sorted inputs whose positions interleave: a at 1,3,5,... and b at 2,4,6,...
	struct Fixture
	{
		// Must stay the first member: the constructor builds the paths below from it, and members
		// are initialised in the order of their declaration.
		TempDir T;
		unsigned int const n = 300;
		std::string asam, abam, bbam;
		Fixture() : asam(T.file("a.sam")), abam(T.file("a.bam")), bbam(T.file("b.bam"))
		{
			// With n = 300 and step 2, a covers the positions 1 to 599 and b the positions 2 to
			// 600, so no position occurs twice and the merged order is unambiguous.
			writeFile(asam, samText("a", n, 1, 2));
			writeFile(T.file("b.sam"), samText("b", n, 2, 2));
			// The BAM inputs come from samtools, which keeps the reading tests independent of the
			// library's own writers. The option --no-PG stops samtools from adding a program line
			// to the header.
			run("samtools view --no-PG -b -o " + abam + " " + asam);
			run("samtools view --no-PG -b -o " + bbam + " " + T.file("b.sam"));
		}
	};

	// Names the concrete class behind the base pointer. A null pointer fails all three casts and
	// gives "?", as an unknown class does.
	std::string writerKind(BamBlockWriterBase * W)
	{
		return dynamic_cast<BamParallelWriter *>(W) ? "parallel"
			: dynamic_cast<BamWriter *>(W) ? "serial" : dynamic_cast<SamEncoder *>(W) ? "sam" : "?";
	}

	// Parses the text as SAM and passes the records on one by one. The header in the text is used
	// only for parsing; the writer keeps the one it was built with, so both must list the same
	// references in the same order.
	void writeAll(BamBlockWriterBase & W, std::string const & text)
	{
		std::istringstream in(text);
		SamDecoder dec(in);
		while (dec.readAlignment())
			W.writeAlignment(dec.getAlignment());
		W.flush();
	}

	// The thread count expected for an option value of 0. hardware_concurrency() may return 0 if
	// the number is not known, hence the lower bound of 1.
	uint64_t perProcessor() { return std::max<uint64_t>(std::thread::hardware_concurrency(), 1); }
}

TEST(DashOptionFactory, OptionLists)
{
	std::vector<Def> const in = BamAlignmentDecoderInfo::getArgumentDefinitions();
	std::vector<Def> const out = BamBlockWriterBaseFactory::getArgumentDefinitions();
	std::vector<std::string> inKeys, outKeys;
	for (Def const & d : in)
	{
		EXPECT_TRUE(d.takesValue);
		inKeys.push_back(d.shortKey + "/" + d.longKey);
	}
	for (Def const & d : out)
	{
		EXPECT_TRUE(d.takesValue);
		outKeys.push_back(d.shortKey + "/" + d.longKey);
	}
	// Each entry is short key, slash, long key: "I/" has only a short form, "/range" only a long
	// one. The comparison fixes the order too.
	EXPECT_EQ(inKeys, (std::vector<std::string>{ "I/", "/inputformat", "/inputthreads", "r/reference", "/range", "/ranges", "/putrank", "/loadCramIndex" }));
	EXPECT_EQ(outKeys, (std::vector<std::string>{ "O/", "/outputformat", "/outputthreads", "r/reference", "/index", "/indexfilename", "/md5", "/md5filename", "/level" }));

	// the shared reference option is kept once, so a merged list parses every key
	std::vector<Def> const merged = ArgParser::mergeFormat(in, out);
	// One is taken off because r/reference stands in both lists.
	EXPECT_EQ(merged.size(), in.size() + out.size() - 1);
	// Covers a value joined to its key (-Ia.bam) and a value that begins with a minus (--level
	// -1), which must not be taken for another option.
	ArgParser const P = parse({ "-Ia.bam", "--inputformat", "sam", "--inputthreads", "2", "-r", "ref.fa", "--range", "chr1",
		"--ranges", "chr2", "--putrank", "1", "--loadCramIndex", "0", "-O", "o.bam", "--outputformat", "bam", "--outputthreads", "3",
		"--index", "1", "--indexfilename", "o.bai", "--md5", "1", "--md5filename", "o.md5", "--level", "-1" });
	EXPECT_EQ(P("reference", ""), "ref.fa");
	EXPECT_EQ(P("md5", ""), "1");
	EXPECT_EQ(P("md5filename", ""), "o.md5");
	EXPECT_EQ(P("level", ""), "-1");
	// Nothing is left over as a plain argument, so each value was matched to its key.
	EXPECT_EQ(P.size(), 0u);
}

TEST(DashOptionFactory, InputDescription)
{
	std::ostringstream copy;
	// Without options the defaults show through: format bam, one thread, no reference and no
	// range. The rank flag, the copy stream and the index flag come from the arguments of the
	// call.
	BamAlignmentDecoderInfo const D = BamAlignmentDecoderInfo::constructInfo(parse({}), "x.bam", true, &copy, true);
	EXPECT_EQ(D.inputfilename, "x.bam");
	EXPECT_EQ(D.inputformat, "bam");
	EXPECT_EQ(D.inputthreads, 1u);
	EXPECT_EQ(D.reference, "");
	EXPECT_EQ(D.range, "");
	EXPECT_TRUE(D.putrank);
	EXPECT_EQ(D.copystream, &copy);
	EXPECT_TRUE(D.loadCramIndex);

	struct Case { std::vector<std::string> words; char const * format; uint64_t threads; char const * reference; char const * range; } const cases[] = {
		{ { "--inputformat", "sam", "--inputthreads", "4", "-r", "g.fa" }, "sam", 4, "g.fa", "" },
		{ { "--range", "chr1", "--ranges", "chr2:1-5" }, "bam", 1, "", "chr2:1-5" },
		// an empty ranges falls back to range
		{ { "--range", "chr1", "--ranges", "" }, "bam", 1, "", "chr1" },
		// values given twice count as absent
		{ { "--inputformat", "sam", "--inputformat", "bam", "--range", "a", "--range", "b", "--reference", "x", "-ry" }, "bam", 1, "", "" },
		{ { "--inputthreads", "0" }, "bam", perProcessor(), "", "" },
		// the range reader is serial: 0 reaches it as 1 does
		{ { "--inputthreads", "0", "--range", "chr1" }, "bam", 1, "", "chr1" },
		{ { "--inputthreads", "0", "--ranges", "chr2" }, "bam", 1, "", "chr2" },
	};
	for (auto const & c : cases)
	{
		// Only the file name is passed here, so putrank and copystream show the defaults of the
		// parameters: false and null.
		BamAlignmentDecoderInfo const I = BamAlignmentDecoderInfo::constructInfo(parse(c.words), "-");
		EXPECT_EQ(I.inputformat, c.format);
		EXPECT_EQ(I.inputthreads, c.threads);
		EXPECT_EQ(I.reference, c.reference);
		EXPECT_EQ(I.range, c.range);
		EXPECT_FALSE(I.putrank);
		EXPECT_EQ(I.copystream, nullptr);
	}

	// A minus sign must not wrap round to a huge unsigned count, and 3x must not be read as 3.
	for (char const * bad : { "-1", "two", "3x" })
		EXPECT_EQ(errorOf([&] { BamAlignmentDecoderInfo::constructInfo(parse({ "--inputthreads", bad }), "-"); }),
			std::string("ArgParser::getParsedRestArg: cannot parse ") + bad + " as type unsigned long\n");
}

TEST(DashOptionFactory, SingleInput)
{
	Fixture F;
	std::vector<std::string> const a = expectedNames("a", F.n);

	// from a file, serial and on threads
	for (char const * threads : { "1", "3" })
	{
		// An empty stream stands in for standard input. If the factory read it instead of the
		// file, no names would come out.
		std::istringstream none;
		auto W = BamMultiAlignmentDecoderFactory::construct(parse({ "-I", F.abam, "--inputthreads", threads }), false, nullptr, none);
		EXPECT_EQ(W->getDecoder().getHeader().getNumRef(), 2u);
		EXPECT_EQ(names(*W), a) << threads;
	}

	// standard input without -I and with -I -, with a copy of the input bytes
	for (auto const & words : { std::vector<std::string>{}, std::vector<std::string>{ "-I", "-" } })
	{
		std::ifstream in(F.abam, std::ios::binary);
		std::ostringstream copy;
		auto W = BamMultiAlignmentDecoderFactory::construct(parse(words), false, &copy, in);
		// This has to come before the comparison of the copy: the input is read, and so copied,
		// only as the records are fetched.
		EXPECT_EQ(names(*W), a);
		EXPECT_EQ(copy.str(), readFile(F.abam));
	}

	// SAM text from a file and from standard input
	{
		std::istringstream none;
		auto W = BamMultiAlignmentDecoderFactory::construct(parse({ "-I", F.asam, "--inputformat", "sam" }), true, nullptr, none);
		EXPECT_NE(dynamic_cast<SamDecoderWrapper *>(W.get()), nullptr);
		EXPECT_EQ(names(*W), a);
		std::istringstream in(samText("s", 3));
		auto S = BamMultiAlignmentDecoderFactory::construct(parse({ "--inputformat", "sam" }), false, nullptr, in);
		EXPECT_EQ(names(*S), expectedNames("s", 3));
	}

	// errors of the options and of opening the input reach the caller
	std::istringstream none;
	EXPECT_NE(errorOf([&] { BamMultiAlignmentDecoderFactory::construct(parse({ "-I", F.T.file("missing.bam") }), false, nullptr, none); }), "");
	// The file itself is a good BAM file, so the error can come only from the format option.
	EXPECT_EQ(errorOf([&] { BamMultiAlignmentDecoderFactory::construct(parse({ "-I", F.abam, "--inputformat", "cram" }), false, nullptr, none); }),
		"Invalid input format cram\n");
}

TEST(DashOptionFactory, SeveralInputs)
{
	Fixture F;
	std::istringstream none;
	std::vector<std::string> const a = expectedNames("a", F.n), b = expectedNames("b", F.n);

	// concatenated in the order given
	std::vector<std::string> cat = b;
	cat.insert(cat.end(), a.begin(), a.end());
	for (bool const streaming : { false, true })
	{
		// The fifth argument asks for concatenation and the sixth for streaming, which must not
		// change the result. File b is given first, so its records lead although their positions
		// are not lower.
		auto W = BamMultiAlignmentDecoderFactory::construct(parse({ "-I", F.bbam, "-I", F.abam }), false, nullptr, none, true, streaming);
		EXPECT_EQ(names(*W), cat) << streaming;
	}

	// merged by coordinate: the positions interleave a0 b0 a1 b1 ...
	std::vector<std::string> merged;
	for (unsigned int i = 0; i < F.n; ++i)
	{
		merged.push_back(a[i]);
		merged.push_back(b[i]);
	}
	{
		// Without the fifth argument the inputs are merged. Again b is given first, yet a0 at
		// position 1 must come before b0 at position 2.
		auto W = BamMultiAlignmentDecoderFactory::construct(parse({ "-I", F.bbam, "-I" + F.abam, "--inputthreads", "2" }), true, nullptr, none);
		BamAlignmentDecoder & dec = W->getDecoder();
		std::vector<std::string> got;
		while (dec.readAlignment())
		{
			// Ranks number the merged output from 0 to 599. Ranks counted per input would repeat
			// and fail here.
			EXPECT_EQ(dec.getAlignment().getRank(), static_cast<int64_t>(got.size()));
			got.push_back(dec.getAlignment().getName());
		}
		EXPECT_EQ(got, merged);
	}

	// one input that cannot be opened fails the whole reader
	EXPECT_NE(errorOf([&] { BamMultiAlignmentDecoderFactory::construct(parse({ "-I", F.abam, "-I", F.T.file("missing.bam") }), false, nullptr, none, true); }), "");
}

TEST(DashOptionFactory, ChoiceOfWriter)
{
	TempDir T;
	BamHeader const H(hdr);
	std::string const out = T.file("o.out");
	std::string const text = samText("w", 20);
	// One thread gives the serial writer and more give the parallel one, whatever the level. With
	// 0 threads the choice depends on the machine, so the expected kind is computed from
	// perProcessor().
	struct Case { std::vector<std::string> words; std::string kind; } const cases[] = {
		{ { "-O", out }, "serial" },
		{ { "-O", out, "--outputthreads", "1", "--level", "9" }, "serial" },
		{ { "-O", out, "--outputthreads", "4", "--level", "0" }, "parallel" },
		{ { "-O", out, "--outputthreads", "0" }, perProcessor() > 1 ? "parallel" : "serial" },
		{ { "-O", out, "--level", "-1" }, "serial" },
		// the low 32 bits count: 2^32-1 is -1
		{ { "-O", out, "--level", "4294967295" }, "serial" },
		// the level is not read for SAM output
		{ { "-O", out, "--outputformat", "sam", "--level", "3" }, "sam" },
		{ { "-O", out, "--outputformat", "sam", "--level", "abc" }, "sam" },
		{ { "-O", out, "--outputformat", "tarvicsam", "--outputthreads", "8" }, "sam" },
	};
	for (auto const & c : cases)
	{
		// Removes the file of the previous case, so that a writer which creates nothing cannot
		// pass on old content.
		std::filesystem::remove(out);
		auto W = BamBlockWriterBaseFactory::construct(H, parse(c.words));
		EXPECT_EQ(writerKind(W.get()), c.kind) << c.words.back();
		writeAll(*W, text);
		// Destroys the writer before the file is read back, so that the checks below see the
		// finished output.
		W.reset();
		if (c.kind == "sam")
			EXPECT_EQ(readFile(out), text);
		else
		{
			// quickcheck looks for the end-of-file block of a BAM file, so it notices output that
			// was not closed properly. samtools view prints the records without the header, hence
			// the cut at hdr.size().
			EXPECT_EQ(status("samtools quickcheck " + out), 0);
			EXPECT_EQ(run("samtools view " + out), text.substr(hdr.size()));
		}
	}

	// BAM output with a callback list
	{
		// Declared before the writer, as the writer is handed a pointer to it through the list and
		// must be gone first.
		tarvic::lz::BgzfDeflateOutputCallbackMD5 md5;
		std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs = { &md5 };
		auto W = BamBlockWriterBaseFactory::construct(H, parse({ "-O", out, "--outputthreads", "2" }), &cbs);
		writeAll(*W, text);
		W.reset();
		EXPECT_EQ(status("samtools quickcheck " + out), 0);
	}
}

TEST(DashOptionFactory, WriterToStandardOutput)
{
	BamHeader const H(hdr);
	std::string const text = samText("s", 3);
	// no -O, -O -, and -O given twice all write to standard output
	for (auto const & words : { std::vector<std::string>{}, std::vector<std::string>{ "-O", "-" },
		std::vector<std::string>{ "-O", "x.sam", "-O", "y.sam" } })
	{
		std::vector<std::string> w = words;
		w.push_back("--outputformat");
		w.push_back("sam");
		std::ostringstream capture;
		// Diverts std::cout into a string. Up to the line that puts the old buffer back, nothing
		// may leave the function, or std::cout would keep pointing at a destroyed stream.
		std::streambuf * const old = std::cout.rdbuf(capture.rdbuf());
		std::string err;
		{
			// The inner scope destroys the writer while the diversion is still in place, so
			// anything it writes at the end is captured too.
			std::unique_ptr<BamBlockWriterBase> W;
			err = errorOf([&] { W = BamBlockWriterBaseFactory::construct(H, parse(w)); writeAll(*W, text); });
		}
		// Restored before the checks, so that their failure messages reach the real output.
		std::cout.rdbuf(old);
		EXPECT_EQ(err, "");
		EXPECT_EQ(capture.str(), text);
	}
	// Two -O options cancel each other, so neither name may turn up as a file in the working
	// directory.
	EXPECT_FALSE(std::filesystem::exists("x.sam"));
	EXPECT_FALSE(std::filesystem::exists("y.sam"));
}

TEST(DashOptionFactory, WriterRefusals)
{
	TempDir T;
	BamHeader const H(hdr);
	std::string const out = T.file("never.bam");
	tarvic::lz::BgzfDeflateOutputCallbackMD5 md5;
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs = { &md5 };
	// Levels are cut to their low 32 bits before the range check: 4294967286 is 2^32 - 10 and is
	// reported as -10. Callbacks are passed in the first case only, where the sam format alone
	// would be accepted.
	struct Case { std::vector<std::string> words; bool callbacks; std::string message; } const cases[] = {
		{ { "--outputformat", "sam" }, true, "tarvic::alnio::BamBlockWriterBaseFactory: output callbacks are not supported for output formats other than bam\n" },
		{ { "--outputformat", "cram" }, false, "BamBlockWriterBaseFactory::construct(): unknown/unsupported output format cram\n" },
		{ { "--level", "10" }, false, "Unknown compression level 10 please use a value in the range [-1,9]\n" },
		{ { "--level", "-2" }, false, "Unknown compression level -2 please use a value in the range [-1,9]\n" },
		{ { "--level", "4294967286" }, false, "Unknown compression level -10 please use a value in the range [-1,9]\n" },
		{ { "--level", "fast" }, false, "ArgParser::getParsedRestArg: cannot parse fast as type long\n" },
		{ { "--outputthreads", "-1" }, false, "ArgParser::getParsedRestArg: cannot parse -1 as type unsigned long\n" },
		{ { "--outputthreads", "many" }, false, "ArgParser::getParsedRestArg: cannot parse many as type unsigned long\n" },
	};
	for (auto const & c : cases)
	{
		std::vector<std::string> w = c.words;
		w.push_back("-O");
		w.push_back(out);
		EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::construct(H, parse(w), c.callbacks ? &cbs : nullptr); }), c.message);
		// A refusal must come before the output is opened, so that a wrong option does not leave
		// an empty file or overwrite an existing one.
		EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
	}
	// an empty callback list is no list; an output that cannot be opened is an error
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> none;
	// The same sam format is refused above when the list holds a callback, so here the empty list
	// makes the difference.
	EXPECT_EQ(errorOf([&] { BamBlockWriterBaseFactory::construct(H, parse({ "-O", out, "--outputformat", "sam" }), &none); }), "");
	EXPECT_NE(errorOf([&] { BamBlockWriterBaseFactory::construct(H, parse({ "-O", T.file("no/such/dir.bam") })); }), "");
}

TEST(DashOptionFactory, MD5AndIndexFileNames)
{
	struct Case { std::vector<std::string> words; std::string md5; std::string index; };
	// The checksum name adds .md5 to the full output name, while the index name replaces a final
	// .bam or .sam: x.cram.bam gives x.cram.bai. Without an ending, .bai is added. An -O that is
	// absent, empty or doubled gives no names, and a doubled explicit name falls back to the
	// derived one.
	std::vector<Case> const cases = {
		{ {}, "", "" },
		{ { "-O", "out.bam" }, "out.bam.md5", "out.bai" },
		{ { "-Oout.sam" }, "out.sam.md5", "out.bai" },
		{ { "-O", "x.cram.bam" }, "x.cram.bam.md5", "x.cram.bai" },
		{ { "-O", "plain" }, "plain.md5", "plain.bai" },
		{ { "-O", "" }, "", "" },
		{ { "-O", "a.bam", "-O", "b.bam" }, "", "" },
		{ { "-O", "out.bam", "--md5filename", "sum", "--indexfilename", "idx" }, "sum", "idx" },
		{ { "-O", "out.bam", "--md5filename", "a", "--md5filename", "b" }, "out.bam.md5", "out.bai" },
	};
	for (auto const & c : cases)
	{
		std::string words;
		for (auto const & w : c.words)
			words += " " + w;
		SCOPED_TRACE(words);
		ArgParser const P = parse(c.words);
		EXPECT_EQ(BamBlockWriterBaseFactory::getMD5FileName(P), c.md5);
		EXPECT_EQ(BamBlockWriterBaseFactory::getIndexFileName(P), c.index);
	}

	// key=value form
	struct KVCase { std::vector<std::pair<std::string, std::string>> kv; std::string md5; };
	// The same rules for the checksum name as above. The last case shows that an explicit name
	// needs no output name.
	std::vector<KVCase> const kvcases = {
		{ {}, "" },
		{ { {"O", "out.bam"} }, "out.bam.md5" },
		{ { {"O", ""} }, "" },
		{ { {"O", "out.bam"}, {"md5filename", "sum.md5"} }, "sum.md5" },
		{ { {"md5filename", "sum.md5"} }, "sum.md5" },
	};
	for (auto const & c : kvcases)
	{
		tarvic::util::ArgInfo A;
		for (auto const & p : c.kv)
			A.insertKey(p.first, p.second);
		EXPECT_EQ(BamBlockWriterBaseFactory::getMD5FileName(A), c.md5) << c.kv.size();
	}
}

TEST(DashOptionFactory, HeaderOfTheInput)
{
	Fixture F;
	std::shared_ptr<BamHeader> const H = BamMultiAlignmentDecoderFactory::constructHeader(parse({ "-I", F.abam }));
	EXPECT_EQ(H->getNumRef(), 2u);
	// Reference ids count from 0, so id 1 is the second @SQ line.
	EXPECT_STREQ(H->getRefIDName(1), "chr2");
	// both inputs merged: the header of the merge
	std::shared_ptr<BamHeader> const M = BamMultiAlignmentDecoderFactory::constructHeader(parse({ "-I", F.abam, "-I", F.bbam }));
	// Both inputs list the same two references, which the merge must unite into two and not append
	// to four.
	EXPECT_EQ(M->getNumRef(), 2u);
	EXPECT_NE(errorOf([&] { BamMultiAlignmentDecoderFactory::constructHeader(parse({ "-I", F.T.file("missing.bam") })); }), "");
}
