#include <algorithm>
#include <thread>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>

#include <tarvic/alnio/BamParallelWriter.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/SamEncoder.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/DeflateDefaults.hpp>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace
{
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
	return std::set<std::string>{ "bam" };
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getValidOutputFormats()
{
	std::ostringstream ostr;
	std::set<std::string> const S = getValidOutputFormatsSet();
	for (auto it = S.begin(); it != S.end(); ++it)
		ostr << (it == S.begin() ? "" : ",") << *it;
	return ostr.str();
}

std::set<int> tarvic::alnio::BamBlockWriterBaseFactory::getValidCompressionLevels()
{
	return std::set<int>{ -1, 0, 1, 9 };
}

int tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(int const level)
{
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
	for (auto it = S.begin(); it != S.end(); ++it)
		ostr << (it == S.begin() ? "" : ",") << *it << "=" << levelToString(*it);
	return ostr.str();
}

std::string tarvic::alnio::BamBlockWriterBaseFactory::getBamOutputLevelHelpText()
{
	return "compression settings for output bam file (" + getLevelHelpText() + ")";
}

std::unique_ptr<tarvic::alnio::BamBlockWriterBase> tarvic::alnio::BamBlockWriterBaseFactory::construct(
	BamHeader const & header,
	tarvic::util::ArgInfo const & arginfo,
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks)
{
	std::string const format = arginfo.getValue<std::string>("outputformat", getDefaultOutputFormat());
	uint64_t threads = arginfo.getValue<uint64_t>("outputthreads", 1);
	// 0 asks for one thread per processor
	if (threads == 0)
		threads = std::max<uint64_t>(std::thread::hardware_concurrency(), 1);
	bool const tostdout = !arginfo.hasArg("O") || arginfo.getUnparsedValue("O", "-") == "-";
	std::string const filename = tostdout ? std::string() : arginfo.getUnparsedValue("O", "-");

	if (format != "bam" && callbacks && !callbacks->empty())
		factoryError("tarvic::alnio::BamBlockWriterBaseFactory: output callbacks are not supported for output formats other than bam");

	if (format == "bam")
	{
		int const level = checkCompressionLevel(arginfo.getValue<int>("level", tarvic::lz::DeflateDefaults::getDefaultLevel()));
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
