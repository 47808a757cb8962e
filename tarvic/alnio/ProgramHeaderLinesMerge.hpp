/*
 * ProgramHeaderLinesMerge: merges the @PG lines of several header texts into one chain.
 *
 * IDs that occur in more than one line get "_<n>" (counted per ID in input and line order) and,
 * if still taken, apostrophes. PP links are rewritten to the new IDs; the root lines of input
 * i > 0 link to the chain end of input i-1 when that input has @PG lines. pgtext holds the
 * rebuilt lines, each followed by "\n". mapPG(i, id) gives the new ID of input i's ID `id`
 * and throws "Unknown PG id in mapPG: <id>" when input i has no such ID. The constructor
 * throws the @PG line checks' errors (missing or duplicate ID, unknown PP, no root).
 */
#ifndef TARVIC_ALNIO_PROGRAMHEADERLINESMERGE_HPP
#define TARVIC_ALNIO_PROGRAMHEADERLINESMERGE_HPP

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct ProgramHeaderLinesMerge
		{
			std::string pgtext;
			std::vector<std::string> ids;
			// per input: its own IDs in ascending order, each with its position in that order
			std::vector<std::map<std::string, uint64_t> > tries;
			std::vector<std::vector<uint64_t> > idmaps;

			explicit ProgramHeaderLinesMerge(std::vector<std::string const *> const & texts);

			std::string const & mapPG(uint64_t const input, std::string const & id) const;
		};
	}
}
#endif
