/*
 * Converts FASTA text to a block-packed binary file in one forward pass, without seeking in the
 * output. Each sequence is cut into blocks of B bases, and BlockPacker picks the densest of three
 * encodings for each block. CountingWriter tracks the position, from which padding and stored
 * offsets are derived. The offsets are collected in memory and written after the data they point
 * to: block offsets behind their sequence, sequence offsets in an index at the end. The file-level
 * function writes to a temporary file and renames it once everything has succeeded.
 */
#include <tarvic/fastx/FastABPGenerator.hpp>
#include <tarvic/alnio/BamSeqEncodeTable.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastADefinedBasesTable.hpp>
#include <tarvic/fastx/FastAInfo.hpp>
#include <tarvic/fastx/FastAStreamSet.hpp>
#include <tarvic/hashing/Crc32.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>
#include <tarvic/util/UTF8.hpp>

#include <cassert>
#include <cstring>
#include <vector>

namespace
{
	// The output stream with the count of every byte handed to it.
	struct CountingWriter
	{
		std::ostream & out;
		// Counts from construction, not from the stream's own position, so stored offsets are
		// relative to the first byte written here. Bytes sent to out directly must be added by
		// hand, or all later offsets and padding are wrong.
		uint64_t pos;

		explicit CountingWriter(std::ostream & rout) : out(rout), pos(0) {}

		void put(uint8_t const c)
		{
			out.put(static_cast<char>(c));
			++pos;
		}
		void write(char const * p, uint64_t const n)
		{
			out.write(p, static_cast<std::streamsize>(n));
			pos += n;
		}
		void number(uint64_t const v) { pos += tarvic::util::NumberSerialisation::serialiseNumber(out, v); }
		void utf8(uint64_t const v)
		{
			if (v >= (static_cast<uint64_t>(1) << 31))
				tarvic::util::UTF8::lengthUTF8(UINT32_MAX); // throws the writer's range error
			pos += tarvic::util::UTF8::encodeUTF8(static_cast<uint32_t>(v), out);
		}
		// Stores the most significant byte first, whatever the machine's byte order: 0x01020304
		// becomes the bytes 1, 2, 3, 4.
		void crc(uint32_t const v)
		{
			char const b[4] = { static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v) };
			write(b, 4);
		}
		// Fills up to the next multiple of 8 with zeros. At pos 13 it writes 3 bytes; at pos 16
		// the outer modulo turns 8 into 0 and nothing is written.
		void pad()
		{
			static char const zeros[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
			write(zeros, (8 - (pos % 8)) % 8);
		}
	};

