/*
 * Writes small annotation texts to a scratch directory, lets GTFData read them and compares the
 * resulting model, or the message of the exception, with values worked out by hand. Accepted input
 * is checked through the arrays of genes, transcripts, exons, CDS parts and tags. These refer to
 * each other by index ranges and to their names by offsets into one shared character pool. Refused
 * input is checked by its full message, which also pins down the order in which the parser makes
 * its checks. The static helpers for quotes, the pool, strands and numbers are tested directly at
 * the end, without a file.
 */
#include <tarvic/gtf/GTFData.hpp>

#include "GtfTestSupport.hpp"
#include "../ExceptionMessage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvic::gtf::GTFData;
using gtftest::line;

namespace
{
	// GoogleTest builds a new fixture object for each test, so the scratch directory and its files
	// are not shared between tests.
	struct ParseFixture : public ::testing::Test
	{
		orvanetest::ScratchDirectory dir{"orvane_gtf"};

		// The file stays in the directory after the call, and the gzip test relies on that when it
		// compresses a.gtf. Calls that leave out the name write to the same path, so only the text
		// of the latest call is on disk. The 0 keeps the constructor quiet; VerboseCounts passes
		// 1.
		GTFData::unique_ptr_type parse(std::string const & text, std::string const & name = "a.gtf")
		{
			gtftest::writeFile(dir(name), text);
			return GTFData::unique_ptr_type(new GTFData(dir(name), 0));
		}

		std::string error(std::string const & text)
		{
			// The parsed model is dropped at once, as only the exception matters. Input that is
			// accepted yields "no error", which equals none of the expected messages, so a missing
			// exception fails the comparison.
			return orvanetest::thrownMessage([&]() { parse(text); }, "no error");
		}
	};

	// Only the first Aid_o characters count as content. The string is built from a range because
	// the pool has zero bytes inside, at which a construction from a plain pointer would stop.
	std::string pool(GTFData const & G) { return std::string(G.Aid.begin(), G.Aid.begin() + G.Aid_o); }
	// Reads up to the next zero byte, so the offset must be the start of a stored text; an offset
	// into the middle would give only its tail.
	std::string text(GTFData const & G, uint64_t const offset) { return G.Aid.begin() + offset; }

	// These three lines form the smallest valid chain: the transcript repeats the ids of the gene,
	// and the exon those of both. The error cases put them in front of a bad line to bring the
	// parser to the wanted state.
	std::string const geneLine = line("chr1", "gene", "10", "90", "+", ".", "gene_id \"G\"; gene_name \"N\";");
	std::string const transcriptLine = line("chr1", "transcript", "10", "90", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"N\";");
	std::string const exonLine = line("chr1", "exon", "10", "20", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_number \"1\"; exon_id \"E\";");
	// Same attributes as in exonLine, kept apart for cases that vary only the other columns or the
	// feature.
	std::string const exonAttributes = "gene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_number \"1\"; exon_id \"E\";";
}

