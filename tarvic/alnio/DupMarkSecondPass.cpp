/*
 * Reads the alignments a second time and writes them with the duplicate flag set or cleared, or
 * with the duplicates left out or sent to a file of their own. The position of a record in the
 * input is its rank, and this rank ties it to its duplicate decision and to its entries in the
 * optical-name and mate-cigar files. One loop template serves both the decoder and the Snappy copy
 * through two small adapters. Digest and index callbacks hang on the writers and are saved only
 * after these are closed.
 */
#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamAlignmentSnappyInput.hpp>
#include <tarvic/alnio/BamAuxFilterVector.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamHeaderUpdate.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BgzfDeflateOutputCallbackBamIndex.hpp>
#include <tarvic/alnio/DupMarkOutputNames.hpp>
#include <tarvic/alnio/OptName.hpp>
#include <tarvic/alnio/OptNameReader.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include <tarvic/math/nextTwoPow.hpp>
#include <tarvic/timing/RealTimeClock.hpp>
#include <tarvic/util/MemUsage.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

// The second pass of the duplicate marker: the input (or its copy) read again in input order and
// written with the duplicate decisions.
namespace
{
	using namespace tarvic::alnio;

	// Throws a TarvicException carrying msg and never returns, so callers need no code for the
	// path after it.
	[[noreturn]] void fail(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}

	// The lap clock is restarted here, so "time" covers the stretch since the last message and
	// "total" the whole pass. The first number in parentheses counts units of 2^20 records
	// (3145728 shows as 3), the second is the share of maxrank, where a maxrank of 0 divides by 1.
	void printPassProgress(char const * what, uint64_t const i, uint64_t const maxrank, tarvic::timing::RealTimeClock & lap, tarvic::timing::RealTimeClock const & pass)
	{
		std::cerr << "[V] " << what << " " << i << " (" << (i >> 20) << "," << (static_cast<double>(i) / static_cast<double>(maxrank ? maxrank : 1)) << ")"
			<< " time " << lap.getElapsedSeconds() << " total " << tarvic::timing::RealTimeClockBase::formatTime(pass.getElapsedSeconds())
			<< " " << tarvic::util::MemUsage() << std::endl;
		lap.start();
	}

	// the record loop of the second pass (marking or removal) over either input kind
	template<typename input_type>
	uint64_t secondPassLoop(bool const verbose, uint64_t const maxrank, uint64_t const mod,
		DupSetCallback const & DSC, input_type & input, BamAlignment & algn,
		BamBlockWriterBase & writer, BamBlockWriterBase * dupwriter,
		bool const rmdup, std::string const & optnamefile, std::string const & odtag, std::string const & matecigarfile)
	{
		tarvic::timing::RealTimeClock pass(true), lap(true);
		// Rounded to a power of two because the progress test masks with B - 1 instead of
		// dividing. With B = 8 a message follows records 8, 16, 24 and so on.
		uint64_t const B = tarvic::math::nextTwoPow(mod);
		bool const matecigar = !matecigarfile.empty();

		// "od" goes from every record; a tag of the optical tag's name goes only from the records
		// that get the new tag, so that it is replaced there rather than duplicated and stays on
		// every other record (odtag=NM must not strip NM from all reads)
		BamAuxFilterVector filter;
		filter.set("od");
		BamAuxFilterVector odfilter;
		odfilter.set(odtag);
		// Old mate tags are dropped from every record, so that those written come from the
		// mate-cigar file alone. "mc" is added only when marking, so under removal an "mc" from
		// the input stays as it was.
		if (matecigar)
		{
			filter.set("MC");
			if (!rmdup)
				filter.set("mc");
		}

		OptNameReader optreader(optnamefile);
		// Stays null without a file name, which switches off the mate-cigar step in the loop.
		std::unique_ptr<OptNameReader> mcreader(matecigar ? new OptNameReader(matecigarfile) : nullptr);
		OptName rec;

		uint32_t const dupFlag = TARVIC_ALNIO_FDUP;
		uint64_t i = 0;
		for (; input.readAlignment(); ++i)
		{
			// The decision is looked up by i, so the records must arrive in the same order as in
			// the first pass.
			bool const marked = DSC.isMarked(i);
			algn.filterOutAux(filter);
			// Merge by rank: the next entry waits in the reader until i reaches its rank, and only
			// then is it consumed. This needs entries in ascending rank with at most one per
			// record; an entry left behind i would hold up all later ones. If the next entry has
			// rank 7, records 5 and 6 pass untouched.
			if (optreader.peekNext(rec) && rec.rank == i)
			{
				algn.filterOutAux(odfilter);
				algn.putAuxString(odtag, rec.text);
				optreader.getNext(rec);
			}
			// rec is shared with the reader above, which is done with it by now; this peek fills
			// it anew before its rank is compared.
			if (mcreader && mcreader->peekNext(rec) && rec.rank == i)
			{
				algn.putAuxString("MC", rec.text);
				if (!rmdup)
					algn.putAuxNumber("mc", 'i', static_cast<int>(rec.number));
				mcreader->getNext(rec);
			}

			uint32_t const flags = algn.getFlags();
			if (!rmdup)
			{
				// Clearing matters as much as setting: a duplicate flag already in the input is
				// removed when this run did not mark the record.
				algn.putFlags(marked ? (flags | dupFlag) : (flags & ~dupFlag));
				writer.writeAlignment(algn);
			}
			else if (!marked)
			{
				algn.putFlags(flags & ~dupFlag);
				writer.writeAlignment(algn);
			}
			else if (dupwriter)
			{
				algn.putFlags(flags | dupFlag);
				dupwriter->writeAlignment(algn);
			}

			if (verbose && (((i + 1) & (B - 1)) == 0))
				printPassProgress(rmdup ? "Filtered" : "Marked", i + 1, maxrank, lap, pass);
		}

		if (verbose)
			std::cerr << "[V] " << (rmdup ? "Filtered" : "Marked") << " " << maxrank << "(" << (maxrank >> 20) << "," << 1 << ")"
				<< " total for marking time " << tarvic::timing::RealTimeClockBase::formatTime(pass.getElapsedSeconds())
				<< " " << tarvic::util::MemUsage() << std::endl;
		// The number of records read, not written, so that the caller can compare it with the
		// first pass.
		return i;
	}

