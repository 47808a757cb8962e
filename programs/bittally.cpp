// bittally: pairs the mates of an alignment stream and counts pairs and single records by their
// mapped and proper-pair state, over the whole input and per reference.
//
// Output (standard output, after the input ends): "global", the counter text and the record
// tallies mapped/unmapped; then one line per reference that received a count, in id order. The
// counter text is
//   pairs/singlesfirst/singlessecond <tab> bothmapped/proper/firstmapped/secondmapped/neithermapped
//   <tab> singlesfirstmapped/singlesfirstunmapped <tab> singlessecondmapped/singlessecondunmapped.
// Secondary and supplementary records are never counted. A pair whose mates map to two
// references counts in the global line only; per-reference lines never count unmapped singles or
// pairs with neither mate mapped.
//
// Dash options: the input options (-I, --inputformat, --inputthreads, ...), -v/--verbose
// (accepted, not read) and -T (temporary file prefix), each taking a value. A progress line goes
// to standard error every 2^20 records.
#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
	using tarvic::alnio::BamAlignment;
	using tarvic::util::ArgParser;
	typedef std::pair<BamAlignment const *, BamAlignment const *> delivery_type;

	// the collation: secondary and supplementary records are never delivered
	uint32_t getExcludeFlags() { return tarvic::alnio::TARVIC_ALNIO_FSECONDARY | tarvic::alnio::TARVIC_ALNIO_FSUPPLEMENTARY; }
	uint32_t getHashBits() { return 18; }
	uint64_t getOverflowSize() { return 134217728; }
	unsigned int getProgressShift() { return 20; }

	struct Counter
	{
		uint64_t pairs = 0;
		uint64_t pairsbothmapped = 0;
		uint64_t pairsneithermapped = 0;
		uint64_t pairsfirstmapped = 0;
		uint64_t pairssecondmapped = 0;
		uint64_t pairsproper = 0;
		uint64_t singlesfirst = 0;
		uint64_t singlesfirstmapped = 0;
		uint64_t singlesfirstunmapped = 0;
		uint64_t singlessecond = 0;
		uint64_t singlessecondmapped = 0;
		uint64_t singlessecondunmapped = 0;

		void update(delivery_type const & P)
		{
			BamAlignment const * const first = P.first;
			BamAlignment const * const second = P.second;

			if (first && second)
			{
				pairs += 1;
				bool const firstmapped = first->isMapped();
				bool const secondmapped = second->isMapped();
				if (firstmapped && secondmapped)
				{
					pairsbothmapped += 1;
					if (first->isProper() && second->isProper())
						pairsproper += 1;
				}
				else if (firstmapped)
					pairsfirstmapped += 1;
				else if (secondmapped)
					pairssecondmapped += 1;
				else
					pairsneithermapped += 1;
			}
			else if (first)
				countSingle(*first, singlesfirst, singlesfirstmapped, singlesfirstunmapped);
			else if (second)
				countSingle(*second, singlessecond, singlessecondmapped, singlessecondunmapped);
		}

		static void countSingle(BamAlignment const & A, uint64_t & singles, uint64_t & singlesmapped, uint64_t & singlesunmapped)
		{
			singles += 1;
			if (A.isMapped())
				singlesmapped += 1;
			else
				singlesunmapped += 1;
		}
	};

	std::ostream & operator<<(std::ostream & out, Counter const & C)
	{
		return out << C.pairs << "/" << C.singlesfirst << "/" << C.singlessecond
			<< "\t" << C.pairsbothmapped << "/" << C.pairsproper << "/" << C.pairsfirstmapped << "/"
			<< C.pairssecondmapped << "/" << C.pairsneithermapped
			<< "\t" << C.singlesfirstmapped << "/" << C.singlesfirstunmapped
			<< "\t" << C.singlessecondmapped << "/" << C.singlessecondunmapped;
	}

	struct CounterContainer
	{
		Counter global;
		std::map<uint64_t, Counter> refcounters;

		// the reference whose counter also counts a delivery, or -1 for none: the one reference of
		// a pair's mapped mates (none when they map to two), the reference of a mapped single
		static int64_t getReference(delivery_type const & P)
		{
			BamAlignment const * const first = P.first;
			BamAlignment const * const second = P.second;

			if (first && second)
			{
				bool const firstmapped = first->isMapped();
				bool const secondmapped = second->isMapped();
				if (firstmapped && secondmapped)
					return first->getRefID() == second->getRefID() ? first->getRefID() : -1;
				else if (firstmapped)
					return first->getRefID();
				else if (secondmapped)
					return second->getRefID();
				else
					return -1;
			}
			BamAlignment const * const single = first ? first : second;
			return (single && single->isMapped()) ? single->getRefID() : -1;
		}

		void update(delivery_type const & P)
		{
			global.update(P);
			int64_t const ref = getReference(P);
			// a mapped record with a negative reference id is refused by the decoders; keep the
			// per-reference map to real ids anyway
			if (ref >= 0)
				refcounters[static_cast<uint64_t>(ref)].update(P);
		}
	};

	// "inputthreads" as the input factory reads it: 0 means one per processor
	unsigned int getInputThreads(ArgParser const & options)
	{
		unsigned int const n = options.getParsedArgOrDefault<unsigned int>("inputthreads", 1);
		return n ? n : std::max(1u, std::thread::hardware_concurrency());
	}

	std::vector<ArgParser::ArgumentDefinition> getOwnDefinitions()
	{
		return {
			ArgParser::ArgumentDefinition("v", "verbose", true),
			ArgParser::ArgumentDefinition("T", "", true)
		};
	}
}

