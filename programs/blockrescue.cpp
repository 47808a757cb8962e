// blockrescue: salvages the readable alignments of a damaged, coordinate-sorted BAM file that
// still has its BAI or CSI index. The file is not read front to back: for every reference each
// window between two successive index offsets is decoded on its own, starting at its offset, so
// a damaged block costs only the records from it to the next window start. A window that fails
// is reported ("low=(..) high=(..)" and the error) and skipped; the run still ends with 0.
//
// Windows: the non-zero entries of a BAI's linear index; a CSI has no linear index, so the
// chunk starts of its bins are used instead (both are record starts). A record is written only
// when it lies on the window's reference and starts below the window end, so every placed
// record is written by exactly one window, in file order. Every block is inflated with its CRC
// checked and every record passes the structural check before it is written, so a damaged block
// that still inflates adds no garbage. Errors of the output (disk full, closed pipe) end the run
// with status 1.
#include <orvane/Licensing.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamIndex.hpp>
#include <tarvic/alnio/BamRawDecoder.hpp>
#include <tarvic/alnio/ProgramHeaderLineSet.hpp>
#include <tarvic/lz/BgzfInflateBase.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
	typedef tarvic::alnio::BamRawDecoder::position_type Pos;

	std::ostream & operator<<(std::ostream & out, Pos const & P) { return out << "(" << P.first << "," << P.second << ")"; }

	// The window starts of one reference, ascending: a BAI's non-zero linear-index entries (an
	// entry below its predecessor, which only a broken index has, is dropped), or for a CSI the
	// distinct chunk starts of its bins without the pseudo-bin of counts.
	std::vector<uint64_t> windowStarts(tarvic::alnio::BamIndex const & index, tarvic::alnio::BamIndexRef const & ref)
	{
		std::vector<uint64_t> V;
		if (!ref.linear.intervals.empty())
		{
			for (uint64_t const v : ref.linear.intervals)
				if (v && (V.empty() || v >= V.back()))
					V.push_back(v);
			return V;
		}
		uint64_t const pseudobin = ((1ull << (3 * index.depth + 3)) - 1) / 7 + 1;
		for (auto const & bin : ref.bins)
			if (bin.bin != pseudobin)
				for (auto const & chunk : bin.chunks)
					V.push_back(chunk.first);
		std::sort(V.begin(), V.end());
		V.erase(std::unique(V.begin(), V.end()), V.end());
		return V;
	}

	// The records of one window [low, high) of reference refid, checked, handed to the writer.
	// Errors of reading and checking throw; so do those of the writer.
	struct WindowReader
	{
		std::istream & in;
		tarvic::alnio::BamBlockWriterBase & writer;
		int const verbose;
		uint64_t & counter;

		void run(int64_t const refid, uint64_t const low, uint64_t const high)
		{
			// seek also for block offset 0: the stream stands wherever the last window left it
			in.clear();
			in.seekg(static_cast<std::streamoff>(low >> 16), std::ios::beg);
			in.clear();
			tarvic::alnio::BamRawDecoder decoder(in, false, Pos(low >> 16, low & 0xffff));
			Pos const end(high >> 16, high & 0xffff);
			while (true)
			{
				auto const P = decoder.getPos();
				if (!P.first.first || P.second.start >= end)
					return;
				uint8_t const * const data = P.first.first;
				uint64_t const len = P.first.second;
				tarvic::alnio::BamAlignmentValidityResult const check = tarvic::alnio::BamAlignmentDecoderBase::valid(data, len);
				if (check != tarvic::alnio::validity_ok)
					tarvic::alnio::BamAlignment::throwInvalid(check);
				if (tarvic::alnio::BamAlignmentDecoderBase::getRefID(data) != refid)
					return;
				writer.writeBamBlock(data, len);
				counter += 1;
				if (verbose && (counter & ((1ull << 20) - 1)) == 0)
					std::cerr << "[V] " << counter << std::endl;
				if (P.second.end == end)
					return;
			}
		}
	};

	// Thrown by the writer wrapper so that a failing output is never taken for a damaged window.
	struct OutputFailure
	{
		std::exception_ptr error;
	};

	struct GuardedWriter : public tarvic::alnio::BamBlockWriterBase
	{
		tarvic::alnio::BamBlockWriterBase & writer;

		explicit GuardedWriter(tarvic::alnio::BamBlockWriterBase & rwriter) : writer(rwriter) {}

		void writeBamBlock(uint8_t const * data, uint64_t const n) override
		{
			try
			{
				writer.writeBamBlock(data, n);
			}
			catch (...)
			{
				throw OutputFailure{std::current_exception()};
			}
		}
		void flush() override { writer.flush(); }
	};
}

