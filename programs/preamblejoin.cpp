// preamblejoin: prints the merged header of a list of BAM files, the header that a concatenation
// or merge of those files carries (BamCatHeader: merged references, read groups and program
// chains, renamed where inputs collide).
//
// The file names come from standard input, one per line, used exactly as read (blanks and a
// carriage return stay part of the name); empty lines are skipped. The input options of the
// dash-option parser (-I, --inputformat, ...) are accepted and not used. Standard output gets the
// merged header's text and nothing else; it is written only once every header has been read.
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamCatHeader.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

static int preamblejoin(tarvic::util::ArgParser const &)
{
	std::vector<std::string> filenames;
	std::string line;
	while (std::getline(std::cin, line))
		if (!line.empty())
			filenames.push_back(line);
	if (std::cin.bad())
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "[E] preamblejoin: failed to read the list of file names from standard input" << std::endl;
		lme.finish();
		throw lme;
	}

	tarvic::alnio::BamCatHeader const header(filenames);

	std::cout << header.bamheader->text;
	std::cout.flush();
	if (!std::cout)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "[E] preamblejoin: failed to write the header to standard output" << std::endl;
		lme.finish();
		throw lme;
	}
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		tarvic::util::ArgParser const options(argc, argv, tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions());
		return preamblejoin(options);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
