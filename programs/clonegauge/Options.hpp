// clonegauge options: the defaults, the typed values with their checks, and the names of the
// temporary files.
#ifndef ORVANE_PROGRAMS_CLONEGAUGE_OPTIONS_HPP
#define ORVANE_PROGRAMS_CLONEGAUGE_OPTIONS_HPP

#include <tarvic/alnio/DupMarkThreads.hpp>
#include <tarvic/alnio/DupTagNumbering.hpp>
#include <tarvic/util/ArgInfo.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace clonegauge
{
	int getDefaultLevel();
	unsigned int getDefaultVerbose();
	uint64_t getDefaultMod();
	unsigned int getDefaultRewriteBam();
	int getDefaultRewriteBamLevel();
	unsigned int getDefaultColHashBits();
	uint64_t getDefaultColListSize();
	uint64_t getDefaultFragBufSize();
	int getDefaultRmDup();
	unsigned int getDefaultMD5();
	unsigned int getDefaultIndex();
	unsigned int getDefaultOptMinPixelDif();
	std::string getDefaultODTag();
	std::string getDefaultInputFormat();
	unsigned int getDefaultAddMateCigar();
	std::string getProgId();
	// in-memory block of the sorts of optical names and mate CIGARs: 64 MiB rather than the
	// external sort's default of 1 MiB, so that a large input gives few runs and one merge; it
	// bounds the memory of these sorts
	uint64_t getReduceSortBlockBytes();

	[[noreturn]] void fail(std::string const & msg);

	// the temporary files, all under the prefix "tmpfile" and registered for removal
	struct TempNames
	{
		std::string readgather, frags, pairs, alignments, index, bamnames, matecigar, matecigartmp, opt, optname, optnametmp;

		explicit TempNames(std::string const & prefix);
	};

	struct Options
	{
		// the "I" values that name a file; none: standard input
		std::vector<std::string> inputs;
		bool fromStdin = false;
		unsigned int colhashbits = 0;
		uint64_t collistsize = 0;
		uint64_t fragbufsize = 0;
		bool verbose = false;
		unsigned int rewritebam = 0;
		int rewritebamlevel = -1;
		unsigned int optminpixeldif = 0;
		std::string odtag;
		bool addmatecigar = false;
		uint64_t mod = 1;
		tarvic::alnio::DupTagNumbering::Mode tagmode = tarvic::alnio::DupTagNumbering::Mode::none;
		// the tag field of tagmode
		std::string tagfield;
		int level = -1;
		// the output file ("O"), empty for standard output
		std::string output;
		// the metrics file, empty for standard error
		std::string metrics;
		std::string tmpprefix;
		tarvic::alnio::DupMarkThreads threads;

		// Reads and checks the options in the order their messages are given (terminals, values,
		// tags, outputs against inputs, outputs writable), printing the "[V] optminpixeldif="
		// line whatever verbose says and, with verbose, the output compression level; throws the
		// first failure's TarvicException.
		static Options read(tarvic::util::ArgInfo const & arginfo);
	};
}
#endif
