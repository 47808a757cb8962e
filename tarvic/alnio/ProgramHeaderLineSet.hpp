/*
 * ProgramHeaderLineSet: the @PG lines of a header text as a forest linked by PP.
 *
 * The constructor checks the lines (HeaderLine::extractProgramLines: IDs present and unique,
 * every PP names an ID; TarvicException otherwise) and writes warnings to standard error for
 * several roots and for lines with several children. getLastIdInChain() is the ID a new line
 * should name as PP ("" without @PG lines; TarvicException when the PP links form a cycle).
 * addProgramLine() returns a new text with one more @PG line, its ID made unique by appending
 * apostrophes; tabs and line ends in the command line become blanks so that it stays one field.
 */
#ifndef TARVIC_ALNIO_PROGRAMHEADERLINESET_HPP
#define TARVIC_ALNIO_PROGRAMHEADERLINESET_HPP

#include <tarvic/alnio/HeaderLine.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct ProgramHeaderLineSet
		{
			std::vector<HeaderLine> lines;
			std::map<std::string, uint64_t> idmap;
			std::vector<int64_t> parent;
			std::vector<uint64_t> roots;
			std::map<uint64_t, std::vector<uint64_t> > children;

			explicit ProgramHeaderLineSet(std::string const & text);

			std::string getLastIdInChain() const;

			static std::string addProgramLine(
				std::string const & text,
				std::string id,
				std::string const & pn,
				std::string const & cl,
				std::string const & pp,
				std::string const & vn);
		};
	}
}
#endif
