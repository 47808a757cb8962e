// BAM files between samtools and our reader and writer.
#include "ExceptionMessage.hpp"
#include "alnio/BamFileSupport.hpp"
#include "alnio/RecordBuilder.hpp"

#include <tarvic/alnio/BamDecoderResetableWrapper.hpp>
#include <tarvic/alnio/BamDecoderWrapper.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace tarvic::alnio;
using namespace orvanetest;

namespace
{
	// Each pair uses two read bases and one reference base, so a matching sequence needs 2 * pairs
	// bases.
	std::string longCigar(unsigned int pairs)
	{
		std::string c;
		for (unsigned int i = 0; i < pairs; ++i)
			c += "1M1I";
		return c;
	}

	// a varied SAM text: aux types, '*' fields, unmapped and placed unmapped reads, long names,
	// clips, =/X and a CIGAR of 70,000 operations
	std::string fixtureSam()
	{
		// The ten records below are chosen for their edge values. The tests depend on their count,
		// on "grp2" being the second read group and on the M5 field of chr1.
		std::string s =
			"@HD\tVN:1.6\tSO:unsorted\n"
			"@SQ\tSN:chr1\tLN:100000\tM5:0123456789abcdef0123456789abcdef\n"
			"@SQ\tSN:chr2\tLN:50000\n"
			"@RG\tID:grp1\tLB:lib1\tSM:s1\tPL:ILLUMINA\n"
			"@RG\tID:grp2\tLB:lib2\tSM:s2\n"
			"@PG\tID:aligner\tPN:aligner\tVN:1\n"
			"@CO\tfixture for record tests\n";
		s += "pair1\t99\tchr1\t100\t60\t10M\t=\t300\t210\tACGTACGTAC\tIIIIIIIIII\tRG:Z:grp1\tNM:i:0\tXA:A:x\n";
		// 70000 doesn't fit in 16 bits, and 4000000000 is above the signed 32-bit maximum and
		// needs the unsigned type.
		s += "pair1\t147\tchr1\t300\t60\t3S7M\t=\t100\t-210\tTTTTGGGGCC\t##########\tRG:Z:grp1\tXC:i:-5\tXI:i:70000\tXU:i:4000000000\n";
		// Hard clips aren't part of the sequence: 4 + 1 + 5 gives the ten bases.
		s += "clip\t0\tchr1\t500\t20\t5H4=1X5=2H\t*\t0\t0\tACGTAACGTA\t0123456789\tXF:f:3.5\tXZ:Z:hello world\tXH:H:1AE3\n";
		// D, N and P use no read bases, so the operations add up to 2 + 2 + 2 + 2 + 1 = 9 bases.
		// Each array holds values near the limits of its element type or, for floats, exact
		// fractions.
		s += "arrays\t16\tchr2\t1000\t255\t2M1D2M1N2M2I1P1M\t*\t0\t0\tACGTACGTA\t*\tXB:B:c,-1,2\tXD:B:C,1,255\tXE:B:s,-300,4\t"
			"XG:B:S,65535\tXJ:B:i,-70000,1\tXK:B:I,4000000000\tXL:B:f,1.5,-2.25\n";
		s += "noseq\t0\tchr2\t2000\t0\t5M\t*\t0\t0\t*\t*\n";
		s += "placed\t69\tchr1\t100\t0\t*\t=\t100\t0\tNNNNACGTRY\tIIIIIIIIII\tRG:Z:grp2\n";
		s += "unmapped\t4\t*\t0\t0\t*\t*\t0\t0\tACGTN\t!!!!!\n";
		// 254 characters is the longest name, as the stored length is one byte and counts the NUL.
		s += std::string(254, 'n') + "\t0\tchr1\t700\t1\t4M\tchr2\t50\t0\tACGT\tABCD\n";
		s += "supp\t2048\tchr2\t49990\t3\t11M\t*\t0\t0\tAAAAACCCCCG\tIIIIIIIIIII\tSA:Z:chr1,100,+,10M,60,0;\n";
		s += "big\t0\tchr1\t1000\t30\t" + longCigar(35000) + "\t*\t0\t0\t" + std::string(70000, 'A') + "\t*\tNM:i:35000\n";
		return s;
	}

