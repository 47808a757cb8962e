// plaincover: the per-position read depth of a coordinate-sorted alignment stream, written as
// runs of equal depth (one depth interval per maximal run) for every reference of the header,
// as text lines or as the 32-byte records that covercombine reads.
//
// Every mapped record counts (secondary, supplementary, duplicate and QC-failed ones too) over
// its whole reference span: matches, deletions and reference skips (N) alike; clips and
// insertions add nothing. References without mapped records are written as one run of depth 0.
// Records within a reference may come in any order, but the references of mapped records must
// not go backwards: such input ends the run with an error instead of writing wrong depths.
#include <orvane/DepthInterval.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace
{
	// Buffers the intervals for standard output; a failed write throws, so that a run whose output
	// is short never ends with status 0.
	struct IntervalOutput
	{
		std::ostream & out;
		bool const binary;
		std::vector<char> buffer;
		uint64_t fill;

		IntervalOutput(std::ostream & rout, bool const rbinary) : out(rout), binary(rbinary), buffer(1u << 20), fill(0) {}

		void put(orvane::DepthInterval const & D)
		{
			if (buffer.size() - fill < 128)
				flush();
			char * const p = buffer.data() + fill;
			if (binary)
			{
				D.toBytes(p);
				fill += orvane::DepthInterval::serialisedSize;
			}
			else
			{
				char * e = buffer.data() + buffer.size();
				char * c = std::to_chars(p, e, D.refid).ptr;
				*c++ = '\t';
				c = std::to_chars(c, e, D.from).ptr;
				*c++ = '\t';
				c = std::to_chars(c, e, D.to).ptr;
				*c++ = '\t';
				c = std::to_chars(c, e, D.depth).ptr;
				*c++ = '\n';
				fill = c - buffer.data();
			}
		}

		void flush()
		{
			out.write(buffer.data(), fill);
			out.flush();
			fill = 0;
			if (!out)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] plaincover: failed to write to standard output" << std::endl;
				se.finish();
				throw se;
			}
		}
	};

	struct DepthFilter
	{
		uint64_t mindepth;
		uint64_t maxdepth;

		bool pass(uint64_t const depth) const { return mindepth <= depth && depth <= maxdepth; }
	};

	void putFiltered(IntervalOutput & output, DepthFilter const & filter, orvane::DepthInterval const & D)
	{
		if (filter.pass(D.depth))
			output.put(D);
	}

	uint64_t referenceLength(tarvic::alnio::BamHeader const & header, int64_t const refid)
	{
		return static_cast<uint64_t>(header.getRefIDLength(refid));
	}
}

// Writes the depth-0 intervals of the references skipped before R, then the runs of R from the
// depth array; afterwards R + 1 is the next reference to report.
static void handle(
	tarvic::autoarray::AutoArray<uint64_t> const & D, int64_t const R, int64_t & N,
	IntervalOutput & output, tarvic::alnio::BamHeader const & header, DepthFilter const & filter)
{
	for (; N < R; ++N)
		putFiltered(output, filter, orvane::DepthInterval(N, 0, referenceLength(header, N), 0));

	uint64_t const n = D.size();
	uint64_t const * const d = D.begin();
	uint64_t i = 0;
	while (i < n)
	{
		uint64_t const v = d[i];
		uint64_t j = i + 1;
		while (j < n && d[j] == v)
			++j;
		putFiltered(output, filter, orvane::DepthInterval(R, i, j, v));
		i = j;
	}
	N = R + 1;
}

[[noreturn]] static void throwOrder(tarvic::alnio::BamAlignment const & algn, tarvic::alnio::BamHeader const & header, int64_t const curid)
{
	tarvic::exception::TarvicException se;
	se.getStream() << "[E] plaincover: the input is not grouped by reference: mapped record " << algn.getName()
		<< " on reference " << header.getRefIDName(algn.getRefID()) << " (id " << algn.getRefID()
		<< ") comes after mapped records on reference " << header.getRefIDName(curid) << " (id " << curid << ")" << std::endl;
	se.finish();
	throw se;
}

[[noreturn]] static void throwNoReference(tarvic::alnio::BamAlignment const & algn)
{
	tarvic::exception::TarvicException se;
	se.getStream() << "[E] plaincover: mapped record " << algn.getName() << " has no reference of the header (id "
		<< algn.getRefID() << ")" << std::endl;
	se.finish();
	throw se;
}

static void plaincover(tarvic::util::ArgParser const & arg)
{
	DepthFilter filter;
	filter.mindepth = arg.getParsedArgOrDefault<uint64_t>("mindepth", 0);
	filter.maxdepth = arg.getParsedArgOrDefault<uint64_t>("maxdepth", std::numeric_limits<uint64_t>::max());
	int const binary = arg.getParsedArgOrDefault<int>("binary", 0);
	int const verbose = arg.getParsedArgOrDefault<int>("verbose", 1);

	std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> wrapper(
		tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(arg, false, nullptr, std::cin));
	tarvic::alnio::BamAlignmentDecoder & decoder = wrapper->getDecoder();
	tarvic::alnio::BamHeader const & header = decoder.getHeader();
	tarvic::alnio::BamAlignment const & algn = decoder.getAlignment();
	int64_t const numref = static_cast<int64_t>(header.getNumRef());

	IntervalOutput output(std::cout, binary != 0);
	tarvic::autoarray::AutoArray<uint64_t> D;
	int64_t curid = -1;
	int64_t nextid = 0;
	uint64_t c = 0;

	while (decoder.readAlignment())
	{
		if (algn.isMapped())
		{
			int64_t const refid = algn.getRefID();
			if (refid != curid)
			{
				if (refid < 0 || refid >= numref)
					throwNoReference(algn);
				if (refid < curid)
					throwOrder(algn, header, curid);
				if (curid >= 0)
					handle(D, curid, nextid, output, header, filter);
				curid = refid;
				uint64_t const len = referenceLength(header, curid);
				if (D.size() != len)
				{
					D.resize(0);
					D.resize(len);
				}
				std::fill(D.begin(), D.end(), 0);
			}

			tarvic::math::IntegerInterval<int64_t> const I = algn.getReferenceInterval();
			if (!I.isEmpty())
			{
				if (I.from >= 0 && I.to < static_cast<int64_t>(D.size()))
				{
					uint64_t * const d = D.begin();
					for (int64_t i = I.from; i <= I.to; ++i)
						d[i] += 1;
				}
				else
				{
					// the first position outside the reference throws the array's index error
					for (int64_t i = I.from; i <= I.to; ++i)
						D.at(static_cast<uint64_t>(i)) += 1;
				}
			}
		}

		if (verbose)
		{
			c += 1;
			if ((c & ((1ull << 20) - 1)) == 0)
				std::cerr << "[V] " << c << std::endl;
		}
	}

	if (curid >= 0)
		handle(D, curid, nextid, output, header, filter);
	for (; nextid < numref; ++nextid)
		putFiltered(output, filter, orvane::DepthInterval(nextid, 0, referenceLength(header, nextid), 0));
	output.flush();
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		typedef tarvic::util::ArgParser::ArgumentDefinition D;
		std::vector<D> definitions = tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions();
		definitions.push_back(D("", "mindepth", true));
		definitions.push_back(D("", "maxdepth", true));
		definitions.push_back(D("", "binary", true));
		definitions.push_back(D("v", "verbose", true));
		definitions.push_back(D("T", "", true));
		tarvic::util::ArgParser const arg(argc, argv, definitions);
		plaincover(arg);
		return 0;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
