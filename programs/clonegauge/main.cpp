// clonegauge: marks duplicate and optical-duplicate alignments and writes duplication metrics.
//
// The road of a record: the first pass reads the input once, pairs mates and keeps the read ends
// of every pair and fragment in sorted runs (FirstPass); the groups of equal read ends decide the
// duplicates and, inside tiles, the optical duplicates (Decisions); the metrics are written
// (MetricsReport); the second pass reads the input again (or its copy, when it came from standard
// input) in input order and writes it with the duplicate flag, the optical-duplicate tag and
// optionally mate CIGARs (DupMarkBase::markOptDuplicatesInFile).
//
// Threads: "inputthreads" and "outputthreads" are the budget. The BGZF reader and writer use them
// as given (the second pass's writer also takes the input workers that pass leaves idle); every
// other busy thread (checking, collating, read-end building, sorting, packing, merging) is a share
// of the helpers left (DupMarkThreads), so that 1/1 runs on one thread.
#include "Decisions.hpp"
#include "FirstPass.hpp"
#include "MetricsReport.hpp"
#include "Options.hpp"
#include "OutputTruncation.hpp"

#include <orvane/KeyValueProgram.hpp>
#include <orvane/Licensing.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/util/MemUsage.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <iostream>
#include <string>

namespace
{
	using namespace clonegauge;
	using tarvic::util::ArgInfo;

	int markDuplicatesOpt(ArgInfo const & arginfo)
	{
		Clocks clocks;
		tarvic::util::TempFileRemovalContainer::setup();
		Options const O = Options::read(arginfo);
		TempNames const T(O.tmpprefix);

		FirstPassResult R = firstPass(arginfo, O, T, clocks);
		// an existing output is emptied on a helper while the decisions leave processors idle
		OutputTruncation truncation(O.output, O.threads.helpers > 0);
		Decisions D;
		decide(R, O, T, clocks, D);

		MetricsReport const report(O.metrics);
		report.write(arginfo.commandLine, R.metrics, *R.header, D.distances);

		truncation.wait();
		tarvic::alnio::DupMarkBase::markOptDuplicatesInFile(arginfo, O.verbose, *R.header,
			static_cast<uint64_t>(R.maxrank < 0 ? 0 : R.maxrank), R.lines, O.mod, *D.dups,
			T.alignments, O.rewritebam != 0, T.index, getProgId(), orvane::Licensing::getVersion(),
			getDefaultRmDup(), getDefaultMD5(), getDefaultIndex(),
			T.optname, O.odtag, O.addmatecigar ? T.matecigar : std::string(), O.threads.secondPassWriters);
		report.commit();

		if (O.verbose)
			std::cerr << "[V] " << tarvic::util::MemUsage() << " " << clocks.run.getElapsedSeconds()
				<< " (" << tarvic::timing::RealTimeClockBase::formatTime(clocks.run.getElapsedSeconds()) << ")" << std::endl;
		return 0;
	}

	std::string numEntry(std::string const & key, int64_t const v)
	{
		return key + "=<[" + orvane::Licensing::formatNumber(v) + "]>";
	}

	orvane::KeyValueProgram::entries_type entries()
	{
		using F = tarvic::alnio::BamBlockWriterBaseFactory;
		return {
			{ "I=<filename>", "input file, stdin if unset" },
			{ "O=<filename>", "output file, stdout if unset" },
			{ "M=<filename>", "metrics file, stderr if unset" },
			{ "D=<filename>", "duplicates output file if rmdup=1" },
			{ "tmpfile=<filename>", "prefix for temporary files, default: create files in current directory" },
			{ numEntry("level", getDefaultLevel()), F::getBamOutputLevelHelpText() },
			{ numEntry("verbose", getDefaultVerbose()), "print progress report (default: 1)" },
			{ numEntry("mod", static_cast<int64_t>(getDefaultMod())), "print progress for each mod'th record/alignment" },
			{ numEntry("rewritebam", getDefaultRewriteBam()), "compression of temporary alignment file when input is via stdin (0=snappy,1=gzip/bam,2=copy)" },
			{ numEntry("rewritebamlevel", getDefaultRewriteBamLevel()), "compression setting for rewritten input file if rewritebam=1 (" + F::getLevelHelpText() + ")" },
			{ numEntry("rmdup", getDefaultRmDup()), "remove duplicates (default: 0)" },
			{ numEntry("md5", getDefaultMD5()), "create md5 check sum (default: 0)" },
			{ "md5filename=<filename>", "file name for md5 check sum (default: extend output file name)" },
			{ numEntry("index", getDefaultIndex()), "create BAM index (default: 0)" },
			{ "indexfilename=<filename>", "file name for BAM index file (default: extend output file name)" },
			{ "tag=<[a-zA-Z][a-zA-Z0-9]>", "aux field id for tag string extraction" },
			{ "nucltag=<[a-zA-Z][a-zA-Z0-9]>", "aux field id for nucleotide tag extraction" },
			{ numEntry("colhashbits", getDefaultColHashBits()), "log_2 of size of hash table used for collation" },
			{ numEntry("collistsize", static_cast<int64_t>(getDefaultColListSize())), "output list size for collation" },
			{ numEntry("fragbufsize", static_cast<int64_t>(getDefaultFragBufSize())), "size of each fragment/pair file buffer in bytes" },
			{ numEntry("dupmd5", getDefaultMD5()), "create md5 check sum for duplicates output file (default: 0)" },
			{ "dupmd5filename=<filename>", "file name for md5 check sum of dup file (default: extend duplicates output file name)" },
			{ numEntry("dupindex", getDefaultIndex()), "create BAM index for duplicates file (default: 0)" },
			{ "dupindexfilename=<filename>", "file name for BAM index file for duplicates file (default: extend duplicates output file name)" },
			{ numEntry("optminpixeldif", getDefaultOptMinPixelDif()), "pixel difference threshold for optical duplicates (default: 100)" },
			{ "odtag=<[" + getDefaultODTag() + "]>", "tag added for optical duplicates (default: od)" },
			{ "inputthreads=<[1]>", "input helper threads (for inputformat=bam only, default: 1)" },
			{ "reference=<>", "reference FastA (.fai file required, for cram i/o only)" },
			{ "outputthreads=<[1]>", "output helper threads (for outputformat=bam only, default: 1)" },
			{ "inputformat=<[" + getDefaultInputFormat() + "]>", "input format (" + tarvic::alnio::BamMultiAlignmentDecoderFactory::getValidInputFormats() + ")" },
			{ "outputformat=<[" + F::getDefaultOutputFormat() + "]>", "output format (" + F::getValidOutputFormats() + ")" },
			{ numEntry("addmatecigar", getDefaultAddMateCigar()), "add mate cigar string field MC (default: 0)" },
		};
	}
}


int main(int argc, char * argv[])
{
	// the input factory also reads range and ranges, which the help table does not list
	return orvane::KeyValueProgram::run(argc, argv, entries, markDuplicatesOpt, { "range", "ranges" });
}
