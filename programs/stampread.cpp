// stampread: copies paired-end alignments and gives every record without one the aux field "ne",
// a sequencer-style name comment: "1:N:0:AAAAAAAA" for read 1, "2:N:0:AAAAAAAA" for read 2.
// A record that is neither read 1 nor read 2, or both, stops the run. The output header gains a
// program line; an MD5 side file and a BAI/CSI index can be written beside the output.
//
// Dash options: the input options (-I, --inputformat, --inputthreads, ...), the output options
// (-O, --outputformat, --outputthreads, --level, --md5, --md5filename, --index, --indexfilename)
// and -v/--verbose, -h/--help, -T/--tmpfile, every one taking a value.
#include <orvane/Licensing.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamHeaderUpdate.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BgzfDeflateOutputCallbackBamIndex.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include <tarvic/timing/RealTimeClock.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>
#include <tarvic/util/SameFile.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace
{
	using tarvic::util::ArgParser;

	int getDefaultVerbose() { return 1; }
	int getDefaultMD5() { return 0; }
	int getDefaultIndex() { return 0; }
	// progress lines every 2^20 records
	uint64_t const progressMask = (uint64_t(1) << 20) - 1;

	std::vector<ArgParser::ArgumentDefinition> getOwnDefinitions()
	{
		return {
			ArgParser::ArgumentDefinition("v", "verbose", true),
			ArgParser::ArgumentDefinition("h", "help", true),
			ArgParser::ArgumentDefinition("T", "tmpfile", true)
		};
	}

	[[noreturn]] void fail(std::string const & message)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << message << std::endl;
		lme.finish();
		throw lme;
	}

	// refuses an output (named by the option given) that is one of the "I" inputs, before
	// anything is opened; "-" and empty names are standard streams and pass
	void checkOutputsAgainstInputs(ArgParser const & options, std::vector<std::pair<std::string, std::string>> const & outputs)
	{
		for (auto const & o : outputs)
		{
			if (o.second.empty() || o.second == "-")
				continue;
			for (std::string const & input : options("I"))
				if (input != "-" && tarvic::util::sameFile(o.second, input))
					fail("[E] output file " + o.second + " (" + o.first + ") is the same as input file " + input);
		}
	}

	void printProgress(uint64_t const count, tarvic::timing::RealTimeClock const & rtc)
	{
		double const elapsed = rtc.getElapsedSeconds();
		std::cerr << "[V] " << count << "\t" << elapsed << "\t" << (count / elapsed) << "/s" << std::endl;
	}
}

// the input header's text with a "stampread" program line at the end of the @PG chain
static std::unique_ptr<tarvic::alnio::BamHeader> updateHeader(ArgParser const & options, tarvic::alnio::BamHeader const & header)
{
	return tarvic::alnio::BamHeaderUpdate::updateHeader(options.cmdline, header, "stampread", orvane::Licensing::getVersion());
}

static int stampread(ArgParser const & options)
{
	options.printArgs(std::cerr, std::string());

	tarvic::timing::RealTimeClock rtc;
	rtc.start();

	if (isatty(STDOUT_FILENO) && !options.uniqueArgPresent("O"))
		fail("Refusing write binary data to terminal, please redirect standard output to pipe or file.");

	int const verbose = options.getParsedArgOrDefault<int>("verbose", getDefaultVerbose());
	std::string const tmpfilenamebase = options.uniqueArgPresent("tmpfile") ? options["tmpfile"]
		: tarvic::util::ArgInfo::getDefaultTmpFileName(options.programname);
	std::string const tmpfileindex = tmpfilenamebase + "_index";
	tarvic::util::TempFileRemovalContainer::addTempFile(tmpfileindex);

	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs;

	std::string md5filename;
	std::unique_ptr<tarvic::lz::BgzfDeflateOutputCallbackMD5> md5cb;
	if (options.getParsedArgOrDefault<int>("md5", getDefaultMD5()))
	{
		md5filename = tarvic::alnio::BamBlockWriterBaseFactory::getMD5FileName(options);
		if (md5filename.empty())
			std::cerr << "[V] no filename for md5 given, not creating hash" << std::endl;
		else
		{
			md5cb.reset(new tarvic::lz::BgzfDeflateOutputCallbackMD5());
			cbs.push_back(md5cb.get());
		}
	}

	std::string indexfilename;
	std::unique_ptr<tarvic::alnio::BgzfDeflateOutputCallbackBamIndex> indexcb;
	if (options.getParsedArgOrDefault<int>("index", getDefaultIndex()))
	{
		indexfilename = tarvic::alnio::BamBlockWriterBaseFactory::getIndexFileName(options);
		if (indexfilename.empty())
			std::cerr << "[V] no filename for index given, not creating index" << std::endl;
		else
		{
			indexcb.reset(new tarvic::alnio::BgzfDeflateOutputCallbackBamIndex(tmpfileindex, 0, true, false));
			cbs.push_back(indexcb.get());
		}
	}

	checkOutputsAgainstInputs(options, { { "O", options("O", std::string()) }, { "md5filename", md5filename }, { "indexfilename", indexfilename } });

	std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> decwrapper =
		tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(options, false, nullptr, std::cin);
	tarvic::alnio::BamAlignmentDecoder & dec = decwrapper->getDecoder();
	tarvic::alnio::BamAlignment & algn = dec.getAlignment();

	std::unique_ptr<tarvic::alnio::BamHeader> const uphead = updateHeader(options, dec.getHeader());
	std::unique_ptr<tarvic::alnio::BamBlockWriterBase> writer =
		tarvic::alnio::BamBlockWriterBaseFactory::construct(*uphead, options, cbs.empty() ? nullptr : &cbs);

	std::string comment("1:N:0:AAAAAAAA");
	uint64_t count = 0;

	while (dec.readAlignment())
	{
		bool const r1 = algn.isRead1();
		bool const r2 = algn.isRead2();
		if (r1 == r2)
			fail("[E] invalid flags " + std::to_string(algn.getFlags()) + " for PE read with name " + algn.getName());

		comment[0] = r1 ? '1' : '2';
		if (!algn.getAux("ne"))
			algn.putAuxString("ne", comment);

		writer->writeAlignment(algn);
		++count;

		if (verbose && (count & progressMask) == 0)
			printProgress(count, rtc);
	}

	printProgress(count, rtc);

	writer->flush();
	writer.reset();

	if (md5cb)
		md5cb->saveDigestAsFile(md5filename);
	if (indexcb)
		indexcb->flush(indexfilename);

	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::vector<ArgParser::ArgumentDefinition> const definitions = ArgParser::mergeFormat(
			ArgParser::mergeFormat(tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions(),
				tarvic::alnio::BamBlockWriterBaseFactory::getArgumentDefinitions()),
			getOwnDefinitions());
		ArgParser const options(argc, argv, definitions);

		if (options.uniqueArgPresent("help"))
		{
			std::cerr << orvane::Licensing::license();
			std::cerr << std::endl;
			orvane::Licensing::printMap(std::cerr, { { "-v/--verbose=0/1", "print progress report" } });
			std::cerr << std::endl;
			return 0;
		}

		return stampread(options);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