	// Writes the SAM text into a fresh directory and lets samtools turn it into BAM, giving the
	// tests an input that our writer had no part in. The order of the members matters: sam and bam
	// are initialised from dir, so dir has to come first.
	struct Fixture
	{
		TempDir dir;
		std::string sam = dir.file("in.sam");
		std::string bam = dir.file("in.bam");
		Fixture()
		{
			writeFile(sam, fixtureSam());
			// run() throws if samtools fails, which ends the test before a missing file could
			// confuse it.
			run("samtools view -b -o " + bam + " " + sam);
		}
	};

	std::string errorOf(std::function<void()> const & f) { return orvanetest::thrownMessage(f, ""); }

	// every record of a BAM file as SAM lines (our reader)
	std::vector<std::string> readAll(std::string const & bam)
	{
		BamDecoderWrapper W(bam);
		BamAlignmentDecoder & dec = W.getDecoder();
		std::vector<std::string> V;
		while (dec.readAlignment())
		{
			// Each record is also checked against the header, so every test that reads through
			// here tests validity too. A failure is noted and reading goes on.
			EXPECT_EQ(dec.getAlignment().valid(dec.getHeader()).validity, validity_ok);
			V.push_back(samLine(dec.getAlignment(), dec.getHeader()));
		}
		return V;
	}

	// a BGZF file holding the given uncompressed bytes
	std::string bgzfOf(std::string const & data)
	{
		std::ostringstream out;
		tarvic::lz::BgzfDeflate<std::ostream> bgzf(out);
		bgzf.write(data.data(), data.size());
		// Without the end-of-file block the data would be an unfinished BGZF file.
		bgzf.addEOFBlock();
		return out.str();
	}

	// Yields the uncompressed binary header, to be joined with record bytes before bgzfOf() packs
	// them.
	std::string headerBlock(BamHeader const & H)
	{
		std::ostringstream out;
		H.serialise(out);
		return out.str();
	}
}

TEST(BamFile, ReadsSamtoolsFilesExactly)
{
	Fixture F;
	std::vector<std::string> const ours = readAll(F.bam);
	std::vector<std::string> const theirs = lines(run("samtools view " + F.bam));
	ASSERT_EQ(ours.size(), 10u);
	// Has to stop the test on a mismatch, because the loop indexes both lists.
	ASSERT_EQ(ours.size(), theirs.size());
	for (uint64_t i = 0; i < ours.size(); ++i)
		EXPECT_EQ(ours[i], theirs[i]) << "record " << i;

	BamDecoderWrapper W(F.bam);
	BamAlignmentDecoder & dec = W.getDecoder();
	BamHeader const & H = dec.getHeader();
	EXPECT_EQ(H.getNumRef(), 2u);
	// Read group ids count from 0 in header order.
	EXPECT_EQ(H.getReadGroupId("grp2"), 1);
	EXPECT_EQ(H.chromosomes[0].restkv, "M5:0123456789abcdef0123456789abcdef");
	// the header of the file equals its text read back after normalisation
	BamHeader const T(run("samtools view -H --no-PG " + F.bam));
	// --no-PG stops samtools from adding a @PG line of its own, which would make the texts differ.
	EXPECT_EQ(T.text, H.text);
	// Parsing a text that is already normalised must change nothing.
	EXPECT_EQ(BamHeader(H.text).text, H.text);

	// the long CIGAR reads back in full, without its CG field
	std::unique_ptr<BamAlignment> big;
	while (dec.readAlignment())
		if (std::string(dec.getAlignment().getName()) == "big")
		{
			BamAlignment const & A = dec.getAlignment();
			EXPECT_EQ(A.getNCigar(), 70000u);
			// Only the 35,000 M operations cover reference bases. The insertions do not.
			EXPECT_EQ(A.getReferenceLength(), 35000u);
			EXPECT_EQ(A.getAux("CG"), nullptr);
			EXPECT_NE(A.getAux("NM"), nullptr);
		}
}

