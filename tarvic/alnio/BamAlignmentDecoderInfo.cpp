/*
 * Gathers the settings of one input from either of two option parsers into the same description.
 * Both constructInfo forms read the same keys and defaults, settle the range first and then pass
 * it with the thread count to resolveThreads. File name, putrank, copy stream and loadCramIndex
 * come from the caller's arguments, not from the options.
 */
#include <algorithm>
#include <thread>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>

namespace
{
	// 0 asks for one thread per processor. A range is read by the indexed range reader, which is
	// serial: there 0 means 1, as for the factory, rather than a count that asks for the
	// parallel reader and so fails.
	uint64_t resolveThreads(uint64_t const threads, std::string const & range)
	{
		if (threads)
			return threads;
		if (!range.empty())
			return 1;
		// hardware_concurrency may return 0 when the number is not known; the maximum turns that
		// into 1.
		return std::max<uint64_t>(std::thread::hardware_concurrency(), 1);
	}
}

tarvic::alnio::BamAlignmentDecoderInfo tarvic::alnio::BamAlignmentDecoderInfo::constructInfo(
	tarvic::util::ArgInfo const & arginfo,
	std::string const & filename,
	bool const putrank,
	std::ostream * copystr,
	bool const loadCramIndex)
{
	std::string const inputformat = arginfo.getValue<std::string>("inputformat", getDefaultInputFormat());
	std::string const reference = arginfo.getUnparsedValue("reference", getDefaultReference());
	std::string const ranges = arginfo.getUnparsedValue("ranges", getDefaultRange());
	std::string const range = ranges.size() ? ranges : arginfo.getUnparsedValue("range", getDefaultRange());
	// Needs the final range: inputthreads=0 with a range gives 1, without one the processor count,
	// and 4 stays 4 in both cases.
	uint64_t const inputthreads = resolveThreads(arginfo.getValue<uint64_t>("inputthreads", getDefaultThreads()), range);
	return BamAlignmentDecoderInfo(filename, inputformat, inputthreads, reference, putrank, copystr, range, loadCramIndex);
}

std::vector<tarvic::util::ArgParser::ArgumentDefinition> tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions()
{
	typedef tarvic::util::ArgParser::ArgumentDefinition D;
	// The long names from inputformat to ranges must stay equal to the keys that constructInfo
	// asks for, or a given option would go unseen.
	return std::vector<D>{
		D("I", "", true),
		D("", "inputformat", true),
		D("", "inputthreads", true),
		D("r", "reference", true),
		D("", "range", true),
		D("", "ranges", true),
		D("", "putrank", true),
		D("", "loadCramIndex", true)
	};
}

tarvic::alnio::BamAlignmentDecoderInfo tarvic::alnio::BamAlignmentDecoderInfo::constructInfo(
	tarvic::util::ArgParser const & options,
	std::string const & filename,
	bool const putrank,
	std::ostream * copystr,
	bool const loadCramIndex)
{
	std::string const inputformat = options("inputformat", getDefaultInputFormat());
	std::string const reference = options("reference", getDefaultReference());
	std::string const ranges = options("ranges", getDefaultRange());
	std::string const range = ranges.size() ? ranges : options("range", getDefaultRange());
	uint64_t const inputthreads = resolveThreads(options.getParsedArgOrDefault<uint64_t>("inputthreads", getDefaultThreads()), range);
	return BamAlignmentDecoderInfo(filename, inputformat, inputthreads, reference, putrank, copystr, range, loadCramIndex);
}
