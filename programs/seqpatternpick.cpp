// seqpatternpick: writes the FASTA records of standard input (plain or gzip) whose short name
// (the header up to its first white space) matches a POSIX extended regular expression in
// full. The header can be kept whole (-L) or shortened to the short name, the sequence
// upper-cased (-u), wrapped at a width (-l<cols>, default 80) or written on one line (-s), or
// written alone without header or line ends (-d); -g gzips the output.
//
// A failed read of the input (a damaged gzip member, a read error) or a failed write of the
// output ends the run with status 1, so a short output never looks complete.
#include <orvane/Licensing.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastAReaderTemplate.hpp>
#include <tarvic/lz/GzipOutputStream.hpp>
#include <tarvic/lz/PlainOrGzipStream.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <cctype>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

static uint64_t getDefaultLineLength() { return 80; }

[[noreturn]] static void fail(std::string const & text)
{
	tarvic::exception::TarvicException se;
	se.getStream() << text << std::endl;
	se.finish();
	throw se;
}

static int seqpatternpick(tarvic::util::ArgParser const & arg)
{
	tarvic::lz::PlainOrGzipStream in(std::cin, 64 * 1024, 64 * 1024);
	tarvic::fastx::StreamFastAReaderWrapper reader(in);

	uint64_t const cols = arg.uniqueArgPresent("l") ? arg.getUnsignedNumericArg("l") : getDefaultLineLength();
	// a width of 0 would wrap nothing; larger widths than a line can hold are one line anyway
	if (cols == 0 || cols > std::numeric_limits<unsigned int>::max())
		fail("[E] seqpatternpick: line length must be between 1 and " + std::to_string(std::numeric_limits<unsigned int>::max()));

	std::regex const re(arg[0], std::regex::extended);

	bool const singleline = arg.argPresent("s") || arg.argPresent("singleline");
	bool const longname = arg.argPresent("L") || arg.argPresent("longname");
	bool const dataonly = arg.argPresent("d") || arg.argPresent("dataonly");
	bool const toupper = arg.argPresent("u") || arg.argPresent("toupper");
	bool const gz = arg.argPresent("g") || arg.argPresent("gzip");
	bool const verbose = arg.argPresent("verbose");

	std::unique_ptr<tarvic::lz::GzipOutputStream> gzout;
	if (gz)
		gzout.reset(new tarvic::lz::GzipOutputStream(std::cout, 64 * 1024, -1));
	std::ostream & out = gz ? static_cast<std::ostream &>(*gzout) : static_cast<std::ostream &>(std::cout);

	tarvic::fastx::Pattern pattern;
	while (reader.getNextPatternUnlocked(pattern))
	{
		if (toupper)
			for (char & c : pattern.spattern)
				c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

		std::string const shortid = pattern.getShortStringId();
		if (std::regex_match(shortid, re))
		{
			if (verbose)
				std::cerr << "[K] keeping " << shortid << std::endl;
			if (!longname)
				pattern.sid = shortid;
			if (dataonly)
				out.write(pattern.spattern.data(), pattern.spattern.size());
			else if (singleline)
				out << pattern;
			else
				pattern.printMultiLine(out, static_cast<unsigned int>(cols));
			if (!out)
				fail("[E] seqpatternpick: failed to write output");
		}
		else if (verbose)
			std::cerr << "[K] discarding " << shortid << std::endl;
	}

	if (gzout)
		gzout->doTerminate();
	std::cout.flush();
	if (!std::cout)
		fail("[E] seqpatternpick: failed to write output");
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		tarvic::util::ArgParser const arg(argc, argv);

		if (arg.uniqueArgPresent("v") || arg.uniqueArgPresent("version"))
		{
			std::cerr << orvane::Licensing::license();
			return 0;
		}
		if (arg.uniqueArgPresent("h") || arg.uniqueArgPresent("help") || arg.size() < 1)
		{
			std::cerr << orvane::Licensing::license() << std::endl;
			std::cerr << "usage: " << arg.programname << " <regex> <in.fasta > out.fasta" << std::endl;
			std::cerr << std::endl;
			std::cerr << "options:" << std::endl;
			std::cerr << std::endl;
			std::vector<std::pair<std::string, std::string>> const V{
				{"-v/--version", "print version number and quit"},
				{"-h/--help", "print help message and quit"},
				{"-l<cols>", "line length (default: " + orvane::Licensing::formatNumber(getDefaultLineLength()) + ")"},
				{"-s/--singleline", "do not wrap sequence data lines"},
				{"-L/--longname", "do not shorten name"},
				{"-d/--dataonly", "do not print FastA header (data only)"},
				{"-u/--toupper", "convert sequence symbols to upper case"},
				{"-g/--gzip", "compress output"}
			};
			orvane::Licensing::printMap(std::cerr, V);
			std::cerr << std::endl;
			return 0;
		}
		return seqpatternpick(arg);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