// Copies a samtools file through our reader and writer, then has samtools and our reader each
// compare the copy with the original.
TEST(BamFile, WritesWhatSamtoolsReads)
{
	Fixture F;
	std::string const out = F.dir.file("ours.bam");
	{
		BamDecoderWrapper W(F.bam);
		BamAlignmentDecoder & dec = W.getDecoder();
		BamWriter writer(out, dec.getHeader());
		while (dec.readAlignment())
			writer.writeAlignment(dec.getAlignment());
		// Completes the file. The scope then closes it before samtools opens it.
		writer.flush();
	}
	EXPECT_EQ(status("samtools quickcheck " + out), 0);
	EXPECT_EQ(run("samtools view " + out), run("samtools view " + F.bam));
	// The writer puts out the normalised header, so the original header goes through BamHeader
	// before the comparison.
	EXPECT_EQ(run("samtools view -H --no-PG " + out), BamHeader(run("samtools view -H --no-PG " + F.bam)).text);
	EXPECT_EQ(readAll(out), readAll(F.bam));
}

TEST(BamFile, EncodedRecordsRoundTrip)
{
	TempDir dir;
	std::string const out = dir.file("enc.bam");
	BamHeader const H(std::string("@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:c1\tLN:1000\n@RG\tID:g\tLB:l\n"));
	// Four default specs. The first stays as it is, and the others become a clipped reverse read,
	// an unmapped read without qualities and a read with a long CIGAR.
	std::vector<RecordSpec> specs(4);
	specs[1].name = "second";
	specs[1].flags = 0x10;
	specs[1].cigar = "2S3M";
	specs[2].name = "unm";
	specs[2].flags = 4;
	specs[2].refid = -1;
	specs[2].pos = -1;
	specs[2].qual = "";
	specs[3].name = "long";
	// 33,000 pairs give 66,000 operations, just over the 65,535 that fit in the 16-bit count.
	specs[3].cigar = longCigar(33000);
	specs[3].seq = std::string(66000, 'C');
	specs[3].qual = std::string(66000, '5');
	std::vector<std::vector<uint8_t> > written;
	{
		BamWriter writer(out, H, 1);
		for (auto const & s : specs)
		{
			BamAlignment A = buildRecord(s);
			A.putAuxString("RG", "g");
			A.putAuxNumber("XN", 'i', 7);
			// Taken after the aux fields are added and before writing, so the bytes are what the
			// decoder has to return.
			written.push_back(bytes(A));
			writer.writeAlignment(A);
		}
		writer.flush();
	}
	EXPECT_EQ(status("samtools quickcheck " + out), 0);
	std::vector<std::string> const sl = lines(run("samtools view " + out));
	ASSERT_EQ(sl.size(), 4u);
	// rfind() with start position 0 tests for a prefix. The prefix ends before the type of XN, and
	// a stored position of 99 shows as 100.
	EXPECT_EQ(sl[1].rfind("second\t16\tc1\t100\t30\t2S3M\t*\t0\t0\tACGTN\tIIIII\tRG:Z:g\tXN:", 0), 0u);
	EXPECT_EQ(sl[2].rfind("unm\t4\t*\t0\t30\t5M\t*\t0\t0\tACGTN\t*\t", 0), 0u);
	EXPECT_EQ(sl[3].rfind("long\t0\tc1\t100\t30\t" + longCigar(33000) + "\t*", 0), 0u);
	EXPECT_EQ(sl[3].find("CG:"), std::string::npos);

	BamDecoderWrapper W(out);
	BamAlignmentDecoder & dec = W.getDecoder();
	for (auto const & w : written)
	{
		ASSERT_TRUE(dec.readAlignment());
		// Bytes are compared, not text, so the long record must come back with its CIGAR in place
		// and no CG field left over.
		EXPECT_EQ(bytes(dec.getAlignment()), w);
	}
	EXPECT_FALSE(dec.readAlignment());
	// Asking again at the end of the file must still give false.
	EXPECT_FALSE(dec.readAlignment());
}

