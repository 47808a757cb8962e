/*
 * Exercises the VCF parser on small in-memory texts: header parsing and regrouping, gzip input,
 * error messages, iteration over data lines, contig names, and the static filters that rewrite a
 * whole stream. Constructing a parser takes in the header, after which entries are peeked or read
 * one by one until a null pointer marks the end. Entries come as a pair whose second member is the
 * text that the first member's field lookups need. Filter tests compare complete output, so header
 * lines, column order and line ends count as well.
 */
#include "../ExceptionMessage.hpp"

#include <tarvic/vcf/VCFParser.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <zlib.h>

using tarvic::vcf::VCFParser;

namespace
{
	// The meta lines are deliberately out of order. "##sourceX" checks that a longer key isn't
	// taken for "##source", and the bare "##" that an empty meta line survives.
	std::string const header =
		"##INFO=<ID=DP,Number=1,Type=Integer,Description=\"Depth, total\">\n"
		"##fileformat=VCFv4.2\n"
		"##FILTER=<ID=q10,Description=\"Quality below 10\">\n"
		"##contig=<ID=1,length=100>\n"
		"##sourceX=rest line\n"
		"##INFO=<ID=AF,Number=A,Type=Float,Description=\"Allele frequency\">\n"
		"##source=tool\n"
		"##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
		"##\n"
		"#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\n";

	// Expected order: fileformat, unrecognised lines, source, contig, INFO, FORMAT, FILTER, then
	// the column line. Within a group the input order stays, so DP precedes AF and "##sourceX"
	// precedes "##".
	std::string const regrouped =
		"##fileformat=VCFv4.2\n"
		"##sourceX=rest line\n"
		"##\n"
		"##source=tool\n"
		"##contig=<ID=1,length=100>\n"
		"##INFO=<ID=DP,Number=1,Type=Integer,Description=\"Depth, total\">\n"
		"##INFO=<ID=AF,Number=A,Type=Float,Description=\"Allele frequency\">\n"
		"##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
		"##FILTER=<ID=q10,Description=\"Quality below 10\">\n"
		"#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\n";

	std::string printed(std::string const & text)
	{
		std::istringstream in(text);
		VCFParser P(in);
		std::ostringstream out;
		P.printText(out);
		return out.str();
	}

	std::string gzip(std::string const & text)
	{
		// Window bits of 31 mean the largest window, 15, plus 16 to ask zlib for a gzip wrapper
		// instead of its own.
		z_stream zs{};
		deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
		// The spare 64 bytes leave room for the gzip wrapper, which is larger than the zlib one
		// compressBound allows for. The output then fits in a single deflate call with Z_FINISH.
		std::string out(compressBound(text.size()) + 64, '\0');
		zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
		zs.avail_in = text.size();
		zs.next_out = reinterpret_cast<Bytef *>(out.data());
		zs.avail_out = out.size();
		deflate(&zs, Z_FINISH);
		// Without this cut the unused zero bytes would follow the gzip data into the parser.
		out.resize(zs.total_out);
		deflateEnd(&zs);
		return out;
	}

	std::string run(std::function<void(std::istream &, std::ostream &)> const & f, std::string const & text)
	{
		std::istringstream in(text);
		std::ostringstream out;
		f(in, out);
		return out.str();
	}

	// Keeps only lines that don't start with '#'. Empty lines are kept too, so a stray blank line
	// in a filter's output would fail the comparison.
	std::string body(std::string const & text)
	{
		std::string r;
		std::istringstream in(text);
		for (std::string line; std::getline(in, line);)
			if (line.empty() || line[0] != '#')
				r += line + "\n";
		return r;
	}
}

TEST(VCFParser, RegroupsMetaLinesInFixedOrder)
{
	EXPECT_EQ(printed(header + "1\t5\t.\tA\tC\t1\tPASS\t.\n"), regrouped);
	// Regrouping is stable: text already in the fixed order comes out unchanged.
	EXPECT_EQ(printed(regrouped), regrouped);
}

TEST(VCFParser, ReadsGzipInput)
{
	std::istringstream in(gzip(header + "1\t5\t.\tA\tC\t1\tPASS\tDP=3\n"));
	VCFParser P(in);
	std::ostringstream out;
	P.printText(out);
	EXPECT_EQ(out.str(), regrouped);
	// Printing the header must not use up data, so the first entry is still there to read. Field
	// numbers start at 0, which makes 7 the INFO column.
	auto const R = P.readEntry();
	ASSERT_NE(R.first, nullptr);
	EXPECT_EQ(R.first->getString(7, R.second), "DP=3");
}