TEST_F(ParseFixture, ModelOfAGencodeStyleFile)
{
	auto const G = parse(gtftest::gencodeStyle());

	// The texts stand in the order they are stored: id, chromosome and name for a gene, then the
	// id and tags of each transcript and the id of each exon. CDS lines add nothing, and a gene
	// name repeated on later lines is not stored again. The last \0 belongs to the pool;
	// subtracting 1 removes only the terminator that the language adds to the literal.
	char const expectedPool[] = "G1\0chr10\0A1\0T1\0basic\0CCDS\0E1\0E2\0T2\0E3\0G2\0chr2\0B2\0T3\0E4\0G3\0chr1\0C3\0";
	EXPECT_EQ(pool(*G), std::string(expectedPool, sizeof(expectedPool) - 1));
	// The counts are asserted, not just expected, because the loops below index the arrays up to
	// them.
	ASSERT_EQ(G->next_gene_id, 3u);
	ASSERT_EQ(G->next_transcript_id, 3u);
	ASSERT_EQ(G->next_exon_id, 4u);
	ASSERT_EQ(G->next_cds_id, 2u);
	ASSERT_EQ(G->next_tag_id, 2u);

	// genes stay in file order; the chromosome ids index the sorted names
	EXPECT_EQ(G->Vchr, (std::vector<std::string>{"chr1", "chr10", "chr2"}));
	// Here ts and te bound the transcripts of a gene as a half-open index range. G1 has [0,2), G2
	// has [2,3), and G3, which has none, gets the empty range [3,3). The ids come from sorting as
	// text, where chr10 stands between chr1 and chr2, so G1 has chr_id 1 although it comes first
	// in the file.
	struct GeneCase { std::string id, name, chr; uint64_t chr_id, ts, te, start, end, strand; };
	std::vector<GeneCase> const genes = {
		{"G1", "A1", "chr10", 1, 0, 2, 100, 900, 1}, {"G2", "B2", "chr2", 2, 2, 3, 50, 60, 0}, {"G3", "C3", "chr1", 0, 3, 3, 5, 9, 1}};
	for (uint64_t i = 0; i < genes.size(); ++i)
	{
		SCOPED_TRACE(i);
		tarvic::gtf::Gene const & g = G->Agene[i];
		EXPECT_EQ(text(*G, g.gene_id_offset), genes[i].id);
		EXPECT_EQ(text(*G, g.gene_name_offset), genes[i].name);
		EXPECT_EQ(text(*G, g.chr_name_offset), genes[i].chr);
		EXPECT_EQ(G->Vchr[g.chr_id], genes[i].chr);
		// The offsets are taken from the parsed gene itself, since the lines above already checked
		// the texts they lead to. That leaves the comparison to test the ranges, coordinates,
		// index and strand. The constructor takes no chromosome id, so it is set separately.
		tarvic::gtf::Gene expected(g.chr_name_offset, g.gene_id_offset, g.gene_name_offset, genes[i].ts, genes[i].te,
			genes[i].start, genes[i].end, i, genes[i].strand);
		expected.chr_id = genes[i].chr_id;
		EXPECT_TRUE(g == expected);
	}

	// The offsets follow from the pool above: the texts before "G3" take 55 bytes with their
	// zeros, "chr1" follows at 58 and "C3" at 63. The rest is the transcript range 3,3, the
	// coordinates 5 and 9, the index 2 and the strand 1 for "+".
	EXPECT_EQ(G->Agene[2].toString(), "Gene(58,0,55,63,3,3,5,9,2,1)");

	struct TranscriptCase { std::string id; uint64_t es, ee, gene, tagss, tagse; int64_t tsl; };
	// The last value is the support level, and -1 stands for none: T2 says "NA" and T3 lacks the
	// attribute. Both have the empty tag range [2,2), which begins where the two tags of T1 end.
	std::vector<TranscriptCase> const transcripts = {{"T1", 0, 2, 0, 0, 2, 1}, {"T2", 2, 3, 0, 2, 2, -1}, {"T3", 3, 4, 1, 2, 2, -1}};
	for (uint64_t i = 0; i < transcripts.size(); ++i)
	{
		SCOPED_TRACE(i);
		tarvic::gtf::Transcript const & t = G->Atranscript[i];
		EXPECT_EQ(text(*G, t.transcript_id_offset), transcripts[i].id);
		EXPECT_EQ(t.id, i);
		EXPECT_EQ(t.exons_start, transcripts[i].es);
		EXPECT_EQ(t.exons_end, transcripts[i].ee);
		EXPECT_EQ(t.gene_index, transcripts[i].gene);
		EXPECT_EQ(t.tags_start, transcripts[i].tagss);
		EXPECT_EQ(t.tags_end, transcripts[i].tagse);
		EXPECT_EQ(t.transcript_support_level, transcripts[i].tsl);
	}
	EXPECT_EQ(text(*G, G->Atag[0].tag_offset), "basic");
	EXPECT_EQ(text(*G, G->Atag[1].tag_offset), "CCDS");

	struct ExonCase { std::string id; uint64_t start, end, strand, transcript, cs, ce; };
	// The last two values are the half-open range of CDS parts. E1 and E2 own one each, while E3
	// and E4 get the empty range [2,2). The transcript index counts through the whole file, so E4
	// has 2 although its transcript is the first of its gene.
	std::vector<ExonCase> const exons = {
		{"E1", 100, 200, 1, 0, 0, 1}, {"E2", 300, 900, 1, 0, 1, 2}, {"E3", 100, 200, 1, 1, 2, 2}, {"E4", 50, 60, 0, 2, 2, 2}};
	for (uint64_t i = 0; i < exons.size(); ++i)
	{
		SCOPED_TRACE(i);
		tarvic::gtf::Exon const & e = G->Aexon[i];
		EXPECT_TRUE(e == tarvic::gtf::Exon(i, e.exon_id_offset, exons[i].start, exons[i].end, exons[i].strand,
			exons[i].transcript, exons[i].cs, exons[i].ce));
		EXPECT_EQ(text(*G, e.exon_id_offset), exons[i].id);
		// The file counts from 1 and includes the end, while getFrom and getTo give a zero-based
		// half-open range. E1 with 100 to 200 becomes [99,200), and getInterval, which includes
		// its end, gives 99 to 199.
		EXPECT_EQ(e.getFrom(), exons[i].start - 1);
		EXPECT_EQ(e.getTo(), exons[i].end);
		EXPECT_EQ(e.getInterval(), tarvic::math::IntegerInterval<int64_t>(exons[i].start - 1, exons[i].end - 1));
	}
	// After the index, coordinates and strand come the frame and the index of the exon. The second
	// part has frame 2 and belongs to exon 1, so swapping the two would show here.
	EXPECT_EQ(G->ACDS[0].toString(), "CDS(0,150,200,1,0,0)");
	EXPECT_EQ(G->ACDS[1].toString(), "CDS(1,300,400,1,2,1)");
}

