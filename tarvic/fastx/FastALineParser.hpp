/*
 * FastALineParser: classifies the lines of a FASTA text read from a caller's stream.
 *
 * The constructor reads and discards everything before the first '>' (or the whole input when
 * there is none). getNextLine(info) then gives one line per call:
 * - an identifier line (type 0): the first non-blank character of the line is '>'; info.line
 *   points after it and info.linelen counts the rest of the line without its '\n' (inner and
 *   trailing blanks and a carriage return stay part of it). The text is also kept as the last
 *   identifier (getIdentifier());
 * - a base line (type 1): every white-space byte of the line dropped and every other byte
 *   normalised by FastAMapTable (upper-case IUPAC letters, 'N' for everything else); the length
 *   is the number of bases kept, 0 for an empty or blank line;
 * - the end of input (type 2, result false).
 * The pointer stays valid until the next getNextLine. putback(info) makes the next getNextLine
 * return info again (one line of put-back).
 *
 * The parser reads ahead of the line it returns, in large pieces straight from the stream's
 * buffer; it owns the rest of the caller's stream. A read error that the stream's buffer
 * reports by an exception (as the streams opened by name do, naming the file) passes through; a
 * stream that is bad before or after a read throws "FastALineParser: failed to read input".
 * Memory: the line buffer grows to the longest line (after compaction of base lines).
 */
#ifndef TARVIC_FASTX_FASTALINEPARSER_HPP
#define TARVIC_FASTX_FASTALINEPARSER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/fastx/FastALineParserLineInfo.hpp>
#include <tarvic/fastx/FastAMapTable.hpp>
#include <tarvic/fastx/SpaceTable.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		struct FastALineParser
		{
			typedef FastALineParser this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			private:
			std::unique_ptr<std::istream> Pistr;
			std::istream & in;
			SpaceTable const spaceTable;
			FastAMapTable const mapTable;
			tarvic::autoarray::AutoArray<char> linebuffer;
			tarvic::autoarray::AutoArray<char> idbuffer;
			int64_t idlen;
			bool putbackflag;
			FastALineParserLineInfo putbackline;

			// bytes read ahead from the stream: [readp, reade) not yet taken
			tarvic::autoarray::AutoArray<char> readahead;
			char const * readp;
			char const * reade;
			bool readeof;
			// one table for the base lines: 0 for white space, else the normalised byte
			uint8_t compactTable[256];

			bool fillReadAhead();
			void appendLine(uint64_t & len, char const * a, char const * e, bool compact);

			public:
			explicit FastALineParser(std::istream & rin);
			FastALineParser(FastALineParser const &) = delete;
			FastALineParser & operator=(FastALineParser const &) = delete;

			bool getNextLine(FastALineParserLineInfo & info);
			void putback(FastALineParserLineInfo const & info);

			// the text of the last identifier line (empty before the first)
			std::string getIdentifier() const;
		};
	}
}
#endif
