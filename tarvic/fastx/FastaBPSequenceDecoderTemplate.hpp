/*
 * FastaBPSequenceDecoderTemplate: decodes the blocks of one sequence of a packed FASTA file
 * (format: FastABPGenerator.hpp), one block per read() call.
 *
 * The constructor takes a stream positioned at a block's flag byte (the stream is not owned and
 * is moved by every read), the file's block size B and whether to check both CRC-32 values of
 * every block. The form with a FastaBPBlockOrigin also knows the file size, which bounds every
 * length before it is used, and the sequence's name and first block number, which the CRC
 * errors name.
 *
 * read(buffer, capacity) writes the bases of the next block as letters (two- and three-bit codes
 * through remap_type::remapChar, four-bit codes as the letters of "=ACMGRSVTWYHKDBN") and returns
 * their number; after the sequence's short last block it returns 0 for ever. After a full last
 * block the next bytes are no block: the caller stops by the sequence's length or block count.
 * Errors (TarvicException, messages ending in a line end): the end of the file inside a block,
 * a block type of 3, a capacity below the block's base count, a short block's count of 0 or not
 * below B, a block reaching past the end of the file, and with CRC checks a CRC mismatch.
 */
#ifndef TARVIC_FASTX_FASTABPSEQUENCEDECODERTEMPLATE_HPP
#define TARVIC_FASTX_FASTABPSEQUENCEDECODERTEMPLATE_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/hashing/Crc32.hpp>
#include <tarvic/util/UTF8.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		// Where a block decoder starts: the file size (UINT64_MAX when unknown), the sequence's
		// name and the number of the first block it reads.
		struct FastaBPBlockOrigin
		{
			uint64_t fileSize;
			std::string sequenceName;
			uint64_t blockNumber;

			FastaBPBlockOrigin() : fileSize(UINT64_MAX), sequenceName(), blockNumber(0) {}
			FastaBPBlockOrigin(uint64_t const rfileSize, std::string const & rname, uint64_t const rblock)
			: fileSize(rfileSize), sequenceName(rname), blockNumber(rblock) {}
		};

		template<typename remap_type>
		struct FastaBPSequenceDecoderTemplate
		{
			typedef FastaBPSequenceDecoderTemplate<remap_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			private:
			std::istream & in;
			uint64_t const blocksize;
			tarvic::autoarray::AutoArray<uint8_t> packed;
			bool lastblock;
			bool const checkcrc;
			FastaBPBlockOrigin origin;
			// letters of every byte value for the three encodings
			char acgt[256][4];
			char acgtn[256][3];
			char iupac[256][2];

			[[noreturn]] void fail(std::string const & what, bool const withOrigin = false) const
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << "FastaBPSequenceDecoder::read(): " << what;
				if (withOrigin && origin.sequenceName.size())
					lme.getStream() << " in block " << origin.blockNumber << " of sequence " << origin.sequenceName;
				lme.getStream() << std::endl;
				lme.finish();
				throw lme;
			}

			void setupTables()
			{
				char const * const sym4 = "=ACMGRSVTWYHKDBN";
				for (unsigned int e = 0; e < 256; ++e)
				{
					for (unsigned int j = 0; j < 4; ++j)
						acgt[e][j] = remap_type::remapChar((e >> (6 - 2 * j)) & 3);
					acgtn[e][0] = remap_type::remapChar((e / 25) % 5);
					acgtn[e][1] = remap_type::remapChar((e / 5) % 5);
					acgtn[e][2] = remap_type::remapChar(e % 5);
					iupac[e][0] = sym4[e >> 4];
					iupac[e][1] = sym4[e & 0xF];
				}
			}

			void decodeACGT(char * out, uint64_t const m) const
			{
				uint64_t const full = m / 4;
				for (uint64_t i = 0; i < full; ++i, out += 4)
					std::memcpy(out, acgt[packed[i]], 4);
				for (uint64_t j = 0; j < m % 4; ++j)
					*(out++) = acgt[packed[full]][j];
			}

			void decodeACGTN(char * out, uint64_t const m) const
			{
				uint64_t const full = m / 3;
				for (uint64_t i = 0; i < full; ++i, out += 3)
					std::memcpy(out, acgtn[packed[i]], 3);
				for (uint64_t j = 0; j < m % 3; ++j)
					*(out++) = acgtn[packed[full]][j];
			}

			void decodeIUPAC(char * out, uint64_t const m) const
			{
				uint64_t const full = m / 2;
				for (uint64_t i = 0; i < full; ++i, out += 2)
					std::memcpy(out, iupac[packed[i]], 2);
				if (m % 2)
					*out = iupac[packed[full]][0];
			}

			uint32_t readCrc(uint8_t const * p) const
			{
				return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
			}

			public:
			FastaBPSequenceDecoderTemplate(std::istream & rin, uint64_t const rblocksize, bool const rcheckcrc)
			: FastaBPSequenceDecoderTemplate(rin, rblocksize, rcheckcrc, FastaBPBlockOrigin()) {}

			FastaBPSequenceDecoderTemplate(std::istream & rin, uint64_t const rblocksize, bool const rcheckcrc, FastaBPBlockOrigin const & rorigin)
			: in(rin), blocksize(rblocksize),
			  // packed data never exceeds the file, whatever block size a damaged header claims
			  packed(std::min<uint64_t>((rblocksize + 1) / 2, rorigin.fileSize), false),
			  lastblock(false), checkcrc(rcheckcrc), origin(rorigin)
			{
				setupTables();
			}

			int64_t read(char * const buffer, uint64_t const capacity)
			{
				if (lastblock)
					return 0;

				int const flag = in.get();
				if (flag < 0)
					fail("EOF/error while reading block flags");
				uint64_t consumed = 1;

				uint64_t m = blocksize;
				if (flag & 4)
				{
					lastblock = true;
					m = tarvic::util::UTF8::decodeUTF8(in, consumed);
					if (m == 0 || m >= blocksize)
						fail("short block has invalid base count " + std::to_string(m), true);
				}

				if (capacity < m)
					fail("buffer is too small for block data");

				uint64_t packedlen = 0;
				switch (flag & 3)
				{
					case 0: packedlen = (m + 3) / 4; break;
					case 1: packedlen = (m + 2) / 3; break;
					case 2: packedlen = (m + 1) / 2; break;
					default: fail("EOF/error while reading block type");
				}
				if (packedlen > packed.size())
					fail("block extends beyond the end of the file", true);
				in.read(reinterpret_cast<char *>(packed.begin()), static_cast<std::streamsize>(packedlen));
				if (static_cast<uint64_t>(in.gcount()) != packedlen)
					fail("input failure");
				consumed += packedlen;

				switch (flag & 3)
				{
					case 0: decodeACGT(buffer, m); break;
					case 1: decodeACGTN(buffer, m); break;
					default: decodeIUPAC(buffer, m); break;
				}

				uint8_t tail[8];
				uint64_t const pad = (8 - (consumed % 8)) % 8;
				in.read(reinterpret_cast<char *>(tail), static_cast<std::streamsize>(pad));
				if (static_cast<uint64_t>(in.gcount()) != pad)
					fail("EOF/error while aligning file to 8 byte boundary");

				in.read(reinterpret_cast<char *>(tail), 8);
				if (in.gcount() != 8)
					fail("EOF/error while reading block crc");

				if (checkcrc)
				{
					if (tarvic::hashing::Crc32::crc32_8bytes(buffer, m, 0) != readCrc(tail))
						fail("crc error on uncompressed data", true);
					if (tarvic::hashing::Crc32::crc32_8bytes(packed.begin(), packedlen, 0) != readCrc(tail + 4))
						fail("crc error on compressed data", true);
				}

				origin.blockNumber += 1;
				return static_cast<int64_t>(m);
			}
		};
	}
}
#endif