// A rank is the 0-based number of a record in the stream, and putting a record back must not use
// up a second number. The true passed to the wrapper asks for ranks to be stored in the records.
TEST(BamFile, PutBackAndRank)
{
	Fixture F;
	std::ifstream in(F.bam, std::ios::binary);
	BamDecoderWrapper W(in, true);
	BamAlignmentDecoder & dec = W.getDecoder();
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(dec.getAlignment().getRank(), 0);
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(dec.getAlignment().getRank(), 1);
	std::string const name = dec.getAlignment().getName();
	dec.putback();
	// Two records had been read, so putback() takes the counter from 2 back to 1.
	EXPECT_EQ(dec.getRank(), 1u);
	// true delays storing the rank, which putRank() then does as a separate step.
	ASSERT_TRUE(dec.readAlignment(true));
	EXPECT_EQ(std::string(dec.getAlignment().getName()), name);
	dec.putRank();
	EXPECT_EQ(dec.getAlignment().getRank(), 1);
	// re-delivery without delayPutRank keeps the rank and the sequence
	dec.putback();
	ASSERT_TRUE(dec.readAlignment());
	EXPECT_EQ(dec.getAlignment().getRank(), 1);
	EXPECT_EQ(dec.getRank(), 2u);
	// Two of the ten fixture records are used up, so the next rank is 2 and the count ends at 10.
	uint64_t n = 2;
	while (dec.readAlignment())
		EXPECT_EQ(dec.getAlignment().getRank(), static_cast<int64_t>(n++));
	EXPECT_EQ(n, 10u);

	// a record that already carries ZR gets a single, new one
	BamAlignment A = buildRecord();
	A.putRank("ZR", 77);
	BamAuxFilterVector zr;
	zr.set("ZR");
	uint64_t const withOne = A.recordLength;
	A.putRank("ZR", 3);
	// An unchanged length shows that the old field was replaced. A second ZR would have made the
	// record longer.
	EXPECT_EQ(A.recordLength, withOne);
	A.filterOutAux(zr);
	EXPECT_EQ(A.getAux("ZR"), nullptr);
}

TEST(BamFile, CopyStreamAndResetableReader)
{
	Fixture F;
	std::ifstream in(F.bam, std::ios::binary);
	std::ostringstream copy;
	{
		BamDecoderWrapper W(in, copy, false);
		// Reads to the end, because the copy receives the input as it is consumed, and it must
		// equal the whole file, end-of-file block included.
		while (W.getDecoder().readAlignment())
			;
	}
	EXPECT_EQ(copy.str(), readFile(F.bam));


	// a file whose records start in fresh blocks: the reader re-aimed at block ranges
	BamHeader const H(std::string("@HD\tVN:1.6\n@SQ\tSN:c\tLN:100\n"));
	std::vector<std::string> recs;
	for (char const * n : {"a", "b", "c"})
	{
		RecordSpec s;
		s.name = n;
		std::ostringstream o;
		buildRecord(s).serialise(o);
		recs.push_back(o.str());
	}
	std::ostringstream file;
	tarvic::lz::BgzfDeflate<std::ostream> bgzf(file);
	std::string const hb = headerBlock(H);
	bgzf.write(hb.data(), hb.size());
	// Each flush() ends the current block and returns its compressed size, so the running sums c1,
	// c1 + c2 and c1 + c2 + c3 are the file offsets where the next blocks start.
	uint64_t const c1 = bgzf.flush();
	bgzf.write(recs[0].data(), recs[0].size());
	bgzf.write(recs[1].data(), recs[1].size());
	uint64_t const c2 = bgzf.flush();
	bgzf.write(recs[2].data(), recs[2].size());
	uint64_t const c3 = bgzf.flush();
	bgzf.addEOFBlock();
	std::string const name = F.dir.file("blocks.bam");
	writeFile(name, file.str());

	BamDecoderResetableWrapper R(name, H);
	BamAlignmentDecoder & dec = R.getDecoder();
	// No range has been set yet, so there is nothing to read.
	EXPECT_FALSE(dec.readAlignment());
	typedef tarvic::lz::BgzfVirtualOffset VO;
	auto names = [&]() {
		std::string r;
		while (dec.readAlignment())
			r += dec.getAlignment().getName();
		return r;
	};
	// An offset pairs the file position of a block with a position in its uncompressed data. The
	// end is exclusive: stopping where the third block begins leaves out "c".
	R.resetStream(VO(c1, 0), VO(c1 + c2, 0));
	EXPECT_EQ(names(), "ab");
	R.resetStream(VO(c1 + c2, 0), VO(c1 + c2 + c3, 0));
	EXPECT_EQ(names(), "c");
	// Starts inside the second block, right behind the first record, so "a" is skipped.
	R.resetStream(VO(c1, recs[0].size()), VO(c1 + c2 + c3, 0));
	EXPECT_EQ(names(), "bc");
}