	[[noreturn]] void throwMessage(std::string const & text)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << text << std::endl;
		lme.finish();
		throw lme;
	}

	// Classifies and packs one block of bases at a time; one block buffer and one output buffer
	// serve the whole run.
	struct BlockPacker
	{
		typedef tarvic::fastx::FastABPGenerator::block_encoding block_encoding_type;

		// Must stay declared before block and packed, whose sizes are computed from it during
		// construction.
		uint64_t const B;
		uint8_t upper[256];
		tarvic::fastx::FastADefinedBasesTable const defined;
		tarvic::alnio::BamSeqEncodeTable const code4;
		// Has codes for upper-case letters only, so a block has to be upper-cased before it is
		// packed. The value 4 is the digit for N in packACGTN; packACGT must not meet it, as it
		// does not fit into two bits.
		uint8_t code2[256];
		// symbol class bits: 0 for A, C, G, T, 1 for N, 2 for everything else
		uint8_t classBits[256];
		tarvic::autoarray::AutoArray<char> block;
		// Sized for the widest encoding, two bases per byte; the other two encodings never need
		// more for the same number of bases.
		tarvic::autoarray::AutoArray<uint8_t> packed;
		uint64_t blocksOfEncoding[3];

		explicit BlockPacker(uint64_t const rB) : B(rB), defined(), code4(), block(B, false), packed((B + 1) / 2, false)
		{
			for (unsigned int b = 0; b < 256; ++b)
			{
				upper[b] = (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 'a' + 'A') : static_cast<uint8_t>(b);
				code2[b] = 4;
				classBits[b] = 2;
			}
			classBits['N'] = 1;
			code2['A'] = 0;
			code2['C'] = 1;
			code2['G'] = 2;
			code2['T'] = 3;
			for (char const * p = "ACGT"; *p; ++p)
				classBits[static_cast<uint8_t>(*p)] = 0;
			for (auto & c : blocksOfEncoding)
				c = 0;
		}

		// Packs four bases per byte, the first in the top two bits: ACGT gives 0, 1, 2, 3 and thus
		// 0x1B. A remainder is packed from the top as well, with the unused low bits zero, so GT
		// alone gives 0xB0. Returns the number of bytes used.
		uint64_t packACGT(uint64_t const m)
		{
			uint8_t const * const p = reinterpret_cast<uint8_t const *>(block.begin());
			uint64_t const full = m / 4;
			for (uint64_t i = 0; i < full; ++i)
			{
				uint8_t const * const q = p + 4 * i;
				packed[i] = static_cast<uint8_t>((code2[q[0]] << 6) | (code2[q[1]] << 4) | (code2[q[2]] << 2) | code2[q[3]]);
			}
			if (m % 4)
			{
				uint8_t v = 0;
				for (uint64_t j = 0; j < m % 4; ++j)
					v |= static_cast<uint8_t>(code2[p[4 * full + j]] << (6 - 2 * j));
				packed[full] = v;
			}
			return (m + 3) / 4;
		}

		// Packs three symbols per byte as base-5 digits, the first with weight 25: ANT gives 0 +
		// 20 + 3 = 23, and the maximum, NNN, is 124. Missing symbols of a last group count as 0,
		// so they look like A and only the block's length tells them apart.
		uint64_t packACGTN(uint64_t const m)
		{
			uint8_t const * const p = reinterpret_cast<uint8_t const *>(block.begin());
			uint64_t const full = m / 3;
			for (uint64_t i = 0; i < full; ++i)
			{
				uint8_t const * const q = p + 3 * i;
				packed[i] = static_cast<uint8_t>(25 * code2[q[0]] + 5 * code2[q[1]] + code2[q[2]]);
			}
			uint64_t const rest = m % 3;
			if (rest == 1)
				packed[full] = static_cast<uint8_t>(25 * code2[p[3 * full]]);
			else if (rest == 2)
				packed[full] = static_cast<uint8_t>(25 * code2[p[3 * full]] + 5 * code2[p[3 * full + 1]]);
			return (m + 2) / 3;
		}

		// Packs two symbols per byte, the first in the high half; an odd last symbol leaves the
		// low half zero. All symbols are checked before any is packed, and an unknown one aborts
		// the conversion by exception. This changes the block buffer, which matters for the
		// checksum taken later.
		uint64_t packIUPAC(std::string const & name, uint64_t const m)
		{
			uint8_t * const p = reinterpret_cast<uint8_t *>(block.begin());
			for (uint64_t i = 0; i < m; ++i)
			{
				if (!(defined[p[i]] || p[i] == 'N'))
					throwMessage("FastABPGenerator::fastAToFastaBP: Sequence " + name + " contains unknown symbol " + std::string(1, static_cast<char>(p[i])));
				// U has no four-bit code: it is stored, and read back, as T
				if (p[i] == 'U')
					p[i] = 'T';
			}
			for (uint64_t i = 0; i + 1 < m; i += 2)
				packed[i / 2] = static_cast<uint8_t>(((code4[p[i]] & 0xF) << 4) | (code4[p[i + 1]] & 0xF));
			if (m % 2)
				packed[m / 2] = static_cast<uint8_t>((code4[p[m - 1]] & 0xF) << 4);
			return (m + 1) / 2;
		}

		// Upper-cases the first m bytes of the block buffer, chooses the encoding and writes the block.
		void writeBlock(CountingWriter & W, std::string const & name, uint64_t const m)
		{
			uint8_t * const p = reinterpret_cast<uint8_t *>(block.begin());
			// the union of the symbol classes tells whether A, C, G, T (and N) make up the block;
			// it needs no per-symbol counters, whose updates would chain from byte to byte
			uint8_t classes = 0;
			for (uint64_t i = 0; i < m; ++i)
			{
				uint8_t const u = upper[p[i]];
				p[i] = u;
				classes |= classBits[u];
			}
			// The class bits are OR-ed, so ACGN gives 1 and ACRN gives 3. Any value with bit 2 set
			// needs the four-bit form, whether or not N occurs too.
			block_encoding_type const enc =
				(classes == 0) ? tarvic::fastx::FastABPGenerator::block_encoding_acgt :
				((classes == 1) ? tarvic::fastx::FastABPGenerator::block_encoding_acgtn : tarvic::fastx::FastABPGenerator::block_encoding_iupac);

			uint64_t packedlen = 0;
			switch (enc)
			{
				case tarvic::fastx::FastABPGenerator::block_encoding_acgt: packedlen = packACGT(m); break;
				case tarvic::fastx::FastABPGenerator::block_encoding_acgtn: packedlen = packACGTN(m); break;
				default: packedlen = packIUPAC(name, m); break;
			}

			// A full block carries no length, since B stands in the file header; a shorter one is
			// flagged in its first byte and followed by its length in bases.
			bool const isShort = m < B;
			W.put(static_cast<uint8_t>(enc | (isShort ? tarvic::fastx::FastABPGenerator::block_flag_short : 0)));
			if (isShort)
				W.utf8(m);
			W.write(reinterpret_cast<char const *>(packed.begin()), packedlen);
			// The padding puts the checksums on a multiple of 8, and as they take 8 bytes
			// together, the next block or the sequence info starts on one too.
			W.pad();
			// Runs after packing on purpose: the checksum covers the bases as they will be read
			// back, upper-cased and with U already turned into T. The second checksum covers the
			// packed bytes without their padding.
			W.crc(tarvic::hashing::Crc32::crc32_8bytes(block.begin(), m, 0));
			W.crc(tarvic::hashing::Crc32::crc32_8bytes(packed.begin(), packedlen, 0));
			blocksOfEncoding[enc] += 1;
		}
	};
}

