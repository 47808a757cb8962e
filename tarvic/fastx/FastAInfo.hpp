/*
 * FastAInfo: the name and length of one sequence of a packed FASTA file (.fabp).
 *
 * On file (the sequence information record): the length as an 8-byte big-endian number, the
 * name's length as a UTF-8 number, the name's bytes, then zero bytes up to a record length that
 * is a multiple of 8 (the record starts on a multiple of 8).
 *
 * serialise(out) writes the record and returns its size, padding included; a name of 2^31 bytes
 * or more throws (the UTF-8 writer), and so does a failed stream at the length field.
 * FastAInfo(in) reads a record from the stream's current position; a record cut short throws
 * "FastAInfo(std::istream &): unexpected EOF/IO failure" (or the number readers' own messages).
 * FastAInfo(in, maxNameLength) refuses a name length above the bound before reading the name
 * ("FastAInfo(std::istream &): name length n is out of range"); readers of a file pass what is
 * left of it. The name is read in pieces in any case.
 */
#ifndef TARVIC_FASTX_FASTAINFO_HPP
#define TARVIC_FASTX_FASTAINFO_HPP

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		struct FastAInfo
		{
			std::string name;
			uint64_t seqlen;

			FastAInfo() : name(), seqlen(0) {}
			FastAInfo(std::string const & rname, uint64_t const rseqlen) : name(rname), seqlen(rseqlen) {}
			explicit FastAInfo(std::istream & in, uint64_t const maxNameLength = UINT64_MAX);

			uint64_t serialise(std::ostream & out) const;
		};
	}
}
#endif