TEST(VCFParser, HeaderErrors)
{
	struct Case { std::string text; std::string message; };
	// Once the column line has been seen, a "##" line, a second column line and an empty line are
	// each errors with their own message. A data line needs at least eight fields, so the row with
	// seven is reported as short.
	Case const cases[] = {
		{ "##INFO=ID=DP>\n", "[E] malformed INFO line\n" },
		{ "##contig=<ID=1\n", "[E] malformed contig line\n" },
		{ "##FORMAT\n", "[E] malformed FORMAT line\n" },
		{ "##FILTER=\n", "[E] malformed FILTER line\n" },
		{ "#CHROM\n##fileformat=VCFv4.2\n", "[E] malformed header line ##fileformat=VCFv4.2\n" },
		{ "#\n", "[E] malformed header line #\n" },
		{ "#CHROM\n#CHROM2\n", "[E] extraneous header line #CHROM2\n" },
		{ "#CHROM\n\n", "[E] malformed empty line \n" },
		{ "#CHROM\n1\t2\t3\t4\t5\t6\t7\t8\n#x\n", "[E] malformed line in data part: #x\n" },
		{ "#CHROM\n1\t2\t3\t4\t5\t6\t7\n", "[E] malformed short data line: 1\t2\t3\t4\t5\t6\t7\n" },
		{ "##INFO=<ID=DP,Description=\"open>\n", "[E] found end of line within string\n" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(orvanetest::thrownMessage([&]() {
			std::istringstream in(c.text);
			VCFParser P(in);
			// Some rows fail only in the data part, so entries are read to the end; the
			// constructor sits in the same lambda to catch header failures as well.
			while (P.readEntry().first) {}
		}, "none"), c.message);
	}
}

TEST(VCFParser, DataLinesPeekAndRead)
{
	std::istringstream in("#CHROM\n1\t2\t3\t4\t5\t6\t7\t8\na\t\"b\t\\\t4\t5\t6\t7\t8\t9\t\n");
	VCFParser P(in);
	auto const A = P.peekEntry();
	auto const B = P.peekEntry();
	ASSERT_NE(A.first, nullptr);
	// Peeking twice gives the same text position, and the read that follows returns that entry
	// rather than the next one.
	EXPECT_EQ(A.second, B.second);
	auto const C = P.readEntry();
	EXPECT_EQ(C.second, A.second);
	EXPECT_EQ(C.first->size(), 8u);
	auto const D = P.readEntry();
	ASSERT_NE(D.first, nullptr);
	// quotes and backslashes are data; a trailing tab adds no empty field
	ASSERT_EQ(D.first->size(), 9u);
	EXPECT_EQ(D.first->getString(1, D.second), "\"b");
	EXPECT_EQ(D.first->getString(2, D.second), "\\");
	EXPECT_EQ(P.readEntry().first, nullptr);
	// Reading past the end is repeatable and keeps giving a null entry.
	EXPECT_EQ(P.readEntry().first, nullptr);
}

TEST(VCFParser, HeaderWithoutDataLines)
{
	std::istringstream in(header);
	VCFParser P(in);
	VCFParser::tab_entry_type T;
	EXPECT_FALSE(P.readEntry(T).first);
}

TEST(VCFParser, ContigNamesAndReplacement)
{
	// The ID key appears twice in the first line, and the later value wins, so the contig is named
	// "b".
	std::istringstream in("##contig=<ID=a,length=5,ID=b>\n##contig=<ID=c>\n#CHROM\n");
	VCFParser P(in);
	EXPECT_EQ(P.getContigNames(), (std::vector<std::string>{ "b", "c" }));
	auto const NT = P.getContigNamesAndTrie();
	// The trie maps a name to its index in the name list, and gives -1 for a name not in it, such
	// as the overridden "a".
	EXPECT_EQ(NT.second->searchCompleteNoFailure(std::string("c")), 1);
	EXPECT_EQ(NT.second->searchCompleteNoFailure(std::string("a")), -1);

	P.setChromosomeVector({ tarvic::alnio::Chromosome("chr1", 10), tarvic::alnio::Chromosome("chr2", 20) });
	std::ostringstream out;
	P.printContigText(out);
	EXPECT_EQ(out.str(), "##contig=<ID=chr1,length=10>\n##contig=<ID=chr2,length=20>\n");
	EXPECT_EQ(P.getContigNames(), (std::vector<std::string>{ "chr1", "chr2" }));

	// An empty vector removes the contig lines altogether.
	P.setChromosomeVector({});
	std::ostringstream none;
	P.printContigText(none);
	EXPECT_EQ(none.str(), "");

	std::istringstream bad("##contig=<length=5>\n");
	// A contig line without an ID passes construction; the error comes only when names are
	// requested.
	VCFParser Q(bad);
	EXPECT_EQ(orvanetest::thrownMessage([&]() { Q.getContigNames(); }, "none"), "[E] VCFParser::getContigNames: contig has no id\n");
}

TEST(VCFParser, FilterSamples)
{
	std::string const text = "#CHROM\n"
		"1\t2\t.\tA\tC\t1\tPASS\t.\tGT:AD:DP\t0/1:3,4:7\t1/1\n"
		"1\t3\t.\tA\tC\t1\tPASS\t.\n"
		"1\t4\t.\tA\tC\t1\tPASS\t.\tAD\t3,4\n";
	struct Case { std::string filter; std::string want; };
	// With "GT;DP", the sample 0/1:3,4:7 loses its middle value and becomes 0/1:7, while 1/1 stays
	// short because its DP was never given. A key named twice is written once. Where no key or
	// value remains, a "." fills the column, and rows without FORMAT pass unchanged.
	Case const cases[] = {
		{ "GT;DP", "1\t2\t.\tA\tC\t1\tPASS\t.\tGT:DP\t0/1:7\t1/1\n1\t3\t.\tA\tC\t1\tPASS\t.\n1\t4\t.\tA\tC\t1\tPASS\t.\t.\t.\n" },
		{ "DP;DP", "1\t2\t.\tA\tC\t1\tPASS\t.\tDP\t7\t.\n1\t3\t.\tA\tC\t1\tPASS\t.\n1\t4\t.\tA\tC\t1\tPASS\t.\t.\t.\n" },
		{ "", "1\t2\t.\tA\tC\t1\tPASS\t.\t.\t.\t.\n1\t3\t.\tA\tC\t1\tPASS\t.\n1\t4\t.\tA\tC\t1\tPASS\t.\t.\t.\n" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.filter);
		std::string const out = run([&](std::istream & in, std::ostream & o) { VCFParser::runFilterSamples(in, o, c.filter); }, text);
		EXPECT_EQ(out, "#CHROM\n" + c.want);
	}
}

TEST(VCFParser, FilterInfo)
{
	std::string const text = "##INFO=<ID=DP,Number=1>\n##INFO=<ID=AF,Number=A,Description=\"a, b\">\n##INFO=<Number=0>\n##INFO=<ID=DB,Number=0>\n#CHROM\n"
		"1\t2\t.\tA\tC\t1\tPASS\tDP=10;AF=0.5;DB\tGT\t0/1\n"
		"1\t3\t.\tA\tC\t1\tPASS\t.\n";
	struct Case { std::string filter; std::string want; };
	// The filter acts on INFO definitions and data alike, and the definition without an ID is
	// dropped in every case. Output follows input order, not filter order: "DB;AF;DB" gives
	// AF=0.5;DB. An INFO column left with nothing becomes ".".
	Case const cases[] = {
		{ "DP", "##INFO=<ID=DP,Number=1>\n#CHROM\n1\t2\t.\tA\tC\t1\tPASS\tDP=10\tGT\t0/1\n1\t3\t.\tA\tC\t1\tPASS\t.\n" },
		{ "DB;AF;DB", "##INFO=<ID=AF,Number=A,Description=\"a, b\">\n##INFO=<ID=DB,Number=0>\n#CHROM\n1\t2\t.\tA\tC\t1\tPASS\tAF=0.5;DB\tGT\t0/1\n1\t3\t.\tA\tC\t1\tPASS\t.\n" },
		{ "", "#CHROM\n1\t2\t.\tA\tC\t1\tPASS\t.\tGT\t0/1\n1\t3\t.\tA\tC\t1\tPASS\t.\n" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.filter);
		EXPECT_EQ(run([&](std::istream & in, std::ostream & o) { VCFParser::runFilterInfo(in, o, c.filter); }, text), c.want);
	}
}

TEST(VCFParser, FilterFlagsAndPrefix)
{
	std::string const text = "##contig=<ID=1,length=100,\"x,y\">\n##contig=<length=5>\n#CHROM\n"
		"1\t2\t.\tA\tC\t1\tPASS\t.\n"
		"1\t3\t.\tA\tC\t1\tq10;PASS\t.\t\n"
		"1\t4\t.\tA\tC\t1\tq10\t.\n"
		"1\t5\t.\tA\tC\t1\t.\t.\n";
	// One matching flag is enough, so q10;PASS is kept; its trailing tab is gone from the output.
	// An empty filter matches no row, not even the one whose FILTER is ".".
	EXPECT_EQ(body(run([](std::istream & in, std::ostream & o) { VCFParser::runFilterFilterFlags(in, o, "PASS"); }, text)),
		"1\t2\t.\tA\tC\t1\tPASS\t.\n1\t3\t.\tA\tC\t1\tq10;PASS\t.\n");
	EXPECT_EQ(body(run([](std::istream & in, std::ostream & o) { VCFParser::runFilterFilterFlags(in, o, ""); }, text)), "");

	// The prefix goes on both the contig ID and the first data column, so the two still match. A
	// contig line without an ID is left alone, and the comma inside quotes doesn't split its
	// field.
	std::string const prefixed = run([](std::istream & in, std::ostream & o) { VCFParser::runPatchContigPrepend(in, o, "chr"); }, text);
	EXPECT_EQ(prefixed, "##contig=<ID=chr1,length=100,\"x,y\">\n##contig=<length=5>\n#CHROM\n"
		"chr1\t2\t.\tA\tC\t1\tPASS\t.\nchr1\t3\t.\tA\tC\t1\tq10;PASS\t.\nchr1\t4\t.\tA\tC\t1\tq10\t.\nchr1\t5\t.\tA\tC\t1\t.\t.\n");
}