uint64_t tarvic::fastx::FastABPGenerator::fastAToFastaBP(std::istream & in, std::ostream & out, std::ostream * verbose, uint64_t const B)
{
	// Has to come before the buffers are sized. With B = 0 every read would ask for zero bytes and
	// the block loop would make no progress.
	if (B < 1)
		throwMessage("FastABPGenerator::fastAToFastaBP: block size must be at least 1");

	CountingWriter W(out);
	W.write("FASTABP\0", 8);
	W.number(B);

	FastAStreamSet streams(in);
	BlockPacker packer(B);
	uint64_t totalBases = 0;
	std::vector<uint64_t> infoOffsets;
	std::vector<uint64_t> blockOffsets;
	std::pair<std::string, FastAStream::shared_ptr_type> P;

	while (streams.getNextStream(P))
	{
		// Both references point into P and hold only until the next getNextStream call.
		std::string const & name = P.first;
		FastAStream & stream = *(P.second);
		// A name length in the file is therefore never 0, while the value 0 is written after the
		// last sequence.
		if (name.empty())
			throwMessage("FastABPGenerator::fastAToFastaBP: Empty sequence names are not supported.");

		W.utf8(name.size());
		W.write(name.data(), name.size());
		W.pad();

		blockOffsets.clear();
		uint64_t seqlen = 0;
		[[maybe_unused]] bool shortSeen = false;
		while (stream)
		{
			stream.read(packer.block.begin(), static_cast<std::streamsize>(B));
			uint64_t const m = static_cast<uint64_t>(stream.gcount());
			// A read may deliver nothing, for an empty sequence or when the length is a multiple
			// of B. No block is written then: with B = 4, 8 bases give two full blocks and 10
			// bases give blocks of 4, 4 and 2.
			if (!m)
				continue;
			// only the last block of a sequence can be short
			assert(!shortSeen);
			shortSeen = (m < B);
			blockOffsets.push_back(W.pos);
			seqlen += m;
			packer.writeBlock(W, name, m);
		}

		if (verbose)
			(*verbose) << "[V] processed " << name << " length " << seqlen << std::endl;

		infoOffsets.push_back(W.pos);
		// The info record goes to the stream past the writer, so its size is added to pos here.
		// The sequence's block offsets follow it directly, in block order.
		W.pos += FastAInfo(name, seqlen).serialise(out);
		for (uint64_t const o : blockOffsets)
			W.number(o);
		totalBases += seqlen;
	}
	P.second.reset();

	W.number(0);
	// Taken after the terminating 0 and before the sequence count, so it points at the count. It
	// is written as the very last number, behind the index it locates.
	uint64_t const indexOffset = W.pos;
	W.number(infoOffsets.size());
	for (uint64_t const o : infoOffsets)
		W.number(o);
	W.number(indexOffset);

	if (verbose)
	{
		(*verbose) << "[V] number of sequences        " << infoOffsets.size() << std::endl;
		(*verbose) << "[V] number of A,C,G,T   blocks " << packer.blocksOfEncoding[block_encoding_acgt] << std::endl;
		(*verbose) << "[V] number of A,C,G,T,N blocks " << packer.blocksOfEncoding[block_encoding_acgtn] << std::endl;
		(*verbose) << "[V] number of ambiguity blocks " << packer.blocksOfEncoding[block_encoding_iupac] << std::endl;
		(*verbose) << "[V] file size                  " << W.pos << std::endl;
		(*verbose) << "[V] total number of bases      " << totalBases << std::endl;
		// an input without bases has no rate to give
		(*verbose) << "[V] bits per base              " << (totalBases ? (static_cast<double>(W.pos) * 8.0) / static_cast<double>(totalBases) : 0.0) << std::endl;
	}

	return W.pos;
}