TEST_F(ParseFixture, PlainGzipBgzipAndMultiMemberGiveOneModel)
{
	// The archives are made by the command line tools, so the test is skipped where either is
	// absent.
	if (gtftest::run("command -v gzip >/dev/null && command -v bgzip >/dev/null") != 0)
		GTEST_SKIP() << "gzip or bgzip not installed";
	auto const plain = parse(gtftest::gencodeStyle());
	std::string const d = "cd '" + dir.path + "' && ";
	ASSERT_EQ(gtftest::run(d + "gzip -c a.gtf > a.gtf.gz && bgzip -c a.gtf > a.gtf.bgz"
		" && head -n 7 a.gtf | gzip -c > two.gtf.gz && tail -n +8 a.gtf | gzip -1 -c >> two.gtf.gz"), 0);
	for (char const * name : {"a.gtf.gz", "a.gtf.bgz", "two.gtf.gz"})
	{
		SCOPED_TRACE(name);
		GTFData const G(dir(name), 0);
		EXPECT_TRUE(G == *plain);
	}

	// a damaged member is the gzip reader's error, not a shorter annotation
	std::string gz = gtftest::readFile(dir("a.gtf.gz"));
	// A gzip member ends with 8 bytes, the CRC-32 followed by the length. This flips one bit in
	// the first byte of the stored CRC and leaves the compressed data intact, so only the checksum
	// comparison can fail.
	gz[gz.size() - 8] ^= 1;
	gtftest::writeFile(dir("bad.gtf.gz"), gz);
	EXPECT_EQ(orvanetest::thrownMessage([&]() { GTFData G(dir("bad.gtf.gz"), 0); }, "no error"),
		"[E] gzip member is broken: CRC-32 of the data does not match the trailer\n");
	// Cutting 20 bytes takes away the whole trailer, including the flipped bit, and the end of the
	// compressed data. Only the presence of an error is checked, not its wording.
	gtftest::writeFile(dir("cut.gtf.gz"), gz.substr(0, gz.size() - 20));
	EXPECT_NE(orvanetest::thrownMessage([&]() { GTFData G(dir("cut.gtf.gz"), 0); }, "no error"), "no error");
}

