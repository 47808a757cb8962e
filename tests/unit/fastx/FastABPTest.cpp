/*
 * Packs FASTA text into a block-based binary format, reads it back and compares the result with
 * expected bytes, the normalised input or the output of samtools. The helpers build big-endian
 * numbers and checksums on their own, so the layout is not tested against the generator's own
 * code. Later tests damage single bytes of a good file and expect a specific message for each. The
 * last ones check that a failed conversion leaves no output file. Decoding needs the same seekable
 * stream for the constructor and for each later call, because blocks are read on demand.
 */
#include <tarvic/fastx/FastABPGenerator.hpp>
#include <tarvic/fastx/FastaBPDecoder.hpp>
#include <tarvic/hashing/Crc32.hpp>
#include "../ExceptionMessage.hpp"
#include "../FileSizeLimit.hpp"
#include "../ScratchDirectory.hpp"
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using tarvic::fastx::FastABPGenerator;
using tarvic::fastx::FastaBPDecoder;

namespace
{
	// Converts in memory with block size B. The returned size must equal the number of bytes
	// written, and this is checked on every use. The statistics are produced only if a string is
	// given to receive them.
	std::string pack(std::string const & fasta, uint64_t const B, std::string * verbose = nullptr)
	{
		std::istringstream in(fasta);
		std::ostringstream out, verb;
		uint64_t const size = FastABPGenerator::fastAToFastaBP(in, out, verbose ? &verb : nullptr, B);
		EXPECT_EQ(size, out.str().size());
		if (verbose)
			*verbose = verb.str();
		return out.str();
	}

	std::string bytes(std::initializer_list<int> B)
	{
		std::string s;
		for (int const b : B)
			s += static_cast<char>(b);
		return s;
	}

	// Writes v as 8 bytes, highest byte first. The loop variable is signed because the countdown
	// ends at -1.
	std::string number(uint64_t const v)
	{
		std::string s;
		for (int i = 7; i >= 0; --i)
			s += static_cast<char>(v >> (8 * i));
		return s;
	}

	// Uses zlib as an independent reference and stores the 32-bit value with its highest byte
	// first.
	std::string crc(std::string const & data)
	{
		uLong const c = ::crc32(0, reinterpret_cast<Bytef const *>(data.data()), data.size());
		return bytes({ static_cast<int>((c >> 24) & 0xFF), static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF) });
	}

	// the letters a reader gives back for the bases of a record: upper case, U as T, every
	// other symbol N
	std::string normalise(std::string const & s)
	{
		// N need not be listed, since a symbol that is not found becomes N anyway.
		std::string const defined = "ABCDGHKMRSTVWY";
		std::string r;
		for (char c : s)
		{
			if (c >= 'a' && c <= 'z')
				c = static_cast<char>(c - 'a' + 'A');
			// This comes after the change to upper case, so a lower-case u is turned into T as
			// well.
			if (c == 'U')
				c = 'T';
			r += (defined.find(c) != std::string::npos) ? c : 'N';
		}
		return r;
	}

	// all sequences of a packed file as (name, bases), decoded with CRC checks
	std::vector<std::pair<std::string, std::string>> unpack(std::string const & file, bool const checkcrc = true)
	{
		std::istringstream in(file);
		FastaBPDecoder const dec(in, checkcrc);
		std::vector<std::pair<std::string, std::string>> R;
		for (uint64_t id = 0; id < dec.getNumSeq(); ++id)
		{
			auto const A = dec.decodeSequence(in, id);
			R.emplace_back(dec.getSequenceName(in, id), std::string(A.begin(), A.end()));
		}
		return R;
	}

	// Gives the message of the first exception thrown by opening the file or decoding sequence id,
	// or "(none)" if both succeed. Damage to the index shows up in the constructor and damage to a
	// block only while decoding, so both steps sit inside the guarded call.
	std::string decodeError(std::string const & file, uint64_t const id = 0, bool const checkcrc = true)
	{
		return orvanetest::thrownMessage([&] {
			std::istringstream in(file);
			FastaBPDecoder const dec(in, checkcrc);
			dec.decodeSequence(in, id);
		}, "(none)");
	}

	std::string randomBases(std::mt19937 & rng, uint64_t const n, std::string const & alphabet)
	{
		std::string s;
		for (uint64_t i = 0; i < n; ++i)
			s += alphabet[rng() % alphabet.size()];
		return s;
	}

	// An empty sequence gives just the header line. A length that is a multiple of width adds no
	// empty line at the end.
	std::string wrap(std::string const & name, std::string const & seq, uint64_t const width, std::string const & eol = "\n")
	{
		std::string text = ">" + name + eol;
		for (uint64_t i = 0; i < seq.size(); i += width)
			text += seq.substr(i, width) + eol;
		return text;
	}
}

