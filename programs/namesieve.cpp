// namesieve: keeps the records of a data file whose read names occur in a second file of names,
// by a merge join over two inputs that are both sorted by read name in the numeric-aware name
// order (StrCmpNum: digit runs by value, ties by plain bytes; samtools sort -n agrees). Each
// names record matches at most one data record, so the two mates of a pair are both kept only
// when the names file holds the name twice. Kept records go unchanged, as BAM, to standard output
// under the data file's header with a program line added; an MD5 side file can be written.
//
// Both inputs are checked to be in that order, to their ends: an unsorted input fails the run
// with the first record out of order instead of losing matches.
#include <orvane/KeyValueProgram.hpp>
#include <orvane/Licensing.hpp>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamHeaderUpdate.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamPeeker.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/StrCmpNum.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/SameFile.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
	using tarvic::alnio::BamAlignment;
	using tarvic::util::ArgInfo;

	int getDefaultLevel() { return -1; }
	int getDefaultVerbose() { return 1; }
	int getDefaultMD5() { return 0; }

	[[noreturn]] void fail(std::string const & message)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << message << std::endl;
		lme.finish();
		throw lme;
	}

	int compareNames(char const * a, char const * b)
	{
		return tarvic::alnio::StrCmpNum::strcmpnumSkipPrefix(a, b);
	}

	// One input of the join: the look-ahead over its decoder, and the order check of every
	// record it hands out against the one before.
	struct SortedInput
	{
		std::string const role;
		std::string const filename;
		std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> wrapper;
		tarvic::alnio::BamPeeker peeker;
		std::string previous;
		uint64_t consumed;

		SortedInput(std::string const & rrole, ArgInfo const & arginfo)
		: role(rrole), filename(arginfo.getUnparsedValue("I", std::string())),
		  wrapper(tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(arginfo, false, nullptr, std::cin)),
		  peeker(wrapper->getDecoder()), previous(), consumed(0) {}

		tarvic::alnio::BamHeader const & getHeader() const { return wrapper->getDecoder().getHeader(); }

		bool peek(BamAlignment & algn) { return peeker.peekNext(algn); }

		bool next(BamAlignment & algn)
		{
			if (!peeker.getNext(algn))
				return false;
			char const * const name = algn.getName();
			if (consumed && compareNames(previous.c_str(), name) > 0)
				fail("[E] namesieve: the " + role + " input " + filename + " is not sorted by read name: record " +
					std::to_string(consumed + 1) + " named " + name + " comes after " + previous +
					" (sort it with samtools sort -n)");
			previous.assign(name);
			++consumed;
			return true;
		}

		// reads the rest of the input, so that a record out of order there is found as well
		void drain(BamAlignment & scratch)
		{
			while (next(scratch))
			{
			}
		}
	};

	ArgInfo inputArgInfo(ArgInfo const & arginfo, std::string const & filename)
	{
		ArgInfo copy(arginfo);
		copy.replaceKey("I", filename);
		return copy;
	}
}

static int sievecore(ArgInfo const & arginfo)
{
	if (arginfo.getNumRestArgs() < 2)
	{
		std::cerr << "usage: " << arginfo.programName << " <data.bam> <names_to_keep.bam>" << std::endl;
		return 1;
	}

	int const level = tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(
		arginfo.getValue<int>("level", getDefaultLevel()));

	if (isatty(STDOUT_FILENO))
		fail("Refusing write binary data to terminal, please redirect standard output to pipe or file.");

	// the output is standard output, which has no name to derive an MD5 file name from
	bool const md5 = arginfo.getValue<int>("md5", getDefaultMD5()) != 0;
	std::string const md5filename = md5 ? arginfo.getUnparsedValue("md5filename", std::string()) : std::string();
	if (md5 && md5filename.empty())
		std::cerr << "[V] no filename for md5 given, not creating hash" << std::endl;
	for (uint64_t i = 0; i < 2 && !md5filename.empty(); ++i)
		if (tarvic::util::sameFile(md5filename, arginfo.getUnparsedRestArg(i)))
			fail("[E] output file " + md5filename + " (md5filename) is the same as input file " + arginfo.getUnparsedRestArg(i));

	SortedInput data("data", inputArgInfo(arginfo, arginfo.getUnparsedRestArg(0)));
	SortedInput names("names", inputArgInfo(arginfo, arginfo.getUnparsedRestArg(1)));

	std::unique_ptr<tarvic::lz::BgzfDeflateOutputCallbackMD5> md5cb;
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs;
	if (!md5filename.empty())
	{
		md5cb.reset(new tarvic::lz::BgzfDeflateOutputCallbackMD5());
		cbs.push_back(md5cb.get());
	}

	std::unique_ptr<tarvic::alnio::BamHeader> const uphead = tarvic::alnio::BamHeaderUpdate::updateHeader(
		arginfo, data.getHeader(), "namesieve", orvane::Licensing::getVersion());
	tarvic::alnio::BamWriter writer(std::cout, *uphead, level, cbs.empty() ? nullptr : &cbs);

	BamAlignment d, n;
	while (data.peek(d) && names.peek(n))
	{
		int const c = compareNames(d.getName(), n.getName());
		if (c < 0)
			data.next(d);
		else if (c > 0)
			names.next(n);
		else
		{
			data.next(d);
			names.next(n);
			writer.writeBamBlock(d.D(), d.recordLength);
		}
	}
	data.drain(d);
	names.drain(n);

	writer.flush();

	if (md5cb)
		md5cb->saveDigestAsFile(md5filename);

	return 0;
}

int main(int argc, char * argv[])
{
	return orvane::KeyValueProgram::run(argc, argv,
		[] {
			return orvane::KeyValueProgram::entries_type {
				{ "level=<[" + orvane::Licensing::formatNumber(getDefaultLevel()) + "]>",
				  tarvic::alnio::BamBlockWriterBaseFactory::getBamOutputLevelHelpText() },
				{ "verbose=<[" + orvane::Licensing::formatNumber(getDefaultVerbose()) + "]>", "print progress report (default: 1)" },
				{ "md5=<[" + orvane::Licensing::formatNumber(getDefaultMD5()) + "]>", "create md5 check sum (default: 0)" },
				{ "md5filename=<filename>", "file name for md5 check sum (default: extend output file name)" }
			};
		},
		sievecore);
}