TEST_F(ParseFixture, BadLinesGiveTheirMessages)
{
	std::string const head = geneLine + transcriptLine + exonLine;
	std::string const presence = "[E] havegeneid=1\n[E] havegenename=1\n[E] havetranscriptid=1\n";
	auto const cds = [](std::string const & attributes, std::string const & frame = "0") { return line("chr1", "CDS", "10", "20", "+", frame, attributes); };

	// The prefix must parse without error, otherwise the message would come from it and not from
	// the bad line.
	struct Case { char const * name; std::string prefix; std::string bad; std::string message; };
	std::string const noName = line("chr1", "gene", "10", "90", "+", ".", "gene_id \"G\";");
	std::string const twoBlanks = line("chr1", "gene", "10", "90", "+", ".", "gene_id \"G\";  gene_name \"N\";");
	std::string const tNoName = line("chr1", "transcript", "10", "90", "+", ".", "gene_id \"G\"; transcript_id \"T\";");
	// Both the chromosome and the start are wrong here, so the message tells which of them is
	// checked first.
	std::string const tOtherChr = line("chr2", "transcript", "x", "90", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"N\";");
	std::string const eNoId = line("chr1", "exon", "10", "20", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_number \"1\";");
	std::string const cNoNumber = cds("gene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_id \"E\";");
	// Messages quote the offending line without its line end.
	auto const strip = [](std::string const & l) { return l.substr(0, l.size() - 1); };

	// Several bad lines are incomplete on purpose. An exon with nothing but a foreign gene_id is
	// reported as a mismatch, so ids are compared before missing attributes are looked for, and an
	// absent id is no mismatch. Exon numbers must run 1, 2, 3 within a transcript: 2 as the first
	// is refused, and so is 1 after head. The refused start 18446744073709551616 is 2^64, one more
	// than fits. Field indexes count from 0, so operator[8] asks for the ninth column, the
	// attributes.
	std::vector<Case> const cases = {
		{"gene without gene_name", "", noName, "[E] broken gene line: " + strip(noName) + "\n[E] tag field: gene_id \"G\";\n[E] havegeneid=1\n[E] havegenename=0\n"},
		{"two blanks hide an attribute", "", twoBlanks, "[E] broken gene line: " + strip(twoBlanks) + "\n[E] tag field: gene_id \"G\";  gene_name \"N\";\n[E] havegeneid=1\n[E] havegenename=0\n"},
		{"transcript before any gene", "", transcriptLine, "[E] transcript line not matching gene meta data " + strip(transcriptLine) + "\n"},
		{"transcript of another gene id", geneLine, line("chr1", "transcript", "1", "2", "+", ".", "gene_id \"H\"; transcript_id \"T\"; gene_name \"N\";"),
			"[E] transcript not matching gene meta data id chr1\tTEST\ttranscript\t1\t2\t.\t+\t.\tgene_id \"H\"; transcript_id \"T\"; gene_name \"N\";\n"},
		{"transcript of another gene name", geneLine, line("chr1", "transcript", "1", "2", "+", ".", "gene_id \"G\"; gene_name \"M\";"),
			"[E] transcript not matching gene meta data name chr1\tTEST\ttranscript\t1\t2\t.\t+\t.\tgene_id \"G\"; gene_name \"M\";\n"},
		{"transcript without gene_name", geneLine, tNoName, "[E] broken transcript line: " + strip(tNoName) + "\n"},
		{"chromosome checked before the numbers", geneLine, tOtherChr, "[E] broken transcript line (refseq mismatch with gene): " + strip(tOtherChr) + "\n"},
		{"exon before any transcript (no gene and transcript lines)", "", exonLine, "[E] exon line not matching transcript meta data " + strip(exonLine) + "\n"},
		{"exon of another gene", geneLine + transcriptLine, line("chr1", "exon", "1", "2", "+", ".", "gene_id \"H\";"),
			"[E] exon not matching transcript meta data id chr1\tTEST\texon\t1\t2\t.\t+\t.\tgene_id \"H\";\n"},
		{"exon of another transcript", geneLine + transcriptLine, line("chr1", "exon", "1", "2", "+", ".", "transcript_id \"U\";"),
			"[E] exon not matching transcript meta data name chr1\tTEST\texon\t1\t2\t.\t+\t.\ttranscript_id \"U\";\n"},
		{"exon without exon_id", geneLine + transcriptLine, eNoId, "[E] broken exon line: " + strip(eNoId) + "\n" + presence + "[E] haveexonid=0\n[E] haveexonnumber=1\n"},
		{"exon number not a number", geneLine + transcriptLine, line("chr1", "exon", "1", "2", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_number \"1a\"; exon_id \"E\";"),
			"[E] broken exon line (unparsable exon_number): chr1\tTEST\texon\t1\t2\t.\t+\t.\tgene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_number \"1a\"; exon_id \"E\";\n"},
		{"exon numbered 2 first", geneLine + transcriptLine, line("chr1", "exon", "1", "2", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_number 2; exon_id \"E\";"),
			"[E] broken exon line (exon number out of sequence) chr1\tTEST\texon\t1\t2\t.\t+\t.\tgene_id \"G\"; transcript_id \"T\"; gene_name \"N\"; exon_number 2; exon_id \"E\";\n"},
		{"exon number repeated", head, line("chr1", "exon", "1", "2", "+", ".", exonAttributes),
			"[E] broken exon line (exon number out of sequence) chr1\tTEST\texon\t1\t2\t.\t+\t.\t" + exonAttributes + "\n"},
		{"exon on another chromosome", geneLine + transcriptLine, line("chr2", "exon", "1", "2", "+", ".", exonAttributes),
			"[E] broken exon line (refseq mismatch with transcript): chr2\tTEST\texon\t1\t2\t.\t+\t.\t" + exonAttributes + "\n"},
		{"CDS before any exon", geneLine + transcriptLine, cds(exonAttributes), "[E] CDS line not matching exon meta data chr1\tTEST\tCDS\t10\t20\t.\t+\t0\t" + exonAttributes + "\n"},
		{"CDS of another gene", head, cds("gene_id \"H\";"), "[E] CDS not matching exon meta data id chr1\tTEST\tCDS\t10\t20\t.\t+\t0\tgene_id \"H\";\n"},
		{"CDS of another exon", head, cds("gene_id \"G\"; exon_id \"F\";"), "[E] CDS not matching exon meta data name chr1\tTEST\tCDS\t10\t20\t.\t+\t0\tgene_id \"G\"; exon_id \"F\";\n"},
		{"CDS exon number compared as text", head, cds("exon_number \"01\";"), "[E] CDS not matching exon meta data name chr1\tTEST\tCDS\t10\t20\t.\t+\t0\texon_number \"01\";\n"},
		{"CDS without exon_number", head, cNoNumber, "[E] broken CDS line: " + strip(cNoNumber) + "\n" + presence + "[E] haveexonid=1\n[E] haveexonnumber=0\n"},
		{"CDS frame dot", head, cds(exonAttributes, "."), "[E] unable to parse number .\n"},
		{"strand dot", "", line("chr1", "gene", "1", "2", ".", ".", "gene_id \"G\"; gene_name \"N\";"), "[E] unable to parse strand .\n"},
		{"negative start", "", line("chr1", "gene", "-5", "2", "+", ".", "gene_id \"G\"; gene_name \"N\";"), "[E] unable to parse number -5\n"},
		{"empty end", "", line("chr1", "gene", "1", "", "+", ".", "gene_id \"G\"; gene_name \"N\";"), "[E] unable to parse number \n"},
		{"start beyond 64 bits", "", line("chr1", "gene", "18446744073709551616", "2", "+", ".", "gene_id \"G\"; gene_name \"N\";"), "[E] unable to parse number 18446744073709551616\n"},
		{"eight fields", "", "chr1\tTEST\tgene\t1\t2\t.\t+\t.\n", "[E] TabEntry<>::operator[8]: argument is out of range [0,8)\n"},
		{"open quote", "", "chr1\tTEST\tgene\t1\t2\t.\t+\t.\tgene_id \"G;\n", "[E] found end of line within string\n"},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(error(c.prefix + c.bad), c.message);
	}
}

