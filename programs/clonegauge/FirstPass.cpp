#include "FirstPass.hpp"

#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/alnio/BackgroundPairReader.hpp>
#include <tarvic/alnio/BamAlignmentInputCallbackBam.hpp>
#include <tarvic/alnio/BamAlignmentInputCallbackSnappy.hpp>
#include <tarvic/alnio/BamAlignmentInputPositionCallbackNull.hpp>
#include <tarvic/alnio/BamInputCallback.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/alnio/DupTagNumbering.hpp>
#include <tarvic/alnio/OptName.hpp>
#include <tarvic/alnio/ReadEndsBatchBuilder.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>
#include <tarvic/util/MemUsage.hpp>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace
{
	using tarvic::alnio::BamAlignment;
	using tarvic::alnio::BamAlignmentDecoderBase;
	using tarvic::alnio::ReadEndsBatchBuilder;
	typedef tarvic::alnio::BamAlignmentInputCallbackBam<tarvic::alnio::BamAlignmentInputPositionCallbackNull> BamCopyCallback;
	typedef tarvic::alnio::BamAlignmentInputCallbackSnappy<tarvic::alnio::BamAlignmentInputPositionCallbackNull> SnappyCopyCallback;

	// the smallest collation hash and list that are split between two collating threads
	unsigned int getMinShardedHashBits() { return 16; }
	uint64_t getMinShardedListSize() { return 1ull << 20; }

	// the input callbacks: the copy of standard input (a BAM or snappy copy with rewritebam 1
	// or 0; rewritebam 2 copies the bytes in the decoder) and the read-name file
	struct InputCallbacks
	{
		std::unique_ptr<BamCopyCallback> bamcb;
		std::unique_ptr<SnappyCopyCallback> snappycb;
		std::unique_ptr<tarvic::alnio::BamInputCallback> namecb;
		std::vector<tarvic::alnio::CollatingBamDecoderAlignmentInputCallback *> all;

		InputCallbacks(clonegauge::Options const & O, clonegauge::TempNames const & T, tarvic::alnio::BamHeader const & header)
		{
			if (O.fromStdin)
			{
				if (O.rewritebam == 1)
				{
					bamcb.reset(new BamCopyCallback(T.alignments, header, O.rewritebamlevel));
					all.push_back(bamcb.get());
					if (O.verbose)
						std::cerr << "[V] Writing bam compressed alignments to file " << T.alignments << std::endl;
				}
				else if (O.rewritebam == 0)
				{
					snappycb.reset(new SnappyCopyCallback(T.alignments, header));
					all.push_back(snappycb.get());
					if (O.verbose)
						std::cerr << "[V] Writing snappy compressed alignments to file " << T.alignments << std::endl;
				}
			}
			namecb.reset(new tarvic::alnio::BamInputCallback(T.bamnames, O.threads.nameThread));
			all.push_back(namecb.get());
		}

		// once the input is read: completes and closes the files
		void finish()
		{
			if (bamcb)
				bamcb->flush();
			bamcb.reset();
			if (snappycb)
				snappycb->flush();
			snappycb.reset();
			namecb->finish();
			namecb.reset();
			all.clear();
		}
	};

	// With a framing thread, records are framed, shown to the callbacks and given their rank
	// tags on it (and checked on the checking workers); they are collated on one thread per
	// shard of the name hashes (the pair reader), or on the caller's thread when the budget has
	// no collating thread. colhashbits sizes the whole hash: two shards get half of it each, and a
	// record that fits the whole hash but not its shard's half goes straight to the shard's list.
	// Each shard gets a list of collistsize bytes, so that both limits the user sets hold for
	// every record, however the reads fall on the shards. Small hashes and lists are collated on
	// one thread.
	struct Collation
	{
		std::unique_ptr<tarvic::alnio::BackgroundAlignmentDecoder> bgdecoder;
		std::vector<std::unique_ptr<tarvic::alnio::CircularHashCollatingBamDecoder> > owned;
		std::vector<tarvic::alnio::CircularHashCollatingBamDecoder *> collators;

		Collation(tarvic::alnio::BamAlignmentDecoder & decoder, std::vector<tarvic::alnio::CollatingBamDecoderAlignmentInputCallback *> const & callbacks,
			clonegauge::Options const & O, clonegauge::TempNames const & T)
		{
			unsigned int const n = (O.threads.collators >= 2 && O.colhashbits >= getMinShardedHashBits() && O.collistsize >= getMinShardedListSize()) ? 2 : 1;
			unsigned int const hashBits = n > 1 ? O.colhashbits - 1 : O.colhashbits;
			// batches of 4096 records, 16 of them waiting for the collators: fewer hand-offs
			// than 2048 by 24, for about 20 MB more held
			if (O.threads.framingThread)
				bgdecoder.reset(new tarvic::alnio::BackgroundAlignmentDecoder(decoder, callbacks, true, 4096, 16, n, O.threads.checkers));
			for (unsigned int k = 0; k < n; ++k)
			{
				tarvic::alnio::BamAlignmentDecoder & source = !bgdecoder ? decoder
					: (n > 1 ? static_cast<tarvic::alnio::BamAlignmentDecoder &>(bgdecoder->getShard(k)) : *bgdecoder);
				owned.emplace_back(new tarvic::alnio::CircularHashCollatingBamDecoder(source,
					n > 1 ? T.readgather + "_" + std::to_string(k) : T.readgather, 2816, hashBits, O.collistsize));
				owned.back()->setRecordHashBits(O.colhashbits);
				collators.push_back(owned.back().get());
			}
			// without a framing thread the collation shows the records to the callbacks
			if (!bgdecoder)
				for (auto * cb : callbacks)
					owned.front()->addInputCallback(cb);
		}

		// once the input is read: the number of records read (excluded ones included); drops the
		// collation
		uint64_t close()
		{
			uint64_t lines = 0;
			for (auto * C : collators)
				lines += C->getRank();
			collators.clear();
			owned.clear();
			bgdecoder.reset();
			return lines;
		}
	};

	// Takes every pair in input order: its counts, its mate CIGARs, its read-end entries (built
	// by ReadEndsBatchBuilder) into the containers, and the progress lines.
	struct PairSink
	{
		clonegauge::Options const & O;
		clonegauge::FirstPassResult & R;
		clonegauge::Clocks & clocks;
		tarvic::aio::OutputStreamInstance * mcstr;
		tarvic::timing::RealTimeClock lap;
		uint64_t lastproglow = 0;

		PairSink(clonegauge::Options const & rO, clonegauge::FirstPassResult & rR, clonegauge::Clocks & rclocks, tarvic::aio::OutputStreamInstance * rmcstr)
		: O(rO), R(rR), clocks(rclocks), mcstr(rmcstr), lap(true) {}

		void operator()(ReadEndsBatchBuilder::Pair const & P)
		{
			BamAlignment const * first = P.first;
			BamAlignment const * second = P.second;
			ReadEndsBatchBuilder::read_info_type const * I1 = P.info1;
			ReadEndsBatchBuilder::read_info_type const * I2 = P.info2;
			uint64_t const lib = static_cast<uint64_t>((first ? *I1 : *I2).libraryId);
			tarvic::alnio::DuplicationMetrics & met = R.metrics[lib];

			if (mcstr && first && second)
			{
				if (first->isMapped())
					tarvic::alnio::OptName(I2->rank, first->getCigarString(), first->getCoordinate()).serialise(*mcstr);
				if (second->isMapped())
					tarvic::alnio::OptName(I1->rank, second->getCigarString(), second->getCoordinate()).serialise(*mcstr);
			}

			for (unsigned int e = 0; e < 2; ++e)
			{
				if (!(e ? second : first))
					continue;
				ReadEndsBatchBuilder::read_info_type const & I = e ? *I2 : *I1;
				R.maxrank = std::max(R.maxrank, I.rank);
				R.als += 1;
				if (BamAlignmentDecoderBase::isUnmap(I.flags))
					met.unmapped += 1;
				else if (!BamAlignmentDecoderBase::isPaired(I.flags) || BamAlignmentDecoderBase::isMateUnmap(I.flags))
					met.unpaired += 1;
			}

			if (first && BamAlignmentDecoderBase::isUnmap(I1->flags))
				first = nullptr;
			if (second && BamAlignmentDecoderBase::isUnmap(I2->flags))
				second = nullptr;

			if (first && second)
			{
				met.readpairsexamined += 1;
				P.entries += R.pairs->putEntry(P.entries);
				R.paircnt += 1;
			}
			if (first)
			{
				P.entries += R.frags->putEntry(P.entries);
				R.fragcnt += 1;
			}
			if (second)
			{
				P.entries += R.frags->putEntry(P.entries);
				R.fragcnt += 1;
			}

			if (O.verbose && (R.fragcnt / O.mod != lastproglow / O.mod))
			{
				std::cerr << "[V] " << R.als << " als, " << R.fragcnt << " mapped frags, " << R.paircnt << " mapped pairs, "
					<< (R.fragcnt / clocks.rate.getElapsedSeconds()) << " frags/s " << tarvic::util::MemUsage()
					<< " time " << lap.getElapsedSeconds()
					<< " total " << tarvic::timing::RealTimeClockBase::formatTime(clocks.firstPass.getElapsedSeconds()) << std::endl;
				lap.start();
				lastproglow = R.fragcnt;
			}
		}
	};
}