TEST(Crc32, EqualsZlib)
{
	std::mt19937 rng(3);
	std::string data;
	for (unsigned int i = 0; i < 5000; ++i)
		data += static_cast<char>(rng());
	// The lengths lie just below, at and above multiples of 8, so input left over after whole
	// 8-byte steps is covered, and so is no input at all.
	for (uint64_t const n : { 0, 1, 3, 7, 8, 9, 15, 16, 17, 63, 1000, 4999 })
	{
		SCOPED_TRACE(n);
		uLong const z = ::crc32(0, reinterpret_cast<Bytef const *>(data.data()), n);
		EXPECT_EQ(tarvic::hashing::Crc32::crc32_8bytes(data.data(), n, 0), z);
		// continued in two pieces
		uint32_t const first = tarvic::hashing::Crc32::crc32_8bytes(data.data(), n / 3, 0);
		// Passing the first checksum as the start value must give the checksum of the whole,
		// wherever the data is split.
		EXPECT_EQ(tarvic::hashing::Crc32::crc32_8bytes(data.data() + n / 3, n - n / 3, first), z);
	}
	EXPECT_EQ(tarvic::hashing::Crc32::crc32_8bytes("123456789", 9, 0), 0xCBF43926u);
}

TEST(FastABPGenerator, ByteLayout)
{
	// no input: header, the 8 zero bytes, no sequences, the index offset 24
	EXPECT_EQ(pack("", 4), std::string("FASTABP\0", 8) + number(4) + number(0) + number(0) + number(24));

	// ACGTA with B = 4: one full block of encoding 0 and one short one
	std::string const expected =
		std::string("FASTABP\0", 8) + number(4) +
		bytes({ 1, 's', 0, 0, 0, 0, 0, 0 }) +                                              // name record at 16
		bytes({ 0x00, 0x1B, 0, 0, 0, 0, 0, 0 }) + crc("ACGT") + crc(bytes({ 0x1B })) +      // block at 24
		bytes({ 0x04, 0x01, 0x00, 0, 0, 0, 0, 0 }) + crc("A") + crc(bytes({ 0x00 })) +      // block at 40
		number(5) + bytes({ 1, 's', 0, 0, 0, 0, 0, 0 }) +                                  // information at 56
		number(24) + number(40) +                                                          // block table
		number(0) + number(1) + number(56) + number(96);                                   // index at 96
	// ACGT packs to 0x1B, two bits a base: 00 01 10 11. Each block is padded to 8 bytes before its
	// two checksums, first that of the letters and then that of the packed bytes, so a block here
	// takes 16 bytes. The sequence information starts at 56 and its block table at 72. The 8 zero
	// bytes follow at 88, so the index proper begins at 96, and the last number in the file points
	// there.
	EXPECT_EQ(pack(">s\nACGTA\n", 4), expected);
}

