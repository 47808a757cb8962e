/*
 * Turns a program's output options into one alignment writer and derives the names of its side
 * files. Both construct overloads reduce their option object to format, thread count, target and a
 * callable for the level, and makeWriter alone maps these to a writer class, so the two option
 * styles cannot drift apart in that choice. Reading the level through a callable keeps a malformed
 * level from failing a run that writes SAM. The help texts are generated from the same sets of
 * formats and levels that the class hands out to callers.
 */
#include <algorithm>
#include <thread>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>

#include <tarvic/alnio/BamParallelWriter.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamEncoder.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/DeflateDefaults.hpp>
#include <tarvic/util/OutputFileNameTools.hpp>

#include <functional>
#include <iostream>
#include <sstream>

namespace
{
	// The noreturn mark lets levelToString and makeWriter end in a call to this function without a
	// return value on that path.
	[[noreturn]] void factoryError(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}
}

std::set<std::string> tarvic::alnio::BamBlockWriterBaseFactory::getValidOutputFormatsSet()
{
	// These names feed the help text. makeWriter compares the format string itself and does not
	// consult this set, so a new format has to be entered in both places.
	return std::set<std::string>{ "bam" };
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getValidOutputFormats()
{
	std::ostringstream ostr;
	std::set<std::string> const S = getValidOutputFormatsSet();
	// The separator is written before each element but the first, so a single entry yields plain
	// "bam" without a comma.
	for (auto it = S.begin(); it != S.end(); ++it)
		ostr << (it == S.begin() ? "" : ",") << *it;
	return ostr.str();
}

std::set<int> tarvic::alnio::BamBlockWriterBaseFactory::getValidCompressionLevels()
{
	// These are the levels with a name, not the full range that checkCompressionLevel accepts.
	// Each value here needs a case in levelToString, or getLevelHelpText throws while building the
	// help.
	return std::set<int>{ -1, 0, 1, 9 };
}

int tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(int const level)
{
	// The whole range passes, named or not: 5 is returned unchanged here, although
	// levelToString(5) throws.
	if (level < -1 || level > 9)
	{
		std::ostringstream ostr;
		ostr << "Unknown compression level " << level << " please use a value in the range [" << -1 << "," << 9 << "]";
		factoryError(ostr.str());
	}
	return level;
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::levelToString(int const level)
{
	switch (level)
	{
		case -1: return "zlib default";
		case 0: return "uncompressed";
		case 1: return "fast";
		case 9: return "best";
		default:
		{
			std::ostringstream ostr;
			ostr << "BamBlockWriterBaseFactory::levelToString(): Unknown compression level " << level;
			factoryError(ostr.str());
		}
	}
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getLevelHelpText()
{
	std::ostringstream ostr;
	std::set<int> const S = getValidCompressionLevels();
	// The set iterates in ascending order, which gives "-1=zlib
	// default,0=uncompressed,1=fast,9=best".
	for (auto it = S.begin(); it != S.end(); ++it)
		ostr << (it == S.begin() ? "" : ",") << *it << "=" << levelToString(*it);
	return ostr.str();
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getBamOutputLevelHelpText()
{
	return "compression settings for output bam file (" + getLevelHelpText() + ")";
}

namespace
{
	// 0 asks for one thread per processor
	uint64_t resolveThreads(uint64_t const threads)
	{
		// hardware_concurrency() may return 0 when the count is not known, and the maximum with 1
		// then selects the serial writer. With 8 processors, a request of 0 becomes 8, while a
		// request of 3 stays 3.
		return threads ? threads : std::max<uint64_t>(std::thread::hardware_concurrency(), 1);
	}

	// The writer for the resolved options; the level is read only for BAM output.
	std::unique_ptr<tarvic::alnio::BamBlockWriterBase> makeWriter(
		tarvic::alnio::BamHeader const & header,
		std::string const & format,
		uint64_t const threads,
		bool const tostdout,
		std::string const & filename,
		std::function<int()> const & getLevel,
		std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks)
	{
		using namespace tarvic::alnio;
		// This test runs before the format is looked up, so an unknown format combined with
		// callbacks is reported as a callback error. A null pointer and an empty list both count
		// as no callbacks.
		if (format != "bam" && callbacks && !callbacks->empty())
			factoryError("tarvic::alnio::BamBlockWriterBaseFactory: output callbacks are not supported for output formats other than bam");

		if (format == "bam")
		{
			// The level is fetched and checked before a writer is created, so a bad level throws
			// before the output file is opened.
			int const level = BamBlockWriterBaseFactory::checkCompressionLevel(getLevel());
			// One thread takes the serial BamWriter. Both callers pass the count through
			// resolveThreads, so 0 does not arrive here.
			if (threads == 1)
			{
				if (tostdout)
					return std::unique_ptr<BamBlockWriterBase>(new BamWriter(std::cout, header, level, callbacks));
				return std::unique_ptr<BamBlockWriterBase>(new BamWriter(filename, header, level, callbacks));
			}
			if (tostdout)
				return std::unique_ptr<BamBlockWriterBase>(new BamParallelWriter(std::cout, threads, header, level, callbacks));
			return std::unique_ptr<BamBlockWriterBase>(new BamParallelWriter(filename, threads, header, level, callbacks));
		}
		if (format == "tarvicsam" || format == "sam")
		{
			if (tostdout)
				return std::unique_ptr<BamBlockWriterBase>(new SamEncoder(std::cout, header));
			return std::unique_ptr<BamBlockWriterBase>(new SamEncoder(filename, header));
		}
		factoryError("BamBlockWriterBaseFactory::construct(): unknown/unsupported output format " + format);
	}
}

std::unique_ptr<tarvic::alnio::BamBlockWriterBase> tarvic::alnio::BamBlockWriterBaseFactory::construct(
	BamHeader const & header,
	tarvic::util::ArgInfo const & arginfo,
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks)
{
	std::string const format = arginfo.getValue<std::string>("outputformat", getDefaultOutputFormat());
	uint64_t const threads = resolveThreads(arginfo.getValue<uint64_t>("outputthreads", 1));
	// An absent "O" and an explicit "-" both select standard output. The file name then stays
	// empty, and makeWriter does not use it.
	bool const tostdout = !arginfo.hasArg("O") || arginfo.getUnparsedValue("O", "-") == "-";
	std::string const filename = tostdout ? std::string() : arginfo.getUnparsedValue("O", "-");
	// The lambda holds arginfo by reference, which is sound because makeWriter calls it, if at
	// all, before returning and does not store it.
	return makeWriter(header, format, threads, tostdout, filename,
		[&arginfo] { return arginfo.getValue<int>("level", tarvic::lz::DeflateDefaults::getDefaultLevel()); }, callbacks);
}

std::vector<tarvic::util::ArgParser::ArgumentDefinition> tarvic::alnio::BamBlockWriterBaseFactory::getArgumentDefinitions()
{
	typedef tarvic::util::ArgParser::ArgumentDefinition D;
	return std::vector<D>{
		D("O", "", true),
		D("", "outputformat", true),
		D("", "outputthreads", true),
		D("r", "reference", true),
		D("", "index", true),
		D("", "indexfilename", true),
		D("", "md5", true),
		D("", "md5filename", true),
		D("", "level", true)
	};
}

std::unique_ptr<tarvic::alnio::BamBlockWriterBase> tarvic::alnio::BamBlockWriterBaseFactory::construct(
	BamHeader const & header,
	tarvic::util::ArgParser const & options,
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks)
{
	std::string const format = options("outputformat", getDefaultOutputFormat());
	uint64_t const threads = resolveThreads(options.getParsedArgOrDefault<uint64_t>("outputthreads", 1));
	// The short circuit matters: options["O"] is looked up only once the option is known to be
	// present exactly once.
	bool const tostdout = !options.uniqueArgPresent("O") || options["O"] == "-";
	std::string const filename = tostdout ? std::string() : options["O"];
	// Read signed so that "-1" parses; the low 32 bits count, so 2^32-1 is -1 as well.
	auto const getLevel = [&options]
	{
		int64_t const v = options.getParsedArgOrDefault<int64_t>("level", tarvic::lz::DeflateDefaults::getDefaultLevel());
		// Going through the unsigned types keeps just the low 32 bits. For example, 4294967306
		// (2^32+10) becomes 10, which checkCompressionLevel then refuses.
		return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
	};
	return makeWriter(header, format, threads, tostdout, filename, getLevel, callbacks);
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getMD5FileName(tarvic::util::ArgInfo const & arginfo)
{
	// An explicit name wins even when "O" is given as well. Otherwise O=out.bam gives
	// "out.bam.md5", with the extension kept.
	if (arginfo.hasArg("md5filename"))
		return arginfo.getUnparsedValue("md5filename", std::string());
	std::string const output = arginfo.getUnparsedValue("O", std::string());
	return output.empty() ? std::string() : output + ".md5";
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getMD5FileName(tarvic::util::ArgParser const & options)
{
	if (options.uniqueArgPresent("md5filename"))
		return options["md5filename"];
	if (options.uniqueArgPresent("O") && !options["O"].empty())
		return options["O"] + ".md5";
	return std::string();
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getIndexFileName(tarvic::util::ArgParser const & options)
{
	if (options.uniqueArgPresent("indexfilename"))
		return options["indexfilename"];
	// Unlike the MD5 name, the index name replaces a known extension: "out.bam" gives "out.bai",
	// while "out.dat" gives "out.dat.bai".
	if (options.uniqueArgPresent("O") && !options["O"].empty())
		return tarvic::util::OutputFileNameTools::endClip(options["O"], { ".sam", ".bam", ".cram" }) + ".bai";
	return std::string();
}
