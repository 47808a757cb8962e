/*
 * FastAIndex: a loaded FASTA index (.fai, five tab-separated columns per sequence: name, length,
 * offset of the first base, bases per line, bytes per line) and the reading of one sequence's
 * bases from the FASTA file through it.
 *
 * FastAIndex(stream) reads index text: empty lines and lines with fewer than five fields are
 * skipped; a number field that does not start with a digit fails with "FastAIndexEntry::
 * parseNumber(): cannot parse <text> as number" (the line-value fields also take -1, written for
 * a sequence without lines). load(fileName) opens and reads a file. Names are looked up by their
 * short form (up to the first white space); a later entry with the same short name wins.
 *
 * readSequence(stream, id) returns exactly length bytes (the bases as stored) read from an open
 * FASTA stream; an id out of range, a short read, or an index whose line layout cannot describe
 * the sequence throws a TarvicException. All messages end with a line end.
 */
#ifndef TARVIC_FASTX_FASTAINDEX_HPP
#define TARVIC_FASTX_FASTAINDEX_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/fastx/FastAIndexEntry.hpp>

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvic
{
	namespace fastx
	{
		struct FastAIndex
		{
			typedef std::unique_ptr<FastAIndex> unique_ptr_type;

			std::vector<FastAIndexEntry> sequences;
			std::map<std::string, uint64_t> shortNameToId;

			FastAIndex() {}
			explicit FastAIndex(std::istream & in);

			static unique_ptr_type load(std::string const & fileName);

			uint64_t size() const { return sequences.size(); }
			FastAIndexEntry operator[](uint64_t const i) const { return sequences.at(i); }

			// The prefix of text before its first white-space character (all of it when none).
			static std::string computeShortName(std::string const & text);
			// An unsigned decimal number at the start of text; throws when text does not start
			// with a digit or the number does not fit 64 bits.
			static uint64_t parseNumber(std::string const & text);

			// The id of the entry whose short name equals the short form of name; throws when none.
			uint64_t getSequenceIdByName(std::string const & name) const;

			tarvic::autoarray::AutoArray<char> readSequence(std::istream & in, int64_t const id) const;
		};
	}
}
#endif
