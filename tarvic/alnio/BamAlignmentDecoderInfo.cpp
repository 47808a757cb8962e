#include <algorithm>
#include <thread>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>

tarvic::alnio::BamAlignmentDecoderInfo tarvic::alnio::BamAlignmentDecoderInfo::constructInfo(
	tarvic::util::ArgInfo const & arginfo,
	std::string const & filename,
	bool const putrank,
	std::ostream * copystr,
	bool const loadCramIndex)
{
	std::string const inputformat = arginfo.getValue<std::string>("inputformat", getDefaultInputFormat());
	uint64_t inputthreads = arginfo.getValue<uint64_t>("inputthreads", getDefaultThreads());
	// 0 asks for one thread per processor
	if (inputthreads == 0)
		inputthreads = std::max<uint64_t>(std::thread::hardware_concurrency(), 1);
	std::string const reference = arginfo.getUnparsedValue("reference", getDefaultReference());
	std::string const ranges = arginfo.getUnparsedValue("ranges", getDefaultRange());
	std::string const range = ranges.size() ? ranges : arginfo.getUnparsedValue("range", getDefaultRange());
	return BamAlignmentDecoderInfo(filename, inputformat, inputthreads, reference, putrank, copystr, range, loadCramIndex);
}