namespace clonegauge
{
	FirstPassResult firstPass(tarvic::util::ArgInfo const & arginfo, Options const & O, TempNames const & T, Clocks & clocks)
	{
		clocks.firstPass.start();
		FirstPassResult R;

		// standard input (also I=-) is read with no "I" key, so the factory takes std::cin
		tarvic::util::ArgInfo firstarg(arginfo);
		if (O.fromStdin)
			firstarg.removeKey("I");

		// the raw copy is read back as BAM, so it must be BAM
		if (O.fromStdin && O.rewritebam >= 2 && firstarg.getUnparsedValue("inputformat", getDefaultInputFormat()) != "bam")
			fail("[E] rewritebam=2 needs inputformat=bam when reading standard input");

		// The copy must be the compressed input as read. The pooled BGZF reader copies the
		// inflated bytes instead, so standard input copied this way is read by the serial reader.
		std::unique_ptr<tarvic::aio::OutputStreamInstance> copystr;
		if (O.fromStdin && O.rewritebam >= 2)
		{
			firstarg.replaceKey("inputthreads", "1");
			copystr.reset(new tarvic::aio::OutputStreamInstance(T.alignments));
		}

		std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> decwrapper =
			tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(firstarg, true, copystr.get(), std::cin, false, false);
		tarvic::alnio::BamAlignmentDecoder & decoder = decwrapper->getDecoder();

		// the input callbacks see every record on the thread that frames or collates, so they
		// are made first and outlive it
		InputCallbacks callbacks(O, T, decoder.getHeader());
		Collation collation(decoder, callbacks.all, O, T);

		R.header.reset(new tarvic::alnio::BamHeader(decoder.getHeader()));
		R.frags.reset(new tarvic::alnio::ReadEndsContainer(O.fragbufsize, T.frags, false, O.threads.runs));
		R.pairs.reset(new tarvic::alnio::ReadEndsContainer(O.fragbufsize, T.pairs, false, O.threads.runs));

		clocks.rate.start();
		std::unique_ptr<tarvic::aio::OutputStreamInstance> mcstr;
		if (O.addmatecigar)
			mcstr.reset(new tarvic::aio::OutputStreamInstance(T.matecigar));

		{
			// the pair reader has twice as many batches (of 2048 pairs) as the builder stage
			// holds, so that it always has one to fill while this thread waits for the next; the
			// decoder (with its input callbacks) runs on the collating threads from here until
			// finish()
			tarvic::alnio::BackgroundPairReader pairs(collation.collators, 2048, 2 * ReadEndsBatchBuilder::maxJobs + collation.collators.size(), O.threads.collators > 0);
			tarvic::alnio::DupTagNumbering tags(O.tagmode, O.tagfield);
			ReadEndsBatchBuilder::tag_function_type tagNumber;
			if (tags.getMode() != tarvic::alnio::DupTagNumbering::Mode::none)
				tagNumber = [&tags](BamAlignment const * first, BamAlignment const * second) { return tags.number(first, second); };
			ReadEndsBatchBuilder builder(*R.header, tagNumber, O.threads.builders);
			PairSink sink(O, R, clocks, mcstr.get());
			builder.run(pairs, [&sink](ReadEndsBatchBuilder::Pair const & P) { sink(P); });
			pairs.finish();
		}

		if (copystr)
		{
			copystr->flush();
			if (!*copystr)
				fail("[E] failed to write " + T.alignments);
			copystr.reset();
		}
		if (mcstr)
		{
			mcstr->flush();
			if (!*mcstr)
				fail("[E] failed to write " + T.matecigar);
			mcstr.reset();
			tarvic::sorting::SerialisingSortingBufferedOutputFile<tarvic::alnio::OptName>::reduce(
				std::vector<std::string>(1, T.matecigar), T.matecigartmp, getReduceSortBlockBytes());
			tarvic::aio::OutputStreamFactoryContainer::rename(T.matecigartmp, T.matecigar);
		}

		R.lines = collation.close();
		callbacks.finish();
		decwrapper.reset();

		// the last runs of both containers are sorted and written at the same time; the pair
		// pass starts once the pairs' run is written, the fragment pass once the fragments' run is
		R.frags->startFlush();
		R.pairs->flush();
		R.pairs->releaseArray();

		if (O.verbose)
		{
			std::cerr << "[V] fragment and pair data computed in time " << clocks.firstPass.getElapsedSeconds()
				<< " (" << tarvic::timing::RealTimeClockBase::formatTime(clocks.firstPass.getElapsedSeconds()) << ")" << std::endl;
			std::cerr << "[V] " << R.lines << " lines, " << R.als << " als, " << R.fragcnt << " mapped frags, " << R.paircnt << " mapped pairs, "
				<< (R.fragcnt / clocks.rate.getElapsedSeconds()) << " frags/s " << tarvic::util::MemUsage() << std::endl;
		}
		return R;
	}
}
