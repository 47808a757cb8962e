/*
 * BamHeaderUpdate: a new header with the running program's @PG line appended to the chain.
 * updateHeader(arginfo, header, id, version): PP is the end of the header's @PG chain, PN the
 * id, CL the argument record's command line (tabs and line ends become blanks); the ID is made
 * unique. Returns a uniquely owned header parsed from the new text; throws as BamHeader and
 * ProgramHeaderLineSet do.
 */
#ifndef TARVIC_ALNIO_BAMHEADERUPDATE_HPP
#define TARVIC_ALNIO_BAMHEADERUPDATE_HPP

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/ProgramHeaderLineSet.hpp>

#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamHeaderUpdate
		{
			static std::unique_ptr<BamHeader> updateHeader(std::string const & commandLine, BamHeader const & header,
				std::string const & id, std::string const & version)
			{
				std::string const pp = ProgramHeaderLineSet(header.text).getLastIdInChain();
				std::string const ntext = ProgramHeaderLineSet::addProgramLine(header.text, id, id, commandLine, pp, version);
				return std::unique_ptr<BamHeader>(new BamHeader(ntext));
			}

			template<typename arginfo_type>
				requires requires(arginfo_type const & a) { a.commandLine; }
			static std::unique_ptr<BamHeader> updateHeader(arginfo_type const & arginfo, BamHeader const & header,
				std::string const & id, std::string const & version)
			{
				return updateHeader(std::string(arginfo.commandLine), header, id, version);
			}
		};
	}
}
#endif