	// Gives the loop its readAlignment() without owning the input. The alignment passed to the
	// loop beside it must be the object that this input refills on each read.
	struct SnappyInputAdapter
	{
		BamAlignmentSnappyInput & in;
		bool readAlignment() { return in.readAlignment(); }
	};

	struct DecoderAdapter
	{
		BamAlignmentDecoder & in;
		bool readAlignment() { return in.readAlignment(); }
	};

}

// Sets up input, callbacks and writers, runs the loop once, then finishes the outputs in a fixed
// order. The lines count must come from the first pass over the same input.
void tarvic::alnio::DupMarkBase::markOptDuplicatesInFile(tarvic::util::ArgInfo arginfo, bool const verbose, BamHeader const & header,
	uint64_t const maxrank, uint64_t const lines, uint64_t const mod, DupSetCallback const & DSC,
	std::string const & tmpcopy, bool const copyIsBam, std::string const & tmpindex,
	std::string const & progid, std::string const & version,
	int const defaultRmDup, unsigned int const defaultMD5, unsigned int const defaultIndex,
	std::string const & optnamefile, std::string const & odtag, std::string const & matecigarfile,
	uint64_t const writerThreads)
{
	// the inputs of the first pass; none: standard input, read back from its copy
	std::vector<std::string> I;
	for (auto const & v : arginfo.getPairValues("I"))
		if (!v.empty() && v != "-")
			I.push_back(v);
	bool const fromStdin = I.empty();
	if (fromStdin && copyIsBam)
	{
		I.assign(1, tmpcopy);
		arginfo.replaceKey("inputformat", "bam");
	}
	// Removed first and then inserted one by one, since the key may occur several times; empty and
	// "-" entries are gone afterwards.
	arginfo.removeKey("I");
	for (auto const & i : I)
		arginfo.insertKey("I", i);

	bool const rmdup = arginfo.getValue<int>("rmdup", defaultRmDup) != 0;
	DupMarkOutputNames const N(arginfo, defaultRmDup, defaultMD5, defaultIndex);

	// These lists hold plain pointers to callbacks owned by the unique_ptrs below. All of them are
	// declared before the writers, so that they are destroyed after them, also when an exception
	// unwinds.
	std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs, dupcbs;
	std::unique_ptr<tarvic::lz::BgzfDeflateOutputCallbackMD5> md5cb, dupmd5cb;
	std::unique_ptr<BgzfDeflateOutputCallbackBamIndex> indexcb, dupindexcb;

	// The switch is read again because an empty N.md5 alone does not tell whether the digest is
	// off or merely has no name; only the latter is reported.
	if (arginfo.getValue<unsigned int>("md5", defaultMD5))
	{
		if (N.md5.empty())
			std::cerr << "[V] no filename for md5 given, not creating hash" << std::endl;
		else
		{
			md5cb.reset(new tarvic::lz::BgzfDeflateOutputCallbackMD5());
			cbs.push_back(md5cb.get());
		}
	}
	if (arginfo.getValue<unsigned int>("index", defaultIndex))
	{
		if (N.index.empty())
			std::cerr << "[V] no filename for index given, not creating index" << std::endl;
		else
		{
			indexcb.reset(new BgzfDeflateOutputCallbackBamIndex(tmpindex, 0, true, false));
			cbs.push_back(indexcb.get());
		}
	}
	if (!N.dupmd5.empty())
	{
		dupmd5cb.reset(new tarvic::lz::BgzfDeflateOutputCallbackMD5());
		dupcbs.push_back(dupmd5cb.get());
	}
	if (!N.dupindex.empty())
	{
		// Both indexers are alive at the same time, so the second gets its own temporary prefix.
		dupindexcb.reset(new BgzfDeflateOutputCallbackBamIndex(tmpindex + "_dup", 0, true, false));
		dupcbs.push_back(dupindexcb.get());
	}

	std::unique_ptr<BamHeader> uphead = BamHeaderUpdate::updateHeader(arginfo, header, progid, version);
	// the writers' worker count; the header above keeps the command line as given
	tarvic::util::ArgInfo writerarg(arginfo);
	// A value of 0 leaves the outputthreads option as the user gave it.
	if (writerThreads)
		writerarg.replaceKey("outputthreads", std::to_string(writerThreads));
	std::unique_ptr<BamBlockWriterBase> writer =
		BamBlockWriterBaseFactory::construct(*uphead, writerarg, cbs.empty() ? nullptr : &cbs);
	std::unique_ptr<BamBlockWriterBase> dupwriter;
	if (rmdup && !N.dups.empty())
	{
		// Copied from writerarg, so the duplicates writer takes over the same worker count and
		// differs only in its output name.
		tarvic::util::ArgInfo duparg(writerarg);
		duparg.replaceKey("O", N.dups);
		dupwriter = BamBlockWriterBaseFactory::construct(*uphead, duparg, dupcbs.empty() ? nullptr : &dupcbs);
	}

	uint64_t count = 0;
	if (!I.empty())
	{
		std::unique_ptr<BamAlignmentDecoderWrapper> W =
			BamMultiAlignmentDecoderFactory::construct(arginfo, false, nullptr, std::cin, false, false);
		BamAlignmentDecoder & dec = W->getDecoder();
		dec.disableValidation();
		DecoderAdapter A{dec};
		count = secondPassLoop(verbose, maxrank, mod, DSC, A, dec.getAlignment(), *writer, dupwriter.get(), rmdup, optnamefile, odtag, matecigarfile);
	}
	else
	{
		BamAlignmentSnappyInput SI(tmpcopy);
		SnappyInputAdapter A{SI};
		count = secondPassLoop(verbose, maxrank, mod, DSC, A, SI.getAlignment(), *writer, dupwriter.get(), rmdup, optnamefile, odtag, matecigarfile);
	}

	// Decisions belong to ranks, so a different number of records means they no longer fit the
	// input. The test comes before any digest or index is saved.
	if (count != lines)
		fail("[E] the second pass read " + std::to_string(count) + " alignments, the first pass " + std::to_string(lines) + "; the input changed between the passes");

	// Both writers are flushed and destroyed before the callbacks are saved, as the callbacks
	// learn of the compressed data only while it is written. Saving earlier could miss the last
	// blocks.
	if (dupwriter)
	{
		dupwriter->flush();
		dupwriter.reset();
	}
	writer->flush();
	writer.reset();

	if (md5cb)
		md5cb->saveDigestAsFile(N.md5);
	if (indexcb)
		indexcb->flush(N.index);
	if (dupmd5cb)
		dupmd5cb->saveDigestAsFile(N.dupmd5);
	if (dupindexcb)
		dupindexcb->flush(N.dupindex);
}
