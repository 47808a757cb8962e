/*
 * Turns the description of an input into a ready reader. The two short construct overloads unpack
 * the info object and end in the long one, which narrows the choice step by step: format, then
 * thread count for bam, then standard input or file, then range and copy stream. Each path returns
 * a new wrapper or throws, and unsupported combinations are tested ahead of the code that opens
 * the file or takes the stream. The shared pool STP matters for bam with more than one thread and
 * nowhere else.
 */
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>

#include <tarvic/alnio/BamDecoderWrapper.hpp>
#include <tarvic/alnio/BamParallelThreadPoolDecoderWrapper.hpp>
#include <tarvic/alnio/BamRangeDecoderWrapper.hpp>
#include <tarvic/alnio/SamDecoderWrapper.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <sstream>

namespace
{
	// Declared noreturn so that construct may end in a call of it without returning a value.
	[[noreturn]] void factoryError(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}

	typedef std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> wrapper_ptr;
}

std::set<std::string> tarvic::alnio::BamAlignmentDecoderFactory::getValidInputFormatsSet()
{
	// construct compares the names itself and does not ask this set, so a new format must be
	// entered in both places. The set is sorted, which gives the text bam,sam,tarvicsam.
	return std::set<std::string>{ "bam", "sam", "tarvicsam" };
}

std::string tarvic::alnio::BamAlignmentDecoderFactory::getValidInputFormats()
{
	std::ostringstream ostr;
	std::set<std::string> const S = getValidInputFormatsSet();
	for (auto it = S.begin(); it != S.end(); ++it)
		ostr << (it == S.begin() ? "" : ",") << *it;
	return ostr.str();
}

std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> tarvic::alnio::BamAlignmentDecoderFactory::construct(
	BamAlignmentDecoderInfo const & info, std::istream & istdin)
{
	return construct(info, info.putrank, istdin);
}

std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> tarvic::alnio::BamAlignmentDecoderFactory::construct(
	BamAlignmentDecoderInfo const & info, bool const putrank, std::istream & istdin)
{
	return construct(istdin, info.inputfilename, info.inputformat, info.inputthreads, info.reference, putrank,
		info.copystream, info.range, info.loadCramIndex);
}

std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> tarvic::alnio::BamAlignmentDecoderFactory::construct(
	std::istream & istdin,
	std::string const & inputfilename,
	std::string const & inputformat,
	uint64_t const inputthreads,
	std::string const & /* reference */,
	bool const putrank,
	std::ostream * copystream,
	std::string const & range,
	bool const /* loadCramIndex */)
{
	bool const isstdin = inputfilename.empty() || inputfilename == "-";

	if (inputformat == "bam")
	{
		if (inputthreads > 1)
		{
			// Tested first, so a range with two or more threads fails for files as well, although
			// the serial branch serves it.
			if (range.size())
				factoryError("BamAlignmentDecoderFactory::construct(): ranges are not supported for parallel input");
			if (!isstdin)
			{
				if (copystream)
					factoryError("BamAlignmentDecoderFactory::construct(): Stream copy option is not valid for file based input");
				std::unique_ptr<tarvic::aio::InputStreamInstance> ISI(new tarvic::aio::InputStreamInstance(inputfilename));
				// With STP set, inputthreads has done its part by selecting this branch; the pool
				// is used in place of that number.
				if (STP)
					return wrapper_ptr(new BamParallelThreadPoolDecoderWrapper(ISI, *STP, putrank));
				return wrapper_ptr(new BamParallelThreadPoolDecoderWrapper(ISI, inputthreads, putrank));
			}
			if (copystream)
			{
				if (STP)
					return wrapper_ptr(new BamParallelThreadPoolDecoderWrapper(istdin, *copystream, *STP, putrank));
				return wrapper_ptr(new BamParallelThreadPoolDecoderWrapper(istdin, *copystream, inputthreads, putrank));
			}
			if (STP)
				return wrapper_ptr(new BamParallelThreadPoolDecoderWrapper(istdin, *STP, putrank));
			return wrapper_ptr(new BamParallelThreadPoolDecoderWrapper(istdin, inputthreads, putrank));
		}
		if (isstdin)
		{
			if (range.size())
				factoryError("BamAlignmentDecoderFactory::construct(): ranges are not supported for input via stdin");
			if (copystream)
				return wrapper_ptr(new BamDecoderWrapper(istdin, *copystream, putrank));
			return wrapper_ptr(new BamDecoderWrapper(istdin, putrank));
		}
		if (copystream)
			factoryError("BamAlignmentDecoderFactory::construct(): Stream copy option is not valid for file based input");
		if (range.size())
			return wrapper_ptr(new BamRangeDecoderWrapper(inputfilename, range, putrank));
		return wrapper_ptr(new BamDecoderWrapper(inputfilename, putrank));
	}
	if (inputformat == "sam" || inputformat == "tarvicsam")
	{
		// inputthreads is not looked at here: SAM goes to the same reader for any count.
		if (copystream)
			factoryError("BamAlignmentDecoderFactory::construct(): Stream copy option is not valid for SAM based input");
		if (range.size())
			factoryError("BamAlignmentDecoderFactory::construct(): ranges are not supported for the sam input format");
		if (isstdin)
			return wrapper_ptr(new SamDecoderWrapper(istdin, putrank));
		std::unique_ptr<tarvic::aio::InputStreamInstance> ISI(new tarvic::aio::InputStreamInstance(inputfilename));
		return wrapper_ptr(new SamDecoderWrapper(ISI, putrank));
	}
	// The names are compared exactly, so BAM in capitals ends here too.
	factoryError("Invalid input format " + inputformat);
}