static int bittally(ArgParser const & options)
{
	// With several input threads, records are framed on a thread of their own and, from six
	// threads on, checked (and their name hashes computed) on two more, handed over by a fourth,
	// so that the collation on this thread only pairs them. These helpers come out of the
	// "inputthreads" budget; the rest decompress.
	unsigned int const inputthreads = getInputThreads(options);
	unsigned int const checkers = inputthreads >= 6 ? 2 : 0;
	unsigned int const helpers = inputthreads >= 6 ? 4 : (inputthreads > 1 ? 1 : 0);
	ArgParser inputoptions(options);
	inputoptions.replaceArg("inputthreads", std::to_string(inputthreads - helpers));

	std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> decwrapper =
		tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(inputoptions, false, nullptr, std::cin);
	tarvic::alnio::BamAlignmentDecoder & dec = decwrapper->getDecoder();
	tarvic::alnio::BamHeader const & header = dec.getHeader();

	std::string const tmpprefix = options.uniqueArgPresent("T") ? options["T"]
		: tarvic::util::ArgInfo::getDefaultTmpFileName(options.programname);
	std::unique_ptr<tarvic::alnio::BackgroundAlignmentDecoder> bgdec;
	if (helpers)
		bgdec.reset(new tarvic::alnio::BackgroundAlignmentDecoder(dec, std::vector<tarvic::alnio::CollatingBamDecoderAlignmentInputCallback *>(),
			false, 2048, 24, 1, checkers));
	tarvic::alnio::BamAlignmentDecoder & source = bgdec ? static_cast<tarvic::alnio::BamAlignmentDecoder &>(*bgdec) : dec;
	// the collating decoder registers its overflow file for removal before creating it
	tarvic::alnio::CircularHashCollatingBamDecoder coldec(source, tmpprefix + ".coltmp", getExcludeFlags(), getHashBits(), getOverflowSize());

	CounterContainer counters;
	uint64_t seen = 0;
	uint64_t mapped = 0;
	uint64_t unmapped = 0;
	uint64_t lastreport = 0;
	delivery_type P;

	while (coldec.tryPair(P))
	{
		counters.update(P);

		for (BamAlignment const * A : { P.first, P.second })
			if (A)
			{
				seen += 1;
				if (A->isMapped())
					mapped += 1;
				else
					unmapped += 1;
			}

		if ((seen >> getProgressShift()) != lastreport)
		{
			lastreport = seen >> getProgressShift();
			std::cerr << "[V]\t" << (lastreport << getProgressShift()) << "\t" << counters.global << "\t"
				<< mapped << "/" << unmapped << std::endl;
		}
	}

	std::cout << "global\t" << counters.global << "\t" << mapped << "/" << unmapped << "\n";
	for (auto const & entry : counters.refcounters)
		std::cout << header.getRefIDName(static_cast<int64_t>(entry.first)) << "\t" << entry.second << "\n";
	std::cout.flush();
	if (!std::cout)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "[E] bittally: failed to write the counts to standard output" << std::endl;
		lme.finish();
		throw lme;
	}

	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		ArgParser const options(argc, argv,
			ArgParser::mergeFormat(tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions(), getOwnDefinitions()));
		bittally(options);
		return 0;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