TEST(FastABPGenerator, BlockEncodings)
{
	// The low two bits of the flag byte give the encoding and the value 4 marks a short block,
	// which stores its base count next. Encoding 1 packs three bases as base-5 digits: ACG is 0*25
	// + 1*5 + 2 = 7, and a lone N is 4*25 = 0x64. Encoding 2 uses four bits a base, so K, M and R
	// with the codes 12, 3 and 5 become C3 50, the last half byte being 0.
	struct Case
	{
		char const * what;
		std::string fasta;
		uint64_t B;
		std::string firstBlock; // flag byte, optional count and packed bytes
	};
	std::vector<Case> const cases = {
		{ "A, C, G and N in encoding 1", ">s\nACGN\n", 4, bytes({ 0x01, 0x07, 0x64 }) },
		{ "an R in encoding 2", ">s\nACRT\n", 4, bytes({ 0x02, 0x12, 0x58 }) },
		{ "lower case as upper case", ">s\nacgn\n", 4, bytes({ 0x01, 0x07, 0x64 }) },
		{ "a short block of encoding 1", ">s\nNNA\n", 4, bytes({ 0x05, 0x03, 0x78, 0x00 }) },
		{ "a short block of encoding 2 with an odd count", ">s\nKMR\n", 4, bytes({ 0x06, 0x03, 0xC3, 0x50 }) },
		// U is stored as T; its four-bit code never spills into the neighbour
		{ "U as T", ">s\nUAUA\n", 4, bytes({ 0x02, 0x81, 0x81 }) },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.what);
		std::string const file = pack(c.fasta, c.B);
		ASSERT_GT(file.size(), 24 + c.firstBlock.size());
		// The first block starts at 24, after the 16-byte header and the 8-byte record of a
		// one-letter name.
		EXPECT_EQ(file.substr(24, c.firstBlock.size()), c.firstBlock);
	}

	// a length that is a multiple of B has no short block
	std::string const file = pack(">s\nACGTACGTACGT\n", 4);
	for (uint64_t const o : { 24, 40, 56 })
		EXPECT_EQ(static_cast<uint8_t>(file[o]) & 4, 0) << o;
	// Three blocks of 16 bytes from 24 end at 72, where the sequence length is stored. A fourth,
	// empty block would move it.
	EXPECT_EQ(file.substr(72, 8), number(12));
}

TEST(FastABPGenerator, RoundTrips)
{
	std::mt19937 rng(11);
	std::string const iupac = "=ACMGRSVTWYHKDBNacmgrsvtwyhkdbnU";
	struct Case
	{
		char const * what;
		std::vector<std::string> sequences;
		uint64_t width;
		std::string eol;
	};
	std::vector<Case> cases = {
		{ "random ACGT, wrapped at 60", { randomBases(rng, 1000, "ACGT"), randomBases(rng, 7, "ACGT") }, 60, "\n" },
		{ "N runs", { std::string(30, 'N') + randomBases(rng, 50, "ACGT") + std::string(300, 'N'), std::string(17, 'N') }, 80, "\n" },
		{ "IUPAC codes and U", { randomBases(rng, 999, iupac), randomBases(rng, 5, "UuACGT") }, 61, "\n" },
		{ "lower case and other symbols", { randomBases(rng, 500, "acgtnxX-*.ACGT") }, 70, "\n" },
		{ "CRLF line ends", { randomBases(rng, 400, "ACGTN"), randomBases(rng, 33, "ACGT") }, 50, "\r\n" },
		{ "unwrapped", { randomBases(rng, 3000, "ACGTNacgtn") }, 1000000, "\n" },
		{ "an empty sequence between others", { "ACGT", "", "NNNA" }, 60, "\n" },
	};
	for (auto const & c : cases)
	{
		std::string fasta;
		for (uint64_t i = 0; i < c.sequences.size(); ++i)
			fasta += wrap("seq" + std::to_string(i) + " description", c.sequences[i], c.width, c.eol);
		// Small block sizes leave every remainder of the two, three or four bases that share a
		// byte. With 65536, each sequence fits into a single short block.
		for (uint64_t const B : { 1, 2, 3, 4, 5, 7, 64, 65536 })
		{
			SCOPED_TRACE(std::string(c.what) + " B=" + std::to_string(B));
			auto const R = unpack(pack(fasta, B));
			ASSERT_EQ(R.size(), c.sequences.size());
			for (uint64_t i = 0; i < R.size(); ++i)
			{
				// The carriage return of a CRLF line stays in the name, although it is dropped
				// from the bases.
				EXPECT_EQ(R[i].first, "seq" + std::to_string(i) + " description" + (c.eol == "\r\n" ? "\r" : ""));
				EXPECT_EQ(R[i].second, normalise(c.sequences[i]));
			}
		}
	}
}