TEST(BamFile, TruncatedAndDamagedInput)
{
	BamHeader const H(std::string("@HD\tVN:1.6\n@SQ\tSN:c\tLN:100\n"));
	std::string const header = headerBlock(H);
	BamAlignment const A = buildRecord();
	std::ostringstream rec;
	A.serialise(rec);
	std::string const r = rec.str();

	// Packs the bytes as a complete BGZF file and counts the records, so whatever goes wrong lies
	// in the BAM data and not in the compression.
	auto readBytes = [&](std::string const & data) {
		std::istringstream in(bgzfOf(data));
		BamDecoderWrapper W(in);
		uint64_t n = 0;
		while (W.getDecoder().readAlignment())
			++n;
		return n;
	};
	// Undamaged data first, to show that the errors below come from the damage.
	EXPECT_EQ(readBytes(header + r + r), 2u);
	struct Case { char const * what; std::string data; std::string message; };
	// An end between records is a normal end of file, while one to three bytes of a length field
	// are an error. The two size cases overwrite the little-endian length word: 0x7FFFFFFF is
	// still allowed and runs into the end of the data, and 0xFFFFFFFF is refused for its size
	// alone.
	std::vector<Case> const cases = {
		{"cut inside a record", header + r + r.substr(0, 20), "Invalid alignment (EOF in alignment block of length " + std::to_string(A.recordLength) + ")\n"},
		{"one trailing byte", header + r + r.substr(0, 1), "Invalid alignment (EOF in alignment block length field after 1 of 4 bytes)\n"},
		{"three trailing bytes", header + r + r.substr(0, 3), "Invalid alignment (EOF in alignment block length field after 3 of 4 bytes)\n"},
		{"cut inside the header", header.substr(0, header.size() - 3), "Unexpected EOF in ::tarvic::alnio::DecoderBase::getByte()\n"},
		{"huge block size", header + std::string("\xff\xff\xff\x7f", 4) + r.substr(4), "Invalid alignment (EOF in alignment block of length 2147483647)\n"},
		{"block size over the limit", header + std::string("\xff\xff\xff\xff", 4) + r.substr(4), "Invalid alignment (block size 4294967295 exceeds the BAM limit)\n"},
	};
	for (auto const & c : cases)
		EXPECT_EQ(errorOf([&] { readBytes(c.data); }), c.message) << c.what;

	// a record that fails the check, and one naming a reference the header lacks
	std::string bad = r;
	// The serialised record opens with its 4-byte length, followed by 32 fixed bytes, so this is
	// the first character of the name.
	bad[4 + 32] = ' ';
	EXPECT_EQ(errorOf([&] { readBytes(header + bad); }).rfind("Invalid alignment: validity_bad_name_char", 0), 0u);
	std::string badref = r;
	// The lowest byte of the reference id, which turns it into 5 with a single reference in the
	// header.
	badref[4] = 5;
	EXPECT_EQ(errorOf([&] { readBytes(header + badref); }).rfind("Invalid alignment: validity_bad_refid", 0), 0u);
	// with validation off the structural check is skipped
	std::istringstream in(bgzfOf(header + bad));
	BamDecoderWrapper W(in);
	// Has to come before the read. The record with the blank in its name is then delivered.
	W.getDecoder().disableValidation();
	EXPECT_TRUE(W.getDecoder().readAlignment());

	// truncated BGZF and a missing file
	Fixture F;
	std::string const whole = readFile(F.bam);
	std::string const cutfile = F.dir.file("cut.bam");
	// Half of the file remains, with no end-of-file block and the long record at the end of the
	// fixture incomplete.
	writeFile(cutfile, whole.substr(0, whole.size() / 2));
	EXPECT_NE(errorOf([&] { readAll(cutfile); }), "");
	EXPECT_NE(errorOf([&] { BamDecoderWrapper M(F.dir.file("missing.bam")); }), "");
}