uint64_t tarvic::fastx::FastABPGenerator::fastAFileToFastaBPFile(std::string const & fastaName, std::string const & fabpName,
	std::ostream * verbose, uint64_t const B)
{
	// the temporary file lies beside the final one, so that the rename stays within one file system
	std::string::size_type const slash = fabpName.find_last_of('/');
	// Keeps the slash, so that joining needs no special case: out/x.fabp splits into out/ and
	// x.fabp, and a bare name has an empty directory.
	std::string const dir = (slash == std::string::npos) ? std::string() : fabpName.substr(0, slash + 1);
	std::string const base = (slash == std::string::npos) ? fabpName : fabpName.substr(slash + 1);
	std::string const tempName = dir + tarvic::util::ArgInfo::getDefaultTmpFileName(base) + ".fabptmp";
	// Registered before the file is opened, so the name is already known to the removal container
	// if the run ends early.
	tarvic::util::TempFileRemovalContainer::addTempFile(tempName);

	uint64_t size = 0;
	try
	{
		{
			// The inner scope ends both streams before the rename, so the file is closed when it
			// gets its final name.
			tarvic::aio::InputStreamInstance in(fastaName);
			tarvic::aio::OutputStreamInstance out(tempName);
			try
			{
				size = fastAToFastaBP(in, out, verbose, B);
			}
			catch (...)
			{
				// a full disk shows first as a failed number write: name the file instead
				if (!out)
					throwMessage("FastABPGenerator::fastAFileToFastaBPFile: failed to write " + tempName);
				throw;
			}
			// Pushes out buffered bytes so that a late write error shows in the stream state here,
			// while the rename can still be prevented.
			out.flush();
			if (!out)
				throwMessage("FastABPGenerator::fastAFileToFastaBPFile: failed to write " + tempName);
		}
		tarvic::aio::OutputStreamFactoryContainer::rename(tempName, fabpName);
	}
	catch (...)
	{
		// Reached for failures in conversion, writing and renaming alike; the temporary file is
		// removed and the caller gets the original exception.
		tarvic::aio::FileRemoval::removeFile(tempName);
		throw;
	}
	return size;
}
