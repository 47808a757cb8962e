/*
 * FastAIndexGenerator: writes the FASTA index (.fai) of a FASTA file, and on request a file of
 * the full header lines (one line per sequence: the header after '>'), when they are missing or
 * older than the FASTA file.
 *
 * Index lines: short name (header up to the first white space), number of bases, byte offset of
 * the first base, bases per line and bytes per line (line end included; -1 for both when the
 * sequence has no line). A sequence line's bases are its bytes before the first white space.
 *
 * The line layout must be regular, as a reader of the index assumes: inside a sequence every line
 * but the last has the bases and the width of the first, and no line holds more bases than the
 * first. Otherwise generation fails with a TarvicException naming the sequence and the line
 * ("... line lengths vary inside sequence ..." or "... holds bases after a line without bases"),
 * and no index is put in place. A header without a name ('>' followed by white space or nothing)
 * fails as well.
 *
 * writeIndex(fasta, index, longNames) does the work on streams (longNames may be null).
 * generate(...) writes through temporary files (tempName + ".faitmp" / ".longnametmp", default
 * a name derived from indexName), registered for removal, and renames them into place; it fails
 * with "[E] FastAIndexGenerator::generate: unable to write output" when an output fails.
 */
#ifndef TARVIC_FASTX_FASTAINDEXGENERATOR_HPP
#define TARVIC_FASTX_FASTAINDEXGENERATOR_HPP

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		struct FastAIndexGenerator
		{
			static void writeIndex(std::istream & fasta, std::ostream & index, std::ostream * longNames);

			// True when the index is missing or older than the FASTA file, or when a long-name
			// file is asked for (non-empty name) and it is missing or older than the FASTA file.
			static bool needRun(std::string const & fastaName, std::string const & indexName, std::string const & longNameFile = std::string());

			// Writes the index (and the long-name file when named) when needRun says so; does
			// nothing otherwise. With verbose above 0 reports on standard error.
			static void generate(std::string const & fastaName, std::string const & indexName, int const verbose = 0,
				std::string const & longNameFile = std::string(), std::string const & tempName = std::string());
		};
	}
}
#endif