TEST(FastABPGenerator, VerboseStatisticsAndNames)
{
	std::string verbose;
	pack(">a\nACGT\n>b x\nACGN\nRR\n", 4, &verbose);
	// The three blocks are ACGT, ACGN and RR, one for each encoding. The bits per base cover the
	// whole file with its headers and index: 176 * 8 / 10 = 140.8.
	EXPECT_EQ(verbose,
		"[V] processed a length 4\n"
		"[V] processed b x length 6\n"
		"[V] number of sequences        2\n"
		"[V] number of A,C,G,T   blocks 1\n"
		"[V] number of A,C,G,T,N blocks 1\n"
		"[V] number of ambiguity blocks 1\n"
		"[V] file size                  176\n"
		"[V] total number of bases      10\n"
		"[V] bits per base              140.8\n");

	EXPECT_EQ(orvanetest::thrownMessage([] { pack(">a\nAC\n>\nAC\n", 4); }, "(none)"),
		"FastABPGenerator::fastAToFastaBP: Empty sequence names are not supported.\n");
}

TEST(FastaBPDecoder, LookupsAndBlocks)
{
	// The first sequence is exactly one block long, the second is one short block and the third
	// has no bases at all.
	std::string const fasta = ">chr1 dna:chromosome chromosome:GRCh38\r\n" + std::string(65536, 'A') + "\r\n>chr2\nAC\n>empty\n";
	std::string const file = pack(fasta, 65536);
	std::istringstream in(file);
	FastaBPDecoder const dec(in, true);
	ASSERT_EQ(dec.getNumSeq(), 3u);
	EXPECT_EQ(dec.getBlockSize(), 65536u);

	// a sequence of exactly one full block decodes completely
	auto const A = dec.decodeSequence(in, 0);
	EXPECT_EQ(std::string(A.begin(), A.end()), std::string(65536, 'A'));
	// A second block here would mean that an empty short block had been written after the full
	// one.
	EXPECT_EQ(dec.getNumBlocks(in, 0), 1u);
	EXPECT_EQ(dec.getSequenceLength(in, 1), 2u);

	// names up to their first white space, as the names of a BAM header
	EXPECT_EQ(dec.getSequenceName(in, 0), "chr1 dna:chromosome chromosome:GRCh38\r");
	EXPECT_EQ(dec.getShortName(in, 0), "chr1");
	EXPECT_EQ(dec.getSequenceIdByName(in, "chr1"), 0u);
	// The name asked for is also cut at its first white space, so the word "other" plays no part.
	EXPECT_EQ(dec.getSequenceIdByName(in, "chr2 other"), 1u);
	EXPECT_EQ(orvanetest::thrownMessage([&] { dec.getSequenceIdByName(in, "chr3"); }, "(none)"),
		"FastaBPDecoderTemplate::getSequenceIdByName(chr3): sequence is not in the file\n");

	// an empty sequence decodes as empty but has no block 0
	EXPECT_EQ(dec.decodeSequence(in, 2).size(), 0u);
	EXPECT_EQ(orvanetest::thrownMessage([&] { dec.getSequenceDecoder(in, 2, 0); }, "(none)"),
		"FastaBPDecoderTemplate::readSequencePointer: block id 0 is out of range for sequence 2\n");
	EXPECT_EQ(orvanetest::thrownMessage([&] { dec.decodeSequence(in, 3); }, "(none)"),
		"FastaBPDecoderTemplate::readSequencePointer: sequence id 3 is out of range.\n");

	// block by block from a block in the middle, each block decoder reading to the sequence's end
	std::mt19937 rng(2);
	std::string const seq = randomBases(rng, 23, "ACGTNR");
	std::string const small = pack(">x\n" + seq + "\n", 5);
	std::istringstream sin(small);
	FastaBPDecoder const sdec(sin, true);
	ASSERT_EQ(sdec.getNumBlocks(sin, 0), 5u);
	// 23 bases in blocks of 5 make five blocks, the last one with 3 bases.
	for (uint64_t b = 0; b < 5; ++b)
	{
		SCOPED_TRACE(b);
		auto D = sdec.getSequenceDecoder(sin, 0, b);
		std::string got;
		char buf[5];
		int64_t r;
		// A read gives the number of bases stored, and 0 once the sequence has ended.
		while ((r = D->read(buf, 5)) > 0)
			got.append(buf, r);
		EXPECT_EQ(got, normalise(seq.substr(5 * b)));
		char tiny[4];
		// D has been read to its end, so the small buffer needs a new decoder that still stands at
		// block b.
		auto E = sdec.getSequenceDecoder(sin, 0, b);
		// The last block has only 3 bases, which would fit into 4 bytes, so the error is expected
		// just for the full blocks.
		if (b < 4)
		{
			EXPECT_EQ(orvanetest::thrownMessage([&] { E->read(tiny, 4); }, "(none)"),
				"FastaBPSequenceDecoder::read(): buffer is too small for block data\n");
		}
	}
}