static std::unique_ptr<tarvic::alnio::BamHeader> updateHeader(tarvic::util::ArgParser const & arg, tarvic::alnio::BamHeader const & header)
{
	std::string const pp = tarvic::alnio::ProgramHeaderLineSet(header.text).getLastIdInChain();
	std::string const text = tarvic::alnio::ProgramHeaderLineSet::addProgramLine(
		header.text, "blockrescue", "blockrescue", arg.cmdline, pp, orvane::Licensing::getVersion());
	return std::unique_ptr<tarvic::alnio::BamHeader>(new tarvic::alnio::BamHeader(text));
}

static int blockrescue(tarvic::util::ArgParser const & arg)
{
	std::string const fn = arg[0];
	arg.printArgs(std::cerr, std::string());
	int const verbose = arg.getParsedArgOrDefault<int>("verbose", 1);
	tarvic::lz::BgzfInflateBase::checkCrc = 1;

	std::shared_ptr<tarvic::alnio::BamHeader> header;
	{
		tarvic::alnio::BamDecoder decoder(fn);
		header = updateHeader(arg, decoder.getHeader())->sclone();
	}

	tarvic::alnio::BamIndex const index(fn);
	std::vector<tarvic::alnio::BamIndexRef> const & refs = index.getRefs();

	std::unique_ptr<tarvic::alnio::BamBlockWriterBase> writer(tarvic::alnio::BamBlockWriterBaseFactory::construct(*header, arg, nullptr));
	GuardedWriter guarded(*writer);
	tarvic::aio::InputStreamInstance in(fn);

	uint64_t counter = 0;
	uint64_t lost = 0;
	WindowReader reader{in, guarded, verbose, counter};
	for (uint64_t r = 0; r < refs.size(); ++r)
	{
		if (verbose)
			std::cerr << "[V] refid=" << r << " sequence="
				<< (r < header->getNumRef() ? header->getRefIDName(static_cast<int64_t>(r)) : "") << std::endl;

		std::vector<uint64_t> const V = windowStarts(index, refs[r]);
		for (uint64_t i = 0; i < V.size(); ++i)
		{
			uint64_t const low = V[i];
			uint64_t const high = (i + 1 < V.size()) ? V[i + 1] : std::numeric_limits<uint64_t>::max();
			try
			{
				reader.run(static_cast<int64_t>(r), low, high);
			}
			catch (OutputFailure const & failure)
			{
				std::rethrow_exception(failure.error);
			}
			catch (std::exception const & ex)
			{
				std::cerr << "low=" << Pos(low >> 16, low & 0xffff) << " high=" << Pos(high >> 16, high & 0xffff) << std::endl;
				std::cerr << ex.what() << std::endl;
				lost += 1;
			}
		}
	}

	if (verbose)
		std::cerr << "[V] " << counter << std::endl;
	writer->flush();
	writer.reset();
	if (lost)
		std::cerr << "[W] blockrescue: " << lost << " window(s) could not be read completely, see the low=/high= lines above" << std::endl;
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		typedef tarvic::util::ArgParser::ArgumentDefinition D;
		std::vector<D> own;
		own.push_back(D("v", "verbose", true));
		own.push_back(D("h", "help", true));
		std::vector<D> const definitions =
			tarvic::util::ArgParser::mergeFormat(own, tarvic::alnio::BamBlockWriterBaseFactory::getArgumentDefinitions());
		tarvic::util::ArgParser const arg(argc, argv, definitions);

		if (arg.uniqueArgPresent("help") || arg.size() == 0)
		{
			std::cerr << orvane::Licensing::license() << std::endl;
			std::cerr << "usage: " << arg.programname << " [args] <in.bam>\n\n";
			orvane::Licensing::printMap(std::cerr, {{"-v/--verbose=0/1", "print progress report"}});
			std::cerr << std::endl;
			return 0;
		}
		return blockrescue(arg);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
