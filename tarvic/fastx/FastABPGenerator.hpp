/*
 * FastABPGenerator: converts FASTA text into the packed FASTA format (".fabp", magic "FASTABP").
 *
 * File layout (offsets from the first byte; 8-byte numbers big-endian; "pad" is zero bytes up to
 * the next multiple of 8):
 *   header        "FASTABP\0", block size B (8 bytes)
 *   per sequence  name record: name length (UTF-8 number), name, pad
 *                 blocks of B bases (the last one may be shorter), each:
 *                   flag byte (bits 0-1 encoding, bit 2 set for a short block),
 *                   base count m (UTF-8 number, short blocks only), packed bases, pad,
 *                   CRC-32 of the block's letters, CRC-32 of the packed bytes (4 bytes each,
 *                   most significant first)
 *                 sequence information (FastAInfo), block table (offset of each block's flag byte)
 *   8 zero bytes, then the index: number of sequences, offset of each sequence information
 *   last 8 bytes: the offset of the index
 * Encodings: 0 for blocks of A, C, G, T only (two bits per base, first base in the top bits);
 * 1 for A, C, G, T and N (three bases per byte as 25 c0 + 5 c1 + c2, N being 4); 2 for anything
 * else (the four-bit codes of "=ACMGRSVTWYHKDBN", two per byte, first in the high half).
 * U, a defined base with no four-bit code, is stored as T (code 8, as htslib does), and the
 * block's letter CRC is taken over the T that a reader gives back.
 *
 * fastAToFastaBP(in, out, verbose, B) reads FASTA text (FastAStreamSet: upper-case IUPAC letters,
 * everything else N) and writes the packed form; it returns the number of bytes written. B must
 * be at least 1. Progress and statistics go to *verbose when it is not null. Errors
 * (TarvicException): a record with an empty name ("FastABPGenerator::fastAToFastaBP: Empty
 * sequence names are not supported."), a name of 2^31 bytes or more, read errors of the input,
 * and a failed output stream (found where an 8-byte number is written, at the latest at the
 * index). The caller finishes the output (flush, close) and checks it.
 *
 * fastAFileToFastaBPFile(fastaName, fabpName, verbose, B) packs a FASTA file: it writes a
 * temporary file beside fabpName (registered for removal), flushes and checks it and renames it
 * to fabpName only when complete, so that a failed run never leaves a file of the final name.
 * A read error names the FASTA file.
 */
#ifndef TARVIC_FASTX_FASTABPGENERATOR_HPP
#define TARVIC_FASTX_FASTABPGENERATOR_HPP

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		struct FastABPGenerator
		{
			enum block_encoding
			{
				block_encoding_acgt = 0,
				block_encoding_acgtn = 1,
				block_encoding_iupac = 2
			};
			static uint8_t const block_flag_short = 4;
			static uint64_t getDefaultBlockSize() { return 64 * 1024; }

			static uint64_t fastAToFastaBP(std::istream & in, std::ostream & out, std::ostream * verbose, uint64_t const B);
			static uint64_t fastAFileToFastaBPFile(std::string const & fastaName, std::string const & fabpName,
				std::ostream * verbose, uint64_t const B);
		};
	}
}
#endif
