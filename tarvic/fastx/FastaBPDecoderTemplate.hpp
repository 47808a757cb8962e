/*
 * FastaBPDecoderTemplate: random access to a packed FASTA file (format: FastABPGenerator.hpp).
 *
 * The decoder does not hold the file: every call takes the stream, clears its state flags and
 * repositions it, so one decoder serves several streams (one per thread). It is immutable after
 * the constructor, which reads the header's block size, the index offset from the last 8 bytes
 * and the number of sequences, and checks them against the file size.
 *
 * Sequences are numbered in file order (the FASTA file's order). For sequence id:
 * - readSequencePointer: the offset of its sequence information; readSequenceInfo: its name and
 *   length (the stream is then at its block table); getSequenceName, getSequenceLength,
 *   getNumBlocks (ceil(length / B)), getBlockPointer(id, b): the offset of block b;
 * - getSequenceDecoder(id, b): a block decoder positioned at block b, with this decoder's block
 *   size and CRC setting, which names the sequence in its CRC errors;
 * - decodeSequence(id): all bases as letters (A, C, G, T, N and the IUPAC letters; U was stored
 *   as T); a sequence of length 0 gives an empty array;
 * - getShortName(id): the name up to its first white-space character; getSequenceIdByName(name):
 *   the first id whose short name equals the short form of name (one pass over the index), so
 *   that names with descriptions or carriage returns match a BAM header's names.
 * Errors (TarvicException, messages ending in a line end): a wrong magic or a file shorter than
 * a header, an id or block number out of range, offsets and lengths that point outside the file
 * or its index, a sequence that ends before its length, and the block decoder's errors.
 */