TEST(FastaBPDecoder, DamagedFiles)
{
	// sequence "s" of 8 bases in two blocks of encoding 0 (at 24 and 40)
	std::string const good = pack(">s\nACGTTGCA\n>t\nAC\n", 4);
	// The undamaged file must decode, or the messages below would not show the effect of the
	// damage.
	ASSERT_EQ(unpack(good).size(), 2u);
	// Flipping bits with a nonzero mask changes the byte whatever its value was. The file is
	// copied, so the cases do not affect each other.
	auto damaged = [&](uint64_t const offset, int const xorWith) {
		std::string f = good;
		f[offset] = static_cast<char>(f[offset] ^ xorWith);
		return f;
	};
	auto replaced = [&](uint64_t const offset, std::string const & with) {
		std::string f = good;
		f.replace(offset, with.size(), with);
		return f;
	};
	// The file ends with the number of sequences, two sequence offsets and the index offset, 8 +
	// 16 + 8 bytes. For this file of 176 bytes the position is 144, and the first sequence offset
	// follows at 152.
	uint64_t const metapos = good.size() - 8 - 8 - 16;
	struct Case
	{
		char const * what;
		std::string file;
		std::string message;
	};
	// Most offsets follow from the layout: byte 25 holds the packed bases of the first block, 32
	// its letter checksum, 56 the sequence length, 64 the name length and 72 the first block
	// offset. The final case reaches the short block of t at 96 by stepping back over the index,
	// t's information and the block, then adds 1 for its count byte.
	std::vector<Case> const cases = {
		{ "a file of 7 bytes", good.substr(0, 7), "FastaBPDecoderTemplate::readBlockSize(): EOF/error while reading magic\n" },
		{ "a wrong magic", replaced(7, bytes({ 1 })), "FastaBPDecoderTemplate::readBlockSize(): magic is wrong, this is not a fab file\n" },
		{ "a block size of 0", replaced(8, number(0)), "FastaBPDecoderTemplate::readBlockSize(): block size 0 is invalid\n" },
		// the last 8 bytes of a cut file are some bytes of the index
		{ "a cut file", good.substr(0, good.size() - 3), "FastaBPDecoderTemplate: index offset " },
		{ "a packed byte changed: the letters change first", damaged(25, 0x01),
			"FastaBPSequenceDecoder::read(): crc error on uncompressed data in block 0 of sequence s\n" },
		{ "the stored letter CRC changed", damaged(32, 0x80),
			"FastaBPSequenceDecoder::read(): crc error on uncompressed data in block 0 of sequence s\n" },
		{ "the stored packed-data CRC changed", damaged(40 + 8 + 4 + 3, 0x01),
			"FastaBPSequenceDecoder::read(): crc error on compressed data in block 1 of sequence s\n" },
		{ "a block type of 3", replaced(40, bytes({ 3 })), "FastaBPSequenceDecoder::read(): EOF/error while reading block type\n" },
		{ "a huge sequence length", replaced(56, number(1ull << 40)),
			"FastaBPDecoderTemplate::readSequenceInfo: length 1099511627776 of sequence s does not fit the file\n" },
		{ "a name length beyond the file", replaced(64, bytes({ 0x7F })), "FastAInfo(std::istream &): name length 127 is out of range\n" },
		{ "a block offset beyond the index", replaced(72, number(1ull << 50)),
			"FastaBPDecoderTemplate: block offset 1125899906842624 is out of range for a file of " + std::to_string(good.size()) + " bytes\n" },
		{ "a sequence offset not on a multiple of 8", replaced(metapos + 8, number(57)),
			"FastaBPDecoderTemplate: sequence information offset 57 is out of range for a file of " + std::to_string(good.size()) + " bytes\n" },
		{ "a wrong number of sequences", replaced(metapos, number(1ull << 60)),
			"FastaBPDecoderTemplate::readNumSeq(): number of sequences 1152921504606846976 does not fit the index\n" },
		{ "a short block count of 0", replaced(good.size() - 40 - 24 - 16 + 1, bytes({ 0 })),
			"FastaBPSequenceDecoder::read(): short block has invalid base count 0 in block 0 of sequence t\n" },
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.what);
		// Most damage is met while decoding sequence 0, but a case whose message names sequence t
		// has to decode sequence 1.
		uint64_t const id = (c.message.find("sequence t") != std::string::npos) ? 1 : 0;
		std::string const message = decodeError(c.file, id);
		// A message that ends in a newline is compared whole. One without it is only a beginning,
		// used where the rest depends on which bytes happen to be read as an offset.
		if (c.message.back() == '\n')
			EXPECT_EQ(message, c.message);
		else
			EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
	}

	// without CRC checks a changed packed byte goes unnoticed: the letters differ
	auto const R = unpack(damaged(25, 0x01), false);
	// The byte 0x1B became 0x1A, so the last two bits changed from 11 to 10 and the T of ACGT
	// reads as G.
	EXPECT_EQ(R[0].second, "ACGGTGCA");
}