TEST_F(ParseFixture, AcceptedLinesAndAttributes)
{
	// comments, empty lines and short lines only: an empty annotation
	auto const E = parse("# comment\n\n#!genome-build x\nchr1\tonly\tseven\tfields\t1\t2\t+\n");
	// None of the six counters can be negative, so a sum of zero means that each is zero.
	EXPECT_EQ(E->Aid_o + E->next_gene_id + E->next_transcript_id + E->next_exon_id + E->next_cds_id + E->next_tag_id, 0u);
	EXPECT_TRUE(E->Vchr.empty());

	std::string const gtf =
		line("chr1", "gene", "10", "90", "+", ".", "gene_id G; gene_name \"A; B C\";")
		// other features are skipped unchecked, even when they match nothing
		+ line("chrX", "start_codon", "x", "y", "?", "?", "gene_id \"nothing\";")
		+ line("chr1", "transcript", "10", "90", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"A; B C\"; transcript_support_level \"-3\"; tag \"x\";")
		+ line("chr1", "exon", "10", "20", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"A; B C\"; exon_number \"01\"; exon_id \"E\";")
		// a CDS line may lack exon_id; a ";" at the end adds no attribute
		+ line("chr1", "CDS", "12", "20", "+", "1", "gene_id \"G\"; transcript_id \"T\"; gene_name \"A; B C\"; exon_number \"01\";")
		+ line("chr1", "exon", "30", "40", "+", ".", "gene_id \"G\"; transcript_id \"T\"; gene_name \"A; B C\"; exon_number 2; exon_id \"F\"")
		+ line("chr1", "transcript", "10", "90", "+", ".", "gene_id \"G\"; transcript_id \"U\"; gene_name \"A; B C\"; transcript_support_level \"+4\"; tag \"a\"; tag \"b\";")
		+ line("chr1", "transcript", "10", "90", "+", ".", "gene_id \"G\"; transcript_id \"V\"; gene_name \"A; B C\"; transcript_support_level \"5x\";")
		// a carriage return stays in the line; here it ends an attribute that is ignored
		+ line("chr1", "transcript", "10", "90", "+", ".", "gene_id \"G\"; transcript_id \"W\"; gene_name \"A; B C\"; transcript_support_level 3;\r");
	auto const G = parse(gtf);
	ASSERT_EQ(G->next_gene_id, 1u);
	EXPECT_EQ(text(*G, G->Agene[0].gene_id_offset), "G");
	EXPECT_EQ(text(*G, G->Agene[0].gene_name_offset), "A; B C");
	ASSERT_EQ(G->next_transcript_id, 4u);
	// The levels come from "-3", "+4", "5x" and the unquoted 3. A sign of plus is accepted,
	// whereas a negative value or trailing letters give -1 without refusing the line.
	EXPECT_EQ(G->Atranscript[0].transcript_support_level, -1);
	EXPECT_EQ(G->Atranscript[1].transcript_support_level, 4);
	EXPECT_EQ(G->Atranscript[2].transcript_support_level, -1);
	EXPECT_EQ(G->Atranscript[3].transcript_support_level, 3);
	EXPECT_EQ(G->next_tag_id, 3u);
	// The first transcript has the tag "x" at index 0, so the tags "a" and "b" of the second take
	// 1 and 2.
	EXPECT_EQ(G->Atranscript[1].tags_start, 1u);
	EXPECT_EQ(text(*G, G->Atag[2].tag_offset), "b");
	ASSERT_EQ(G->next_exon_id, 2u);
	ASSERT_EQ(G->next_cds_id, 1u);
	// The CDS line gives "01", the same text as its exon, and is attached to exon 0. The next exon
	// therefore starts its own CDS range at 1.
	EXPECT_EQ(G->ACDS[0].exon_index, 0u);
	EXPECT_EQ(G->Aexon[0].cds_end, 1u);
	EXPECT_EQ(G->Aexon[1].cds_start, 1u);

	// empty values are texts like any other
	std::string const empty = "gene_id \"\"; transcript_id \"\"; gene_name \"\";";
	auto const Z = parse(line("c", "gene", "1", "2", "+", ".", empty) + line("c", "transcript", "1", "2", "+", ".", empty)
		+ line("c", "exon", "1", "2", "+", ".", empty + " exon_number 1; exon_id \"\";"));
	// Each empty text still takes its zero byte: one for the gene id, two for "c", then one each
	// for the gene name, transcript id and exon id, 6 in all. The length is passed because the
	// literal begins with a zero.
	EXPECT_EQ(pool(*Z), std::string("\0c\0\0\0\0", 6));
	EXPECT_EQ(Z->next_exon_id, 1u);
}