TEST(BamFile, WriterCompletesOnlyOnFlush)
{
	TempDir dir;
	BamHeader const H(std::string("@HD\tVN:1.6\n@SQ\tSN:c\tLN:100\n"));
	// The length is given because the block contains NUL bytes, at which a plain string
	// constructor would stop.
	std::string const eof("\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00\x42\x43\x02\x00\x1b\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 28);

	struct CountingCallback : public tarvic::lz::BgzfDeflateOutputCallback
	{
		uint64_t bytes = 0;
		uint64_t blocks = 0;
		// Adds up the compressed sizes, which is why the total can be compared with the file size
		// below.
		void operator()(uint8_t const *, uint64_t, uint8_t const *, uint64_t const n) override { bytes += n; ++blocks; }
	};
	CountingCallback cb;
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs{&cb};
	std::string const empty = dir.file("empty.bam");
	{
		BamWriter writer(empty, H, -1, &cbs);
		writer.flush();
		// A second flush() must add nothing. The block count of 2 below, header and end-of-file
		// block, would show a repeated one.
		writer.flush();
		// After flush() the file is complete, so another record has to be refused.
		EXPECT_NE(errorOf([&] { writer.writeAlignment(buildRecord()); }), "");
	}
	std::string const e = readFile(empty);
	EXPECT_EQ(status("samtools quickcheck " + empty), 0);
	EXPECT_EQ(cb.bytes, e.size());
	EXPECT_EQ(cb.blocks, 2u);
	EXPECT_EQ(e.substr(e.size() - 28), eof);

	// destroyed without flush: no end-of-file block, and samtools notices
	std::string const unfinished = dir.file("unfinished.bam");
	{
		BamWriter writer(unfinished, H);
		writer.writeAlignment(buildRecord());
	}
	std::string const u = readFile(unfinished);
	// A file under 28 bytes can't end with the block. Testing that first also keeps the
	// subtraction from wrapping around.
	EXPECT_TRUE(u.size() < 28 || u.substr(u.size() - 28) != eof);
	EXPECT_NE(status("samtools quickcheck " + unfinished + " 2>/dev/null"), 0);

	// a failing output stream makes flush() throw
	struct FailBuf : public std::streambuf
	{
		// Refuses both single characters and whole buffers, so a write fails whichever way the
		// stream takes.
		int overflow(int) override { return traits_type::eof(); }
		std::streamsize xsputn(char const *, std::streamsize) override { return 0; }
	};
	FailBuf fb;
	std::ostream failing(&fb);
	// Sits outside errorOf(): construction has to get through on a dead stream, and the error has
	// to appear in flush().
	BamWriter writer(failing, H);
	EXPECT_NE(errorOf([&] { writer.flush(); }), "");
}
