// linkerchart: reports on the adapter annotations of an alignment file. Standard output gets
//  1. the built-in adapter set, "name<tab>sequence" a line;
//  2. "[V] processed <records><tab><aux count>", the aux count being the number of "qs" and "aa"
//     fields seen (a record with both adds 2);
//  3. "RLhist[L]=count" for every read length L that occurs, ascending;
//  4. "Ahist[V]=count" for every value V of the "aa" field, in ascending byte order.
//
// Key=value options: verbose (progress lines every 2^20 records on standard error, default 1)
// and the input keys of the alignment input (I, inputformat, inputthreads, ...). Without I the
// input is standard input, which must not be a terminal; a named input is read whatever standard
// input is.
#include <orvane/KeyValueProgram.hpp>
#include <orvane/Licensing.hpp>
#include <tarvic/aio/CharArrayInputStream.hpp>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamDefaultAdapters.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/ArgInfo.hpp>

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
	using tarvic::util::ArgInfo;

	int getDefaultVerbose() { return 1; }
	unsigned int getProgressShift() { return 20; }

	[[noreturn]] void fail(std::string const & message)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << message << std::endl;
		lme.finish();
		throw lme;
	}

	// whether the input is standard input: no "I", or only "-" or empty values
	bool readsStandardInput(ArgInfo const & arginfo)
	{
		for (std::string const & name : arginfo.getPairValues("I"))
			if (!name.empty() && name != "-")
				return false;
		return true;
	}

	void printAdapters(std::ostream & out)
	{
		std::string const & bam = tarvic::alnio::BamDefaultAdapters::getDefaultAdapters();
		std::string copy(bam);
		tarvic::aio::CharArrayInputStream in(copy.data(), copy.data() + copy.size());
		tarvic::alnio::BamDecoder dec(in);
		tarvic::alnio::BamAlignment const & algn = dec.getAlignment();
		while (dec.readAlignment())
			out << algn.getName() << "\t" << algn.getRead() << "\n";
	}

	// the counts of one run
	struct AdapterCounts
	{
		uint64_t records = 0;
		uint64_t aux = 0;
		std::vector<uint64_t> lengths;
		std::vector<uint64_t> adapters;
		// "aa" value -> adapter number, numbered in order of first appearance
		std::map<std::string, uint64_t> numbers;

		void update(tarvic::alnio::BamAlignment const & algn)
		{
			int32_t const lseq = algn.getLseq();
			if (lseq < 0)
				fail("[E] linkerchart: record " + std::string(algn.getName()) + " has a negative sequence length " + std::to_string(lseq));
			uint64_t const L = static_cast<uint64_t>(lseq);
			if (lengths.size() <= L)
				lengths.resize(L + 1, 0);
			lengths[L] += 1;

			if (algn.hasAux("qs"))
				aux += 1;
			if (algn.hasAux("aa"))
			{
				aux += 1;
				auto const ins = numbers.insert(std::make_pair(algn.getAuxAsString("aa"), numbers.size()));
				uint64_t const n = ins.first->second;
				if (adapters.size() <= n)
					adapters.resize(n + 1, 0);
				adapters[n] += 1;
			}
			records += 1;
		}

		void print(std::ostream & out) const
		{
			out << "[V] processed " << records << "\t" << aux << "\n";
			for (uint64_t L = 0; L < lengths.size(); ++L)
				if (lengths[L])
					out << "RLhist[" << L << "]=" << lengths[L] << "\n";
			for (auto const & P : numbers)
				out << "Ahist[" << P.first << "]=" << adapters[P.second] << "\n";
		}
	};
}

static int linkerchart(ArgInfo const & arginfo)
{
	printAdapters(std::cout);

	if (readsStandardInput(arginfo) && isatty(STDIN_FILENO))
		fail("Refusing to read binary data from terminal, please redirect standard input to pipe or file.");

	int const verbose = arginfo.getValue<int>("verbose", getDefaultVerbose());

	std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> decwrapper =
		tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(arginfo, false, nullptr, std::cin, false, false);
	tarvic::alnio::BamAlignmentDecoder & dec = decwrapper->getDecoder();
	tarvic::alnio::BamAlignment const & algn = dec.getAlignment();

	AdapterCounts counts;
	uint64_t lastreport = 0;
	while (dec.readAlignment())
	{
		if (verbose && (counts.records >> getProgressShift()) != (lastreport >> getProgressShift()))
		{
			std::cerr << "[V]\t" << counts.records << "\t" << counts.aux << std::endl;
			lastreport = counts.records;
		}
		counts.update(algn);
	}

	counts.print(std::cout);
	std::cout.flush();
	if (!std::cout)
		fail("[E] linkerchart: failed to write to standard output");
	return 0;
}

int main(int argc, char * argv[])
{
	return orvane::KeyValueProgram::run(argc, argv,
		[]() {
			return orvane::KeyValueProgram::entries_type {
				{ "verbose=<[" + orvane::Licensing::formatNumber(getDefaultVerbose()) + "]>", "print progress report" }
			};
		},
		linkerchart, orvane::KeyValueProgram::getInputKeys());
}