#ifndef TARVIC_FASTX_FASTABPDECODERTEMPLATE_HPP
#define TARVIC_FASTX_FASTABPDECODERTEMPLATE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastAIndex.hpp>
#include <tarvic/fastx/FastAInfo.hpp>
#include <tarvic/fastx/FastaBPSequenceDecoderTemplate.hpp>
#include <tarvic/util/NumberSerialisation.hpp>

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <sstream>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		template<typename remap_type>
		struct FastaBPDecoderTemplate
		{
			typedef FastaBPDecoderTemplate<remap_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef FastaBPSequenceDecoderTemplate<remap_type> sequence_decoder_type;
			typedef typename sequence_decoder_type::unique_ptr_type sequence_decoder_pointer_type;

			// the header: 8 bytes of magic and the block size
			static uint64_t const headerSize = 16;

			private:
			uint64_t fileSize;
			uint64_t blocksize;
			uint64_t metapos;
			uint64_t numseq;
			bool checkcrc;

			[[noreturn]] static void fail(std::string const & text)
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << text << std::endl;
				lme.finish();
				throw lme;
			}

			static void seek(std::istream & in, uint64_t const pos)
			{
				in.clear();
				in.seekg(static_cast<std::streamoff>(pos), std::ios::beg);
				if (!in)
					fail("FastaBPDecoderTemplate: cannot seek to file offset " + std::to_string(pos));
			}

			// offset must lie in [lo, hi)
			void checkOffset(char const * what, uint64_t const offset, uint64_t const lo, uint64_t const hi) const
			{
				if (offset < lo || offset >= hi || offset % 8 != 0)
				{
					std::ostringstream ostr;
					ostr << "FastaBPDecoderTemplate: " << what << " " << offset << " is out of range for a file of " << fileSize << " bytes";
					fail(ostr.str());
				}
			}

			void readFileSize(std::istream & in)
			{
				std::streampos const start = in.tellg();
				in.seekg(0, std::ios::end);
				std::streampos const end = in.tellg();
				if (start < 0 || end < 0)
					fail("FastaBPDecoderTemplate: cannot determine the size of the file");
				fileSize = static_cast<uint64_t>(end);
				seek(in, static_cast<uint64_t>(start));
			}

			void readBlockSize(std::istream & in)
			{
				char magic[8];
				in.read(magic, 8);
				if (in.gcount() != 8)
					fail("FastaBPDecoderTemplate::readBlockSize(): EOF/error while reading magic");
				if (std::memcmp(magic, "FASTABP\0", 8) != 0)
					fail("FastaBPDecoderTemplate::readBlockSize(): magic is wrong, this is not a fab file");
				blocksize = tarvic::util::NumberSerialisation::deserialiseNumber(in);
				if (blocksize == 0)
					fail("FastaBPDecoderTemplate::readBlockSize(): block size 0 is invalid");
			}

			void readMetaPos(std::istream & in)
			{
				// header, the 8 zero bytes, the number of sequences and the index offset
				if (fileSize < headerSize + 24)
					fail("FastaBPDecoderTemplate::readMetaPos(): file of " + std::to_string(fileSize) + " bytes is too short");
				seek(in, fileSize - 8);
				metapos = tarvic::util::NumberSerialisation::deserialiseNumber(in);
				checkOffset("index offset", metapos, headerSize + 8, fileSize - 8 - 8 + 1);
			}

			void readNumSeq(std::istream & in)
			{
				seek(in, metapos);
				numseq = tarvic::util::NumberSerialisation::deserialiseNumber(in);
				if (numseq > (fileSize - 16 - metapos) / 8 || metapos + 8 + 8 * numseq != fileSize - 8)
					fail("FastaBPDecoderTemplate::readNumSeq(): number of sequences " + std::to_string(numseq) + " does not fit the index");
			}

			// ceil(n / B) without overflow for any block size
			uint64_t blockCount(uint64_t const n) const { return n / blocksize + ((n % blocksize) ? 1 : 0); }

			public:
			FastaBPDecoderTemplate(std::istream & in, bool const rcheckcrc)
			: fileSize(0), blocksize(0), metapos(0), numseq(0), checkcrc(rcheckcrc)
			{
				readFileSize(in);
				readBlockSize(in);
				readMetaPos(in);
				readNumSeq(in);
			}

			uint64_t getBlockSize() const { return blocksize; }
			uint64_t getNumSeq() const { return numseq; }
			uint64_t size() const { return numseq; }

			uint64_t readSequencePointer(std::istream & in, uint64_t const id) const
			{
				if (id >= numseq)
					fail("FastaBPDecoderTemplate::readSequencePointer: sequence id " + std::to_string(id) + " is out of range.");
				seek(in, metapos + 8 + 8 * id);
				uint64_t const p = tarvic::util::NumberSerialisation::deserialiseNumber(in);
				// a sequence information record is at least 16 bytes and lies before the 8 zero bytes
				checkOffset("sequence information offset", p, headerSize, metapos - 8 - 16 + 1);
				return p;
			}

			// Name and length of the sequence; the stream is left at its block table.
			FastAInfo readSequenceInfo(std::istream & in, uint64_t const id) const
			{
				uint64_t const p = readSequencePointer(in, id);
				seek(in, p);
				FastAInfo const info(in, metapos - p);
				uint64_t const tablepos = static_cast<uint64_t>(in.tellg());
				uint64_t const numblocks = blockCount(info.seqlen);
				// two bits per base at best; the block table lies before the index's 8 zero bytes
				if (info.seqlen / 4 > fileSize || tablepos > metapos - 8 || numblocks > (metapos - 8 - tablepos) / 8)
					fail("FastaBPDecoderTemplate::readSequenceInfo: length " + std::to_string(info.seqlen) + " of sequence " + info.name + " does not fit the file");
				return info;
			}

			std::string getSequenceName(std::istream & in, uint64_t const id) const { return readSequenceInfo(in, id).name; }
			uint64_t getSequenceLength(std::istream & in, uint64_t const id) const { return readSequenceInfo(in, id).seqlen; }
			std::string getShortName(std::istream & in, uint64_t const id) const { return FastAIndex::computeShortName(getSequenceName(in, id)); }

			uint64_t getSequenceIdByName(std::istream & in, std::string const & name) const
			{
				std::string const shortName = FastAIndex::computeShortName(name);
				for (uint64_t id = 0; id < numseq; ++id)
					if (getShortName(in, id) == shortName)
						return id;
				fail("FastaBPDecoderTemplate::getSequenceIdByName(" + name + "): sequence is not in the file");
			}

			uint64_t getNumBlocks(std::istream & in, uint64_t const id) const
			{
				return blockCount(getSequenceLength(in, id));
			}

			uint64_t getBlockPointer(std::istream & in, uint64_t const id, uint64_t const b) const
			{
				uint64_t const n = getNumBlocks(in, id);
				if (b >= n)
				{
					std::ostringstream ostr;
					ostr << "FastaBPDecoderTemplate::readSequencePointer: block id " << b << " is out of range for sequence " << id;
					fail(ostr.str());
				}
				seek(in, static_cast<uint64_t>(in.tellg()) + 8 * b);
				uint64_t const p = tarvic::util::NumberSerialisation::deserialiseNumber(in);
				// a block is at least 16 bytes (flag, data, padding, two CRCs)
				checkOffset("block offset", p, headerSize, metapos - 8 - 16 + 1);
				return p;
			}

			sequence_decoder_pointer_type getSequenceDecoder(std::istream & in, uint64_t const id, uint64_t const b) const
			{
				uint64_t const p = getBlockPointer(in, id, b);
				std::string const name = getSequenceName(in, id);
				seek(in, p);
				return sequence_decoder_pointer_type(new sequence_decoder_type(in, blocksize, checkcrc, FastaBPBlockOrigin(fileSize, name, b)));
			}

			tarvic::autoarray::AutoArray<char> decodeSequence(std::istream & in, uint64_t const id) const
			{
				FastAInfo const info = readSequenceInfo(in, id);
				uint64_t const n = info.seqlen;
				tarvic::autoarray::AutoArray<char> A(n, false);
				if (!n)
					return A;

				sequence_decoder_pointer_type dec = getSequenceDecoder(in, id, 0);
				uint64_t o = 0;
				while (o < n)
				{
					int64_t const r = dec->read(A.begin() + o, n - o);
					if (r <= 0)
						break;
					o += static_cast<uint64_t>(r);
				}
				if (o != n)
					fail("FastaBPDecoderTemplate::decodeSequence: sequence " + info.name + " ends after " + std::to_string(o) + " of its " + std::to_string(n) + " bases");
				return A;
			}
		};
	}
}
#endif