// Real annotation styles: what the parser takes and what it refuses, with the message.
TEST_F(ParseFixture, AnnotationStyles)
{
	// Ensembl: quoted exon numbers, versions, CDS lines without exon_id, UTR and codon lines
	std::string const ens = "gene_id \"ENSG1\"; gene_version \"5\"; transcript_id \"ENST1\"; transcript_version \"2\"; gene_name \"DDX11L1\"; gene_source \"havana\"; ";
	// The shared attribute text ends in a semicolon and a blank, so more attributes can be
	// appended directly. The CDS line has no exon_id and is tied to its exon by the number "1"
	// alone.
	std::string const ensembl =
		"#!genome-build GRCh38.p13\n"
		+ line("1", "gene", "11869", "14409", "+", ".", "gene_id \"ENSG1\"; gene_version \"5\"; gene_name \"DDX11L1\"; gene_source \"havana\"; gene_biotype \"transcribed_unprocessed_pseudogene\";")
		+ line("1", "transcript", "11869", "14409", "+", ".", ens + "transcript_name \"DDX11L1-202\"; tag \"basic\"; transcript_support_level \"1\";")
		+ line("1", "exon", "11869", "12227", "+", ".", ens + "exon_number \"1\"; exon_id \"ENSE1\"; exon_version \"1\";")
		+ line("1", "CDS", "12010", "12227", "+", "0", ens + "exon_number \"1\"; protein_id \"ENSP1\";")
		+ line("1", "start_codon", "12010", "12012", "+", "0", ens + "exon_number \"1\";")
		+ line("1", "exon", "12613", "12721", "+", ".", ens + "exon_number \"2\"; exon_id \"ENSE2\"; exon_version \"1\";")
		+ line("1", "five_prime_utr", "11869", "12009", "+", ".", ens);
	auto const G = parse(ensembl);
	// The start_codon and five_prime_utr lines add neither exons nor CDS parts.
	EXPECT_EQ(G->next_exon_id, 2u);
	EXPECT_EQ(G->next_cds_id, 1u);
	EXPECT_EQ(G->Atranscript[0].transcript_support_level, 1);

	// Ensembl genes without a name (novel genes) are refused
	std::string const nameless = line("1", "gene", "1", "9", "-", ".", "gene_id \"ENSG2\"; gene_version \"1\"; gene_source \"ensembl\"; gene_biotype \"lncRNA\";");
	EXPECT_EQ(error(nameless), "[E] broken gene line: " + nameless.substr(0, nameless.size() - 1) + "\n[E] tag field: "
		"gene_id \"ENSG2\"; gene_version \"1\"; gene_source \"ensembl\"; gene_biotype \"lncRNA\";\n[E] havegeneid=1\n[E] havegenename=0\n");

	// UCSC style (genePredToGtf, no gene and transcript lines) is refused at the first exon line
	std::string const ucsc = line("chr1", "exon", "11874", "12227", "+", ".", "gene_id \"NR_046018\"; transcript_id \"NR_046018\"; exon_number \"1\"; exon_id \"NR_046018.1\"; gene_name \"DDX11L1\";");
	// The line carries all the attributes an exon needs, so the refusal is due to the absent
	// transcript line and not to its content.
	EXPECT_EQ(error(ucsc + ucsc), "[E] exon line not matching transcript meta data " + ucsc.substr(0, ucsc.size() - 1) + "\n");
}