TEST(FastaBPDecoder, AgreesWithSamtoolsFaidx)
{
	if (std::system("samtools --version > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "samtools is not installed";
	orvanetest::ScratchDirectory dir("fabp");
	std::mt19937 rng(23);
	std::string fasta;
	std::vector<std::string> names;
	for (unsigned int i = 0; i < 6; ++i)
	{
		// A length of at least 1 keeps the later modulo by the sequence size defined. Odd
		// sequences contain N and ambiguity codes, so all block encodings can occur.
		std::string const seq = randomBases(rng, 1 + rng() % 20000, i % 2 ? "ACGTacgtNNNNRYKM" : "ACGT");
		names.push_back("ref" + std::to_string(i));
		fasta += wrap(names.back() + " description " + std::to_string(i), seq, 50 + 10 * i);
	}
	std::string const fa = dir("ref.fa");
	// The temporary stream is closed at the end of this statement, so the text is in the file
	// before it is converted and before samtools opens it.
	std::ofstream(fa, std::ios::binary) << fasta;
	std::string const fabp = dir("ref.fa.fabp");
	// Blocks of 4096 bases split the longer sequences, which can have up to 20000 bases, into as
	// many as five blocks.
	FastABPGenerator::fastAFileToFastaBPFile(fa, fabp, nullptr, 4096);

	// samtools faidx output: header line, then the bases wrapped at 60
	auto faidx = [&](std::string const & region) {
		std::string const cmd = "samtools faidx '" + fa + "' '" + region + "'";
		FILE * f = ::popen(cmd.c_str(), "r");
		std::string out;
		char buf[4096];
		size_t n;
		while ((n = ::fread(buf, 1, sizeof(buf), f)) > 0)
			out.append(buf, n);
		// The exit status is known only after the pipe has been read to its end and closed.
		EXPECT_EQ(::pclose(f), 0) << cmd;
		std::string bases;
		std::istringstream lines(out);
		std::string line;
		// The first line is the header and is not part of the bases.
		std::getline(lines, line);
		while (std::getline(lines, line))
			bases += line;
		// Lower-case letters in the samtools output have to be normalised, since the packed format
		// does not keep case.
		return normalise(bases);
	};

	std::ifstream in(fabp, std::ios::binary);
	FastaBPDecoder const dec(in, true);
	ASSERT_EQ(dec.getNumSeq(), names.size());
	for (auto const & name : names)
	{
		SCOPED_TRACE(name);
		uint64_t const id = dec.getSequenceIdByName(in, name);
		auto const A = dec.decodeSequence(in, id);
		std::string const seq(A.begin(), A.end());
		EXPECT_EQ(seq, faidx(name));
		uint64_t const from = rng() % seq.size();
		// The remaining length is at least 1, so to lies between from and the last base, and the
		// range is never empty.
		uint64_t const to = from + rng() % (seq.size() - from);
		// Both ends count from 0 and are inclusive here, while samtools regions count from 1: from
		// 0 to 9 becomes 1-10.
		EXPECT_EQ(seq.substr(from, to - from + 1), faidx(name + ":" + std::to_string(from + 1) + "-" + std::to_string(to + 1)));
	}
}

TEST(FastABPGenerator, FileIsRenamedIntoPlaceOnlyWhenComplete)
{
	orvanetest::ScratchDirectory dir("fabp");
	std::string const fa = dir("in.fa");
	std::ofstream(fa, std::ios::binary) << ">a\nACGT\n";
	std::string const fabp = dir("in.fa.fabp");
	// The 96 bytes are 24 up to the block, 16 for the block, 24 for the sequence information and
	// 32 for the zero bytes and index.
	EXPECT_EQ(FastABPGenerator::fastAFileToFastaBPFile(fa, fabp, nullptr, 65536), 96u);
	// A directory listing has no fixed order, so it is sorted before the comparison.
	auto files = dir.files();
	std::sort(files.begin(), files.end());
	EXPECT_EQ(files, std::vector<std::string>({ "in.fa", "in.fa.fabp" }));

	// a read error of the input names the file and leaves neither the final nor a temporary file
	// (reading /proc/self/mem at offset 0 fails with EIO)
	std::string const fabp2 = dir("mem.fabp");
	std::string const message = orvanetest::thrownMessage([&] {
		FastABPGenerator::fastAFileToFastaBPFile("/proc/self/mem", fabp2, nullptr, 65536);
	}, "(none)");
	EXPECT_NE(message.find("/proc/self/mem"), std::string::npos) << message;
	// The two files from the successful run are still the only ones.
	EXPECT_EQ(dir.files().size(), 2u);

	// an input that cannot be opened
	EXPECT_NE(orvanetest::thrownMessage([&] {
		FastABPGenerator::fastAFileToFastaBPFile(dir("missing.fa"), fabp2, nullptr, 65536);
	}, "(none)"), "(none)");
	EXPECT_EQ(dir.files().size(), 2u);
}

TEST(FastABPGenerator, FullDiskLeavesNoFile)
{
	orvanetest::ScratchDirectory dir("fabp");
	std::string const fa = dir("in.fa");
	std::mt19937 rng(4);
	// 100000 bases need about 25000 bytes even at four a byte, well above the limit of 4096. The
	// input is larger still, so it has to be written before the limit is set.
	std::ofstream(fa, std::ios::binary) << wrap("a", randomBases(rng, 100000, "ACGT"), 60);
	std::string const fabp = dir("in.fa.fabp");
	std::string message;
	{
		// The limit lives only for this inner block, so the checks that follow run without it.
		orvanetest::FileSizeLimit const limit(4096);
		message = orvanetest::thrownMessage([&] { FastABPGenerator::fastAFileToFastaBPFile(fa, fabp, nullptr, 65536); }, "(none)");
	}
	// the temporary file beside the final one is named
	std::string const prefix = "FastABPGenerator::fastAFileToFastaBPFile: failed to write " + dir.path + "/";
	EXPECT_EQ(message.substr(0, prefix.size()), prefix);
	EXPECT_NE(message.find(".fabptmp\n"), std::string::npos) << message;
	// Neither the final file nor the partly written temporary one may remain.
	EXPECT_EQ(dir.files(), std::vector<std::string>({ "in.fa" }));
}