TEST_F(ParseFixture, VerboseCounts)
{
	std::string const err = gtftest::stderrOf([&]() {
		gtftest::writeFile(dir("v.gtf"), gtftest::gencodeStyle());
		GTFData G(dir("v.gtf"), 1);
	});
	// The first count covers every line of the text, not just features: 14 feature lines, 3
	// comments and 1 empty line make 18.
	EXPECT_EQ(err, "[V] processed 18 annotation lines\n[V] number of genes 3\n[V] number of transcripts 3\n[V] number of exons 4\n");
}

TEST(GTFDataHelpers, ClipQuotesCopyPushAndStrand)
{
	struct Case { std::string in, out; };
	// One pair of quotes is removed, and only if the text has at least two characters and a quote
	// at both ends. A lone quote is not its own partner and stays, and a doubled pair loses just
	// the outer one.
	for (Case const & c : std::vector<Case>{{"\"a\"", "a"}, {"\"\"", ""}, {"\"", "\""}, {"a\"", "a\""}, {"\"a", "\"a"}, {"\"\"x\"\"", "\"x\""}, {"", ""}})
	{
		SCOPED_TRACE(c.in);
		// The range points into the characters of the case, and clipQuotes moves its two ends
		// without changing the text.
		GTFData::range_type R(c.in.data(), c.in.data() + c.in.size());
		GTFData::clipQuotes(R);
		EXPECT_EQ(std::string(R.first, R.second), c.out);
	}

	tarvic::autoarray::AutoArray<char> pool;
	uint64_t used = 0;
	// The return value is the offset of the stored text, and used grows by the length plus one for
	// the zero byte. "ab" goes to 0 and leaves used at 3; the next call has a length limit of 1,
	// so only "x" is stored at 3 and used becomes 5.
	EXPECT_EQ(GTFData::pushId(pool, used, "ab"), 0u);
	EXPECT_EQ(GTFData::pushId(pool, used, "xyz", 1), 3u);
	EXPECT_EQ(used, 5u);
	EXPECT_EQ(std::string(pool.begin(), used), std::string("ab\0x\0", 5));

	std::string const s = "hello";
	tarvic::autoarray::AutoArray<char> buffer;
	EXPECT_EQ(GTFData::copyString(buffer, GTFData::range_type(s.data(), s.data() + 5)), 5u);
	// The length is given explicitly, so the comparison does not depend on a terminator after the
	// copied characters.
	EXPECT_EQ(std::string(buffer.begin(), 5), s);

	// The range refers to the argument string, which lives until the parse call has returned or
	// thrown.
	auto const strand = [](std::string const & t) { return GTFData::parseStrand(GTFData::range_type(t.data(), t.data() + t.size())); };
	EXPECT_TRUE(strand("+"));
	EXPECT_FALSE(strand("-"));
	// The whole field must be a single sign; a valid first character is not enough.
	EXPECT_EQ(orvanetest::thrownMessage([&]() { strand("++"); }, "none"), "[E] unable to parse strand ++\n");
	auto const number = [](std::string const & t) { return GTFData::parseNumber(GTFData::range_type(t.data(), t.data() + t.size())); };
	// Leading zeros do not switch to octal, in which 0012 would be 10.
	EXPECT_EQ(number("0012"), 12u);
	// This is the largest 64-bit value, 2^64 - 1, and the neighbour of the one refused among the
	// bad lines.
	EXPECT_EQ(number("18446744073709551615"), ~uint64_t(0));
	// A blank after the digits refuses the whole field, and the message keeps that blank.
	EXPECT_EQ(orvanetest::thrownMessage([&]() { number("1 "); }, "none"), "[E] unable to parse number 1 \n");
}
