// clonegauge: marks duplicate and optical-duplicate alignments and writes duplication metrics.
//
// First pass: mates are paired by the collating decoder, read ends go to sorted runs, groups of
// equal read ends decide the duplicates, optical duplicates are found inside tiles. Second pass:
// the input (or its temporary copy when it came from standard input) is read again in input order
// and written with the duplicate flag, the optical-duplicate tag and optionally mate CIGARs.
//
// Threads besides the BGZF workers ("inputthreads", "outputthreads"):
// - first pass: records are framed on one thread, checked (and their name hashes computed) on
//   two workers, shown to the input callbacks (read-name file, copy of standard input) and given
//   their rank tags on one more, and collated on two threads, each taking the mates whose name
//   hashes fall into its half (one thread when the collation hash or list is small); three
//   workers build the read ends of each batch of pairs, which the main thread appends; each
//   read-end container sorts and compresses a full buffer (each on three threads) and writes it
//   on a worker of its own, and the read-name file is compressed on one more;
// - decisions: the pair groups (main thread) and the fragment groups (a second thread) are
//   decided at the same time, each from a merge of its container's runs that decoding workers
//   (up to three per container) read ahead, several places of one run at once; the pair merge
//   and grouping run on one more thread;
// - optical names: the read-name file is inflated on "inputthreads" workers.
#include <orvane/KeyValueProgram.hpp>
#include <orvane/Licensing.hpp>
#include <tarvic/alnio/BackgroundAlignmentDecoder.hpp>
#include <tarvic/alnio/BackgroundPairReader.hpp>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamAlignmentInputCallbackBam.hpp>
#include <tarvic/alnio/BamAlignmentInputCallbackSnappy.hpp>
#include <tarvic/alnio/BamAlignmentInputPositionCallbackNull.hpp>
#include <tarvic/alnio/BamAlignmentSnappyInput.hpp>
#include <tarvic/alnio/BamAuxFilterVector.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamHeaderUpdate.hpp>
#include <tarvic/alnio/BamInputCallback.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BgzfDeflateOutputCallbackBamIndex.hpp>
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/alnio/DupGroupReader.hpp>
#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/DupMarkThreads.hpp>
#include <tarvic/alnio/DupSetCallbackVector.hpp>
#include <tarvic/alnio/DuplicationMetrics.hpp>
#include <tarvic/alnio/NameArray.hpp>
#include <tarvic/alnio/OptMark.hpp>
#include <tarvic/alnio/OptMarkDist.hpp>
#include <tarvic/alnio/OptName.hpp>
#include <tarvic/alnio/OptNameReader.hpp>
#include <tarvic/alnio/ReadEndsBase.hpp>
#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastATwoBitTable.hpp>
#include <tarvic/lz/BgzfDeflateOutputCallbackMD5.hpp>
#include <tarvic/math/nextTwoPow.hpp>
#include <tarvic/parallel/OrderedJobPool.hpp>
#include <tarvic/sorting/SerialisingSortingBufferedOutputFile.hpp>
#include <tarvic/timing/RealTimeClock.hpp>
#include <tarvic/trie/SimpleTrie.hpp>
#include <tarvic/util/SameFile.hpp>
#include <tarvic/util/MemUsage.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
	using tarvic::alnio::BamAlignment;
	using tarvic::alnio::BamHeader;
	using tarvic::util::ArgInfo;
	typedef tarvic::alnio::BamAlignmentInputCallbackBam<tarvic::alnio::BamAlignmentInputPositionCallbackNull> BamCopyCallback;
	typedef tarvic::alnio::BamAlignmentInputCallbackSnappy<tarvic::alnio::BamAlignmentInputPositionCallbackNull> SnappyCopyCallback;

	int getDefaultLevel() { return -1; }
	unsigned int getDefaultVerbose() { return 1; }
	uint64_t getDefaultMod() { return 1048576; }
	unsigned int getDefaultRewriteBam() { return 0; }
	int getDefaultRewriteBamLevel() { return -1; }
	unsigned int getDefaultColHashBits() { return 20; }
	uint64_t getDefaultColListSize() { return 33554432; }
	uint64_t getDefaultFragBufSize() { return 50331648; }
	int getDefaultRmDup() { return 0; }
	unsigned int getDefaultMD5() { return 0; }
	unsigned int getDefaultIndex() { return 0; }
	unsigned int getDefaultOptMinPixelDif() { return 100; }
	std::string getDefaultODTag() { return "od"; }
	std::string getDefaultInputFormat() { return "bam"; }
	unsigned int getDefaultAddMateCigar() { return 0; }
	// in-memory block of the sorts of optical names and mate CIGARs: 64 MiB rather than the
	// external sort's default of 1 MiB, so that a large input gives few runs and one merge; it
	// bounds the memory of these sorts
	uint64_t getReduceSortBlockBytes() { return 64ull * 1024 * 1024; }
	// the smallest collation hash and list that are split between two collating threads
	unsigned int getMinShardedHashBits() { return 16; }
	uint64_t getMinShardedListSize() { return 1ull << 20; }
	std::string getProgId() { return "clonemarker"; }

	[[noreturn]] void fail(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}

	std::string nonEmptyValue(ArgInfo const & arginfo, std::string const & key)
	{
		return arginfo.hasArg(key) ? arginfo.getUnparsedValue(key, std::string()) : std::string();
	}

	// the "I" values that name a file; "-" and empty values stand for standard input
	std::vector<std::string> inputFiles(ArgInfo const & arginfo)
	{
		std::vector<std::string> const V = arginfo.getPairValues("I");
		std::vector<std::string> R;
		bool stdinNamed = false;
		for (auto const & v : V)
			if (v.empty() || v == "-")
				stdinNamed = true;
			else
				R.push_back(v);
		if (stdinNamed && !R.empty())
			fail("[E] standard input (I=- or an empty I) cannot be combined with other inputs");
		return R;
	}

	// side-file names of the second pass, computed once so that both passes agree
	struct OutputNames
	{
		std::string output;
		std::string dups;
		std::string md5;
		std::string index;
		std::string dupmd5;
		std::string dupindex;

		explicit OutputNames(ArgInfo const & arginfo)
		{
			int const rmdup = arginfo.getValue<int>("rmdup", getDefaultRmDup());
			output = nonEmptyValue(arginfo, "O");
			if (output == "-")
				output.clear();
			dups = rmdup ? nonEmptyValue(arginfo, "D") : std::string();
			unsigned int const md5on = arginfo.getValue<unsigned int>("md5", getDefaultMD5());
			unsigned int const indexon = arginfo.getValue<unsigned int>("index", getDefaultIndex());
			if (md5on)
			{
				md5 = nonEmptyValue(arginfo, "md5filename");
				if (md5.empty() && !output.empty())
					md5 = output + ".md5";
			}
			if (indexon)
			{
				index = nonEmptyValue(arginfo, "indexfilename");
				if (index.empty() && !output.empty())
					index = output + ".bai";
			}
			if (!dups.empty())
			{
				if (arginfo.getValue<unsigned int>("dupmd5", getDefaultMD5()))
				{
					dupmd5 = nonEmptyValue(arginfo, "dupmd5filename");
					if (dupmd5.empty())
						dupmd5 = dups + ".md5";
				}
				if (arginfo.getValue<unsigned int>("dupindex", getDefaultIndex()))
				{
					dupindex = nonEmptyValue(arginfo, "dupindexfilename");
					if (dupindex.empty())
						dupindex = dups + ".bai";
				}
			}
		}
	};

	// every output file of the run (the main one, the duplicates file, metrics, side files) with
	// the key that names it; an empty name is an output that is not written or goes to a stream
	std::vector<std::pair<std::string, std::string>> namedOutputs(ArgInfo const & arginfo)
	{
		OutputNames const N(arginfo);
		return {
			{ "O", N.output }, { "D", N.dups }, { "M", nonEmptyValue(arginfo, "M") },
			{ "md5filename", N.md5 }, { "indexfilename", N.index },
			{ "dupmd5filename", N.dupmd5 }, { "dupindexfilename", N.dupindex }
		};
	}

	// refuses any output naming an input
	void checkOutputsAgainstInputs(ArgInfo const & arginfo, std::vector<std::string> const & inputs)
	{
		for (auto const & o : namedOutputs(arginfo))
		{
			if (o.second.empty())
				continue;
			for (auto const & i : inputs)
				if (tarvic::util::sameFile(o.second, i))
					fail("[E] output file " + o.second + " (" + o.first + ") is the same as input file " + i);
		}
	}

	// Every named output must be creatable before the input is read, so that a bad path fails at
	// once and not after the first pass: its directory must be writable, and the name must not be
	// a directory or a file that cannot be written. The message names the output and the
	// system's reason.
	void checkOutputsWritable(ArgInfo const & arginfo)
	{
		for (auto const & o : namedOutputs(arginfo))
		{
			if (o.second.empty() || o.second == "-")
				continue;
			std::string::size_type const slash = o.second.find_last_of('/');
			std::string const dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : o.second.substr(0, slash));
			struct stat sb;
			int err = 0;
			if (::stat(o.second.c_str(), &sb) == 0)
			{
				if (S_ISDIR(sb.st_mode))
					err = EISDIR;
				else if (::access(o.second.c_str(), W_OK) != 0)
					err = errno;
			}
			else if (errno != ENOENT)
				err = errno;
			if (!err && ::access(dir.c_str(), W_OK | X_OK) != 0)
				err = errno;
			if (err)
				fail("[E] cannot write output file " + o.second + " (" + o.first + "): " + std::strerror(err));
		}
	}

	bool validTag(std::string const & s)
	{
		return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) && std::isalnum(static_cast<unsigned char>(s[1]));
	}

	// Barcode code of one nucleotide tag: 0 when absent; a string of at most 13 bases A/C/G/T
	// (any case) gives its two-bit code with (length + 1) above it, below 2^30; anything else
	// gives no code (false), and the caller falls back to the tag text.
	bool nuclCode(char const * s, tarvic::fastx::FastATwoBitTable const & T, uint64_t & code)
	{
		code = 0;
		if (!s)
			return true;
		uint64_t len = 0;
		for (char const * c = s; *c; ++c, ++len)
		{
			char const u = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
			if (len >= 13 || (u != 'A' && u != 'C' && u != 'G' && u != 'T'))
				return false;
			code = (code << 2) | T[*c];
		}
		code |= (len + 1) << 26;
		return true;
	}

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
		tarvic::alnio::DupSetCallback const & DSC, input_type & input, BamAlignment & algn,
		tarvic::alnio::BamBlockWriterBase & writer, tarvic::alnio::BamBlockWriterBase * dupwriter,
		bool const rmdup, std::string const & optnamefile, std::string const & odtag, std::string const & matecigarfile)
	{
		tarvic::timing::RealTimeClock pass(true), lap(true);
		uint64_t const B = tarvic::math::nextTwoPow(mod);
		bool const matecigar = !matecigarfile.empty();

		// "od" goes from every record; a tag of the optical tag's name goes only from the records
		// that get the new tag, so that it is replaced there rather than duplicated and stays on
		// every other record (odtag=NM must not strip NM from all reads)
		tarvic::alnio::BamAuxFilterVector filter;
		filter.set("od");
		tarvic::alnio::BamAuxFilterVector odfilter;
		odfilter.set(odtag);
		if (matecigar)
		{
			filter.set("MC");
			if (!rmdup)
				filter.set("mc");
		}

		tarvic::alnio::OptNameReader optreader(optnamefile);
		std::unique_ptr<tarvic::alnio::OptNameReader> mcreader(matecigar ? new tarvic::alnio::OptNameReader(matecigarfile) : nullptr);
		tarvic::alnio::OptName rec;

		uint64_t i = 0;
		for (; input.readAlignment(); ++i)
		{
			bool const marked = DSC.isMarked(i);
			algn.filterOutAux(filter);
			if (optreader.peekNext(rec) && rec.rank == i)
			{
				algn.filterOutAux(odfilter);
				algn.putAuxString(odtag, rec.text);
				optreader.getNext(rec);
			}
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
				algn.putFlags(marked ? (flags | 0x400u) : (flags & ~0x400u));
				writer.writeAlignment(algn);
			}
			else if (!marked)
			{
				algn.putFlags(flags & ~0x400u);
				writer.writeAlignment(algn);
			}
			else if (dupwriter)
			{
				algn.putFlags(flags | 0x400u);
				dupwriter->writeAlignment(algn);
			}

			if (verbose && (((i + 1) & (B - 1)) == 0))
				printPassProgress(rmdup ? "Filtered" : "Marked", i + 1, maxrank, lap, pass);
		}

		if (verbose)
			std::cerr << "[V] " << (rmdup ? "Filtered" : "Marked") << " " << maxrank << "(" << (maxrank >> 20) << "," << 1 << ")"
				<< " total for marking time " << tarvic::timing::RealTimeClockBase::formatTime(pass.getElapsedSeconds())
				<< " " << tarvic::util::MemUsage() << std::endl;
		return i;
	}

	// The read-end builders: an OrderedJobPool on the builder threads, or, with none, the jobs
	// run on the caller's thread when submitted and come back in the same order.
	template<typename job_type>
	struct BuildQueue
	{
		typedef typename tarvic::parallel::OrderedJobPool<job_type>::function_type function_type;

		BuildQueue(unsigned int const threads, function_type const & rfn)
		: fn(rfn), pool(threads ? new tarvic::parallel::OrderedJobPool<job_type>(threads, rfn) : nullptr), done() {}

		void submit(job_type * const job)
		{
			if (pool)
				pool->submit(job);
			else
			{
				fn(*job, 0);
				done.push_back(job);
			}
		}

		job_type * next()
		{
			if (pool)
				return pool->next();
			if (done.empty())
				return nullptr;
			job_type * const job = done.front();
			done.pop_front();
			return job;
		}

		private:
		function_type const fn;
		std::unique_ptr<tarvic::parallel::OrderedJobPool<job_type> > pool;
		std::deque<job_type *> done;
	};

	struct SnappyInputAdapter
	{
		tarvic::alnio::BamAlignmentSnappyInput & in;
		bool readAlignment() { return in.readAlignment(); }
	};

	struct DecoderAdapter
	{
		tarvic::alnio::BamAlignmentDecoder & in;
		bool readAlignment() { return in.readAlignment(); }
	};

	// Second pass: writes the input again with the duplicate decisions. lines is the number of
	// records the first pass read; a different count here means the input changed between the
	// passes and fails the run.
	void markOptDuplicatesInFile(ArgInfo arginfo, bool const verbose, BamHeader const & header,
		uint64_t const maxrank, uint64_t const lines, uint64_t const mod, tarvic::alnio::DupSetCallback const & DSC,
		std::string const & tmpcopy, bool const copyIsBam, bool const fromStdin, std::string const & tmpindex,
		std::string const & progid, std::string const & version,
		std::string const & optnamefile, std::string const & odtag, std::string const & matecigarfile)
	{
		std::vector<std::string> I = inputFiles(arginfo);
		if (fromStdin && copyIsBam)
		{
			I.assign(1, tmpcopy);
			arginfo.replaceKey("inputformat", "bam");
		}
		arginfo.removeKey("I");
		for (auto const & i : I)
			arginfo.insertKey("I", i);

		bool const rmdup = arginfo.getValue<int>("rmdup", getDefaultRmDup()) != 0;
		OutputNames const N(arginfo);

		std::vector<tarvic::lz::BgzfDeflateOutputCallback *> cbs, dupcbs;
		std::unique_ptr<tarvic::lz::BgzfDeflateOutputCallbackMD5> md5cb, dupmd5cb;
		std::unique_ptr<tarvic::alnio::BgzfDeflateOutputCallbackBamIndex> indexcb, dupindexcb;

		if (arginfo.getValue<unsigned int>("md5", getDefaultMD5()))
		{
			if (N.md5.empty())
				std::cerr << "[V] no filename for md5 given, not creating hash" << std::endl;
			else
			{
				md5cb.reset(new tarvic::lz::BgzfDeflateOutputCallbackMD5());
				cbs.push_back(md5cb.get());
			}
		}
		if (arginfo.getValue<unsigned int>("index", getDefaultIndex()))
		{
			if (N.index.empty())
				std::cerr << "[V] no filename for index given, not creating index" << std::endl;
			else
			{
				indexcb.reset(new tarvic::alnio::BgzfDeflateOutputCallbackBamIndex(tmpindex, 0, true, false));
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
			dupindexcb.reset(new tarvic::alnio::BgzfDeflateOutputCallbackBamIndex(tmpindex + "_dup", 0, true, false));
			dupcbs.push_back(dupindexcb.get());
		}

		std::unique_ptr<BamHeader> uphead = tarvic::alnio::BamHeaderUpdate::updateHeader(arginfo, header, progid, version);
		std::unique_ptr<tarvic::alnio::BamBlockWriterBase> writer =
			tarvic::alnio::BamBlockWriterBaseFactory::construct(*uphead, arginfo, cbs.empty() ? nullptr : &cbs);
		std::unique_ptr<tarvic::alnio::BamBlockWriterBase> dupwriter;
		if (rmdup && !N.dups.empty())
		{
			ArgInfo duparg(arginfo);
			duparg.replaceKey("O", N.dups);
			dupwriter = tarvic::alnio::BamBlockWriterBaseFactory::construct(*uphead, duparg, dupcbs.empty() ? nullptr : &dupcbs);
		}

		uint64_t count = 0;
		if (!I.empty())
		{
			std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> W =
				tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(arginfo, false, nullptr, std::cin, false, false);
			tarvic::alnio::BamAlignmentDecoder & dec = W->getDecoder();
			dec.disableValidation();
			DecoderAdapter A{dec};
			count = secondPassLoop(verbose, maxrank, mod, DSC, A, dec.getAlignment(), *writer, dupwriter.get(), rmdup, optnamefile, odtag, matecigarfile);
		}
		else
		{
			tarvic::alnio::BamAlignmentSnappyInput SI(tmpcopy);
			SnappyInputAdapter A{SI};
			count = secondPassLoop(verbose, maxrank, mod, DSC, A, SI.getAlignment(), *writer, dupwriter.get(), rmdup, optnamefile, odtag, matecigarfile);
		}

		if (count != lines)
			fail("[E] the second pass read " + std::to_string(count) + " alignments, the first pass " + std::to_string(lines) + "; the input changed between the passes");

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

	int markDuplicatesOpt(ArgInfo const & arginfo)
	{
		tarvic::timing::RealTimeClock globrtc(true);
		tarvic::util::TempFileRemovalContainer::setup();

		std::vector<std::string> const inputs = inputFiles(arginfo);
		bool const fromStdin = inputs.empty();

		if (fromStdin && isatty(STDIN_FILENO))
			fail("refusing to read compressed data from terminal. please use I=<filename> or redirect standard input to a file");
		if (nonEmptyValue(arginfo, "O").empty() && isatty(STDOUT_FILENO) &&
			!(arginfo.hasArg("outputformat") && arginfo.getUnparsedValue("outputformat", "") == "sam"))
			fail("refusing to write compressed data to terminal. please use O=<filename> or redirect standard output to a file");

		unsigned int const colhashbits = arginfo.getValue<unsigned int>("colhashbits", getDefaultColHashBits());
		uint64_t const collistsize = arginfo.getValueUnsignedNumeric<uint64_t>("collistsize", getDefaultColListSize());
		uint64_t const fragbufsize = arginfo.getValueUnsignedNumeric<uint64_t>("fragbufsize", getDefaultFragBufSize());
		bool const verbose = arginfo.getValue<unsigned int>("verbose", getDefaultVerbose()) != 0;
		unsigned int const rewritebam = arginfo.getValue<unsigned int>("rewritebam", getDefaultRewriteBam());
		int const rewritebamlevel = tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(
			arginfo.getValue<int>("rewritebamlevel", getDefaultRewriteBamLevel()));
		unsigned int const optminpixeldif = arginfo.getValue<unsigned int>("optminpixeldif", getDefaultOptMinPixelDif());
		std::string const odtag = arginfo.getUnparsedValue("odtag", getDefaultODTag());
		bool const addmatecigar = arginfo.getValue<unsigned int>("addmatecigar", getDefaultAddMateCigar()) != 0;
		uint64_t const mod = arginfo.getValueUnsignedNumeric<uint64_t>("mod", getDefaultMod());

		if (odtag.size() != 2)
			fail("[E] invalid odtag value (length is not two)");
		if (!std::isalpha(static_cast<unsigned char>(odtag[0])) || !std::isalnum(static_cast<unsigned char>(odtag[1])) ||
			static_cast<unsigned char>(odtag[0]) > 127 || static_cast<unsigned char>(odtag[1]) > 127)
			fail("[E] invalid odtag value (see SAM spec)");
		if (colhashbits < 1 || colhashbits > 23)
			fail("[E] colhashbits must be between 1 and 23");
		if (collistsize == 0)
			fail("[E] collistsize must be positive");
		if (fragbufsize < 1024)
			fail("[E] fragbufsize must be at least 1024");
		if (mod == 0)
			fail("[E] mod must be positive");

		std::cerr << "[V] optminpixeldif=" << static_cast<int64_t>(optminpixeldif) << std::endl;

		std::string const tag = arginfo.getUnparsedValue("tag", "no tag");
		std::string const nucltag = arginfo.getUnparsedValue("nucltag", "no tag");
		bool const hasTag = arginfo.hasArg("tag");
		bool const hasNuclTag = arginfo.hasArg("nucltag");
		if (hasTag && !validTag(tag))
			fail("tag " + tag + " is invalid");
		if (hasNuclTag && !validTag(nucltag))
			fail("nucltag " + nucltag + " is invalid");
		if (hasTag && hasNuclTag)
			fail("tag and nucltag are mutually exclusive");
		int const tagmode = hasTag ? 1 : (hasNuclTag ? 2 : 0);
		tarvic::trie::SimpleTrie trie;
		{
			std::string const empty;
			trie.insert(empty.begin(), empty.end());
		}
		tarvic::fastx::FastATwoBitTable const twobit;

		checkOutputsAgainstInputs(arginfo, inputs);
		checkOutputsWritable(arginfo);

		std::string const tmpprefix = arginfo.getUnparsedValue("tmpfile", arginfo.getDefaultTmpFileName());
		std::string const tmpreadgather = tmpprefix + "_readgather";
		std::string const tmpfrags = tmpprefix + "_readfrags";
		std::string const tmppairs = tmpprefix + "_readpairs";
		std::string const tmpalignments = tmpprefix + "_alignments";
		std::string const tmpindex = tmpprefix + "_index";
		std::string const tmpbamnames = tmpprefix + "_bamnames";
		std::string const tmpmatecigar = tmpprefix + "_matecigar";
		std::string const tmpmatecigartmp = tmpprefix + "_matecigartmp";
		std::string const tmpopt = tmpprefix + "_opttmpfile";
		std::string const tmpoptname = tmpprefix + "_optnametmpfile";
		std::string const tmpoptnametmp = tmpprefix + "_optnametmptmpfile";
		for (auto const & n : { tmpreadgather, tmpfrags, tmppairs, tmpalignments, tmpindex, tmpbamnames,
			tmpmatecigar, tmpmatecigartmp, tmpopt, tmpoptname, tmpoptnametmp })
			tarvic::util::TempFileRemovalContainer::addTempFile(n);

		// every helper thread comes out of the budget of the two thread options
		tarvic::alnio::DupMarkThreads const threads = tarvic::alnio::DupMarkThreads::fromBudget(
			arginfo.getValue<uint64_t>("inputthreads", 1), arginfo.getValue<uint64_t>("outputthreads", 1));

		int const level = tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(arginfo.getValue<int>("level", getDefaultLevel()));
		if (verbose)
			std::cerr << "[V] output compression level " << level << std::endl;

		tarvic::timing::RealTimeClock fragrtc(true);

		// standard input (also I=-) is read with no "I" key, so the factory takes std::cin
		ArgInfo firstarg(arginfo);
		if (fromStdin)
			firstarg.removeKey("I");

		// the raw copy is read back as BAM, so it must be BAM
		if (fromStdin && rewritebam >= 2 && firstarg.getUnparsedValue("inputformat", getDefaultInputFormat()) != "bam")
			fail("[E] rewritebam=2 needs inputformat=bam when reading standard input");

		// The copy must be the compressed input as read. The pooled BGZF reader copies the
		// inflated bytes instead, so standard input copied this way is read by the serial reader.
		std::unique_ptr<tarvic::aio::OutputStreamInstance> copystr;
		if (fromStdin && rewritebam >= 2)
		{
			firstarg.replaceKey("inputthreads", "1");
			copystr.reset(new tarvic::aio::OutputStreamInstance(tmpalignments));
		}

		std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> decwrapper =
			tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(firstarg, true, copystr.get(), std::cin, false, false);

		// the input callbacks (the raw copy of standard input, the read-name file) see every record
		// on the decoding thread, so they are made first and outlive it
		tarvic::alnio::BamHeader const & inheader = decwrapper->getDecoder().getHeader();
		std::vector<tarvic::alnio::CollatingBamDecoderAlignmentInputCallback *> inputcallbacks;
		std::unique_ptr<BamCopyCallback> bamcb;
		std::unique_ptr<SnappyCopyCallback> snappycb;
		if (fromStdin)
		{
			if (rewritebam == 1)
			{
				bamcb.reset(new BamCopyCallback(tmpalignments, inheader, rewritebamlevel));
				inputcallbacks.push_back(bamcb.get());
				if (verbose)
					std::cerr << "[V] Writing bam compressed alignments to file " << tmpalignments << std::endl;
			}
			else if (rewritebam == 0)
			{
				snappycb.reset(new SnappyCopyCallback(tmpalignments, inheader));
				inputcallbacks.push_back(snappycb.get());
				if (verbose)
					std::cerr << "[V] Writing snappy compressed alignments to file " << tmpalignments << std::endl;
			}
		}
		std::unique_ptr<tarvic::alnio::BamInputCallback> namecb(new tarvic::alnio::BamInputCallback(tmpbamnames, threads.nameThread));
		inputcallbacks.push_back(namecb.get());

		// With a framing thread, records are framed, shown to the callbacks and given their rank
		// tags on it (and checked on the checking workers); they are collated on one thread per
		// shard of the name hashes (the pair reader below), or on this thread when the budget has
		// no collating thread. Each shard gets the whole hash and list the user set, not a share
		// of them: the size limits of colhashbits and collistsize hold for every record, however
		// the reads fall on the shards (the collation memory is then twice theirs). Small hashes
		// and lists are collated on one thread.
		unsigned int const numCollators = (threads.collators >= 2 && colhashbits >= getMinShardedHashBits() && collistsize >= getMinShardedListSize()) ? 2 : 1;
		std::unique_ptr<tarvic::alnio::BackgroundAlignmentDecoder> bgdecoder;
		if (threads.framingThread)
			bgdecoder.reset(new tarvic::alnio::BackgroundAlignmentDecoder(decwrapper->getDecoder(), inputcallbacks, true, 2048, 24, numCollators, threads.checkers));
		std::vector<std::unique_ptr<tarvic::alnio::CircularHashCollatingBamDecoder> > collators;
		for (unsigned int k = 0; k < numCollators; ++k)
		{
			tarvic::alnio::BamAlignmentDecoder & source = !bgdecoder ? decwrapper->getDecoder()
				: (numCollators > 1 ? static_cast<tarvic::alnio::BamAlignmentDecoder &>(bgdecoder->getShard(k)) : *bgdecoder);
			collators.emplace_back(new tarvic::alnio::CircularHashCollatingBamDecoder(source,
				numCollators > 1 ? tmpreadgather + "_" + std::to_string(k) : tmpreadgather, 2816,
				colhashbits, collistsize));
		}
		// without a framing thread the collation shows the records to the callbacks
		if (!bgdecoder)
			for (auto * cb : inputcallbacks)
				collators.front()->addInputCallback(cb);
		std::vector<tarvic::alnio::CircularHashCollatingBamDecoder *> collatorPtrs;
		for (auto & C : collators)
			collatorPtrs.push_back(C.get());

		tarvic::alnio::OptMark optmark(tmpopt);
		tarvic::alnio::OptMarkDist optmarkdist;
		BamHeader const header(decwrapper->getDecoder().getHeader());

		std::unique_ptr<tarvic::alnio::ReadEndsContainer> fragREC(new tarvic::alnio::ReadEndsContainer(fragbufsize, tmpfrags, false, threads.runs));
		std::unique_ptr<tarvic::alnio::ReadEndsContainer> pairREC(new tarvic::alnio::ReadEndsContainer(fragbufsize, tmppairs, false, threads.runs));
		tarvic::alnio::DupSetCallbackVector::metrics_map_type metrics;

		tarvic::timing::RealTimeClock rtc(true), lapclock(true);
		std::unique_ptr<tarvic::aio::OutputStreamInstance> mcstr;
		if (addmatecigar)
			mcstr.reset(new tarvic::aio::OutputStreamInstance(tmpmatecigar));

		uint64_t als = 0, fragcnt = 0, paircnt = 0, lastproglow = 0;
		int64_t maxrank = -1;
		std::string tagkey;
		// batches of pairs held by the read-end stage below at a time; the pair reader has twice
		// as many, so that it always has one to fill while this thread waits for the next
		uint64_t const maxJobs = 4;
		// the decoder (with its input callbacks) runs on a thread of its own from here until finish()
		tarvic::alnio::BackgroundPairReader pairs(collatorPtrs, 1024, 2 * maxJobs + numCollators, threads.collators > 0);
		tarvic::alnio::BackgroundPairReader::Batch * batch = nullptr;

		// The read ends of each batch of pairs are built on worker threads (what each read
		// gives, read once, then the container entries) while this thread keeps the metrics, the
		// tag numbers and the mate CIGARs and appends the entries of the batches before, all in
		// input order. The first error met for a batch (a tag number here, a read end on a
		// worker) is kept with the pair it belongs to and thrown when that pair's turn comes, after
		// the pairs before it.
		typedef tarvic::alnio::ReadEndsBase::ReadInfo read_info_type;
		typedef tarvic::alnio::ReadEndsContainer REC_type;
		struct ReadEndsJob
		{
			tarvic::alnio::BackgroundPairReader::Batch * batch = nullptr;
			// two per pair (first, second)
			std::vector<read_info_type> info;
			// tag number per pair (tag modes), set here before the job is submitted
			std::vector<uint64_t> tagid;
			// entries per pair: pair end (both mapped), fragment end of first and of second
			std::vector<uint8_t> entries;
			// the pairs before this one are built; error (if set) belongs to this one
			uint64_t buildEnd = 0;
			std::exception_ptr error;
		};
		unsigned int const numBuilders = threads.builders;
		std::vector<ReadEndsJob> jobs(maxJobs);
		std::vector<ReadEndsJob *> freeJobs;
		for (auto & J : jobs)
			freeJobs.push_back(&J);
		// one read group cache per worker
		std::vector<tarvic::alnio::ReadEndsBase::ReadGroupCache> rgcaches(numBuilders ? numBuilders : 1);

		auto const buildJob = [&](ReadEndsJob & J, unsigned int const w)
		{
			tarvic::alnio::ReadEndsBase::ReadGroupCache & cache = rgcaches[w];
			tarvic::alnio::BackgroundPairReader::Batch const & B = *J.batch;
			if (J.info.size() < 2 * B.size)
				J.info.resize(2 * B.size);
			if (J.entries.size() < 3 * B.size * REC_type::maxEntryLength)
				J.entries.resize(3 * B.size * REC_type::maxEntryLength);
			uint8_t * out = J.entries.data();
			uint64_t bi = 0;
			try
			{
				for (; bi < J.buildEnd; ++bi)
				{
					BamAlignment const * first = B.getFirst(bi);
					BamAlignment const * second = B.getSecond(bi);
					read_info_type & I1 = J.info[2 * bi];
					read_info_type & I2 = J.info[2 * bi + 1];
					if (first)
						I1.set(*first, header, cache);
					if (second)
						I2.set(*second, header, cache);
					uint64_t const tagid = tagmode ? J.tagid[bi] : 0;
					bool const m1 = first && !tarvic::alnio::BamAlignmentDecoderBase::isUnmap(I1.flags);
					bool const m2 = second && !tarvic::alnio::BamAlignmentDecoderBase::isUnmap(I2.flags);
					if (m1 && m2)
					{
						tarvic::alnio::ReadEndsBase RE;
						if (tarvic::alnio::ReadEndsBase::orderOK(I1, I2))
							tarvic::alnio::ReadEndsBase::fillFragPairInfo(*first, I1, *second, I2, RE, tagid);
						else
							tarvic::alnio::ReadEndsBase::fillFragPairInfo(*second, I2, *first, I1, RE, tagid);
						out += REC_type::encodeEntry(RE, out);
					}
					if (m1)
					{
						tarvic::alnio::ReadEndsBase RE;
						tarvic::alnio::ReadEndsBase::fillFragInfo(I1, RE, tagid);
						out += REC_type::encodeEntry(RE, out);
					}
					if (m2)
					{
						tarvic::alnio::ReadEndsBase RE;
						tarvic::alnio::ReadEndsBase::fillFragInfo(I2, RE, tagid);
						out += REC_type::encodeEntry(RE, out);
					}
				}
			}
			catch (...)
			{
				// before any tag number error of the batch, so it is the first error
				J.buildEnd = bi;
				J.error = std::current_exception();
			}
		};

		// the tag number of a pair (trie numbers in first-seen order: called in input order)
		auto const tagNumber = [&](BamAlignment const * first, BamAlignment const * second) -> uint64_t
		{
			uint64_t tagid = 0;
			if (tagmode == 1)
			{
				tagkey.clear();
				for (BamAlignment const * A : { first, second })
				{
					char const * s = A ? A->getAuxString(tag) : nullptr;
					if (s)
						tagkey += s;
					tagkey.push_back(0);
				}
				tagid = trie.insert(tagkey.begin(), tagkey.end());
			}
			else if (tagmode == 2)
			{
				char const * s1 = first ? first->getAuxString(nucltag) : nullptr;
				char const * s2 = second ? second->getAuxString(nucltag) : nullptr;
				uint64_t c1 = 0, c2 = 0;
				if (nuclCode(s1, twobit, c1) && nuclCode(s2, twobit, c2))
					tagid = (c1 << 32) | c2;
				else
				{
					// tags that do not fit the code get the number of their text, in a range of their own
					tagkey.clear();
					if (s1)
						tagkey += s1;
					tagkey.push_back(0);
					if (s2)
						tagkey += s2;
					tagkey.push_back(0);
					tagid = (1ull << 63) | trie.insert(tagkey.begin(), tagkey.end());
				}
			}
			return tagid;
		};

		// one pair in input order: I1, I2 the information of its reads, entries its entries built
		// by a worker (advanced past them)
		auto const handlePair = [&](BamAlignment const * first, BamAlignment const * second,
			read_info_type const * I1, read_info_type const * I2, uint8_t const * & entries)
		{
			uint64_t const lib = static_cast<uint64_t>((first ? *I1 : *I2).libraryId);
			tarvic::alnio::DuplicationMetrics & met = metrics[lib];

			if (addmatecigar && first && second)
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
				read_info_type const & I = e ? *I2 : *I1;
				maxrank = std::max(maxrank, I.rank);
				als += 1;
				if (tarvic::alnio::BamAlignmentDecoderBase::isUnmap(I.flags))
					met.unmapped += 1;
				else if (!tarvic::alnio::BamAlignmentDecoderBase::isPaired(I.flags) || tarvic::alnio::BamAlignmentDecoderBase::isMateUnmap(I.flags))
					met.unpaired += 1;
			}

			if (first && tarvic::alnio::BamAlignmentDecoderBase::isUnmap(I1->flags))
				first = nullptr;
			if (second && tarvic::alnio::BamAlignmentDecoderBase::isUnmap(I2->flags))
				second = nullptr;

			if (first && second)
			{
				met.readpairsexamined += 1;
				entries += pairREC->putEntry(entries);
				paircnt += 1;
			}
			if (first)
			{
				entries += fragREC->putEntry(entries);
				fragcnt += 1;
			}
			if (second)
			{
				entries += fragREC->putEntry(entries);
				fragcnt += 1;
			}

			if (verbose && (fragcnt / mod != lastproglow / mod))
			{
				std::cerr << "[V] " << als << " als, " << fragcnt << " mapped frags, " << paircnt << " mapped pairs, "
					<< (fragcnt / rtc.getElapsedSeconds()) << " frags/s " << tarvic::util::MemUsage()
					<< " time " << lapclock.getElapsedSeconds()
					<< " total " << tarvic::timing::RealTimeClockBase::formatTime(fragrtc.getElapsedSeconds()) << std::endl;
				lapclock.start();
				lastproglow = fragcnt;
			}
		};

		{
			BuildQueue<ReadEndsJob> builders(numBuilders, buildJob);
			std::exception_ptr readError;
			bool inputDone = false;
			// a batch whose tag numbers failed: it is handled before more are read
			bool holdInput = false;
			for (;;)
			{
				// more batches only while they are at hand or no job is out: a finished job
				// releases its batch, which the collating threads may be waiting for
				while (!inputDone && !holdInput && !freeJobs.empty() && (freeJobs.size() == jobs.size() || pairs.ready()))
				{
					try
					{
						batch = pairs.next();
					}
					catch (...)
					{
						// thrown once the batches before it are handled
						readError = std::current_exception();
						batch = nullptr;
					}
					if (!batch)
					{
						inputDone = true;
						break;
					}
					ReadEndsJob * const J = freeJobs.back();
					freeJobs.pop_back();
					J->batch = batch;
					J->buildEnd = batch->size;
					J->error = nullptr;
					if (tagmode)
					{
						if (J->tagid.size() < batch->size)
							J->tagid.resize(batch->size);
						uint64_t bi = 0;
						try
						{
							for (; bi < batch->size; ++bi)
								J->tagid[bi] = tagNumber(batch->getFirst(bi), batch->getSecond(bi));
						}
						catch (...)
						{
							J->buildEnd = bi;
							J->error = std::current_exception();
							holdInput = true;
						}
					}
					builders.submit(J);
				}

				ReadEndsJob * const J = builders.next();
				if (!J)
					break;
				tarvic::alnio::BackgroundPairReader::Batch * const B = J->batch;
				uint8_t const * entries = J->entries.data();
				for (uint64_t bi = 0; bi < J->buildEnd; ++bi)
					handlePair(B->getFirst(bi), B->getSecond(bi), &J->info[2 * bi], &J->info[2 * bi + 1], entries);
				if (J->error)
					std::rethrow_exception(J->error);
				J->batch = nullptr;
				pairs.release(B);
				freeJobs.push_back(J);
			}
			if (readError)
				std::rethrow_exception(readError);
		}

		pairs.finish();

		if (copystr)
		{
			copystr->flush();
			copystr.reset();
		}
		if (addmatecigar)
		{
			mcstr->flush();
			mcstr.reset();
			tarvic::sorting::SerialisingSortingBufferedOutputFile<tarvic::alnio::OptName>::reduce(
				std::vector<std::string>(1, tmpmatecigar), tmpmatecigartmp, getReduceSortBlockBytes());
			tarvic::aio::OutputStreamFactoryContainer::rename(tmpmatecigartmp, tmpmatecigar);
		}

		uint64_t lines = 0;
		for (auto & C : collators)
			lines += C->getRank();
		collators.clear();
		if (bamcb)
			bamcb->flush();
		bamcb.reset();
		if (snappycb)
			snappycb->flush();
		snappycb.reset();
		namecb->finish();
		namecb.reset();
		// the last runs of both containers are sorted and written at the same time; the pair
		// pass starts once the pairs' run is written, the fragment pass (on its thread) once the
		// fragments' run is
		fragREC->startFlush();
		pairREC->flush();
		pairREC->releaseArray();

		if (verbose)
		{
			std::cerr << "[V] fragment and pair data computed in time " << fragrtc.getElapsedSeconds()
				<< " (" << tarvic::timing::RealTimeClockBase::formatTime(fragrtc.getElapsedSeconds()) << ")" << std::endl;
			std::cerr << "[V] " << lines << " lines, " << als << " als, " << fragcnt << " mapped frags, " << paircnt << " mapped pairs, "
				<< (fragcnt / rtc.getElapsedSeconds()) << " frags/s " << tarvic::util::MemUsage() << std::endl;
		}

		tarvic::alnio::DupSetCallbackVector DSCV(lines, metrics);

		// The pair pass and the fragment pass read runs of their own and decide groups of their
		// own, so they run at the same time: the fragment pass, on a second thread, marks into a
		// set and counters of its own, which are added to the main set once both are done.
		tarvic::alnio::DupSetCallbackVector::metrics_map_type fragmetrics;
		tarvic::alnio::DupSetCallbackVector fragDSCV(lines, fragmetrics);
		std::exception_ptr fragerror;
		double fragseconds = 0;
		unsigned int const mergeWorkers = threads.mergeWorkers;
		auto const fragPass = [&fragREC, &fragDSCV, &fragerror, &fragseconds, mergeWorkers]()
		{
			try
			{
				tarvic::timing::RealTimeClock fragclock(true);
				fragREC->flush();
				fragREC->releaseArray();
				tarvic::alnio::SortedFragDecoder::unique_ptr_type fragdec = fragREC->getDecoder(mergeWorkers);
				fragREC.reset();
				std::vector<tarvic::alnio::ReadEnds> group;
				tarvic::alnio::ReadEnds RE;
				while (fragdec->getNext(RE))
				{
					if (!group.empty() && !tarvic::alnio::DupMarkBase::isDupFrag(group.front(), RE))
					{
						tarvic::alnio::DupMarkBase::markDuplicateFrags(group, fragDSCV);
						group.clear();
					}
					group.push_back(RE);
				}
				if (!group.empty())
					tarvic::alnio::DupMarkBase::markDuplicateFrags(group, fragDSCV);
				fragdec.reset();
				fragseconds = fragclock.getElapsedSeconds();
			}
			catch (...)
			{
				fragerror = std::current_exception();
			}
		};
		// beside the pair pass when the budget has a thread for it, else after it
		std::thread fragthread;
		if (threads.concurrentDecisions)
			fragthread = std::thread(fragPass);

		// pair pass
		if (verbose)
			std::cerr << "[V] Checking pairs...";
		rtc.start();
		try
		{
			// the merge and the grouping run on a thread of their own; single pairs decide
			// nothing and are left out
			tarvic::alnio::DupGroupReader pairgroups(pairREC->getDecoder(threads.mergeWorkers), &tarvic::alnio::DupMarkBase::isDupPair, 2, threads.groupThread);
			pairREC.reset();
			std::vector<tarvic::alnio::ReadEnds> group;
			while (pairgroups.getNextGroup(group))
				tarvic::alnio::DupMarkBase::markDuplicatePairsVector(group, DSCV, &optmark, &optmarkdist, optminpixeldif);
			if (verbose)
				std::cerr << "done, rate " << (paircnt / rtc.getElapsedSeconds()) << std::endl;

			// optical names: the name of the reference read of every optical duplicate, by
			// rank; only the pair pass finds optical duplicates, so this runs while the
			// fragment pass may still run
			{
				// the name file is inflated on the input threads, while the names found are sorted
				// by duplicate rank here (in memory unless they outgrow the sort block)
				tarvic::alnio::NameArray names(tmpbamnames, threads.inputThreads);
				tarvic::sorting::SerialisingSortingBufferedOutputFile<tarvic::alnio::OptName> sorter(tmpoptnametmp, getReduceSortBlockBytes());
				{
					tarvic::alnio::OptMark::merger_ptr_type merger = optmark.getMerger();
					tarvic::alnio::OptEntry E;
					tarvic::alnio::OptName N(0, std::string(), -1);
					while (merger->getNext(E))
					{
						N.rank = E.duprank;
						N.text = names[E.refrank];
						sorter.put(N);
					}
				}
				std::unique_ptr<tarvic::aio::OutputStreamInstance> optout(new tarvic::aio::OutputStreamInstance(tmpoptname));
				sorter.writeSorted(*optout);
				optout->flush();
				if (!*optout)
					fail("[E] failed to write " + tmpoptname);
				optout.reset();
				tarvic::sorting::SortIo::removeFile(tmpoptnametmp);
			}
		}
		catch (...)
		{
			if (fragthread.joinable())
				fragthread.join();
			throw;
		}

		// fragment pass
		if (fragthread.joinable())
			fragthread.join();
		else
			fragPass();
		if (fragerror)
			std::rethrow_exception(fragerror);
		DSCV.addAll(fragDSCV);
		if (verbose)
		{
			std::cerr << "[V] Checking single fragments...done, rate " << (fragcnt / fragseconds) << std::endl;
			std::cerr << "[V] number of alignments marked as duplicates: " << DSCV.getNumDups() << " time "
				<< fragrtc.getElapsedSeconds() << " (" << tarvic::timing::RealTimeClockBase::formatTime(fragrtc.getElapsedSeconds()) << ")" << std::endl;
		}

		// metrics and distance lines, into a file under a temporary name beside the metrics file
		// (registered, so a failed run removes it), moved into place once the whole run succeeded
		std::string const metricsname = nonEmptyValue(arginfo, "M");
		std::string const metricstmpname = metricsname.empty() ? std::string() : metricsname + ".tmp" + std::to_string(::getpid());
		{
			std::unique_ptr<tarvic::aio::OutputStreamInstance> metricsfile;
			if (!metricsname.empty())
			{
				tarvic::util::TempFileRemovalContainer::addTempFile(metricstmpname);
				metricsfile.reset(new tarvic::aio::OutputStreamInstance(metricstmpname));
			}
			std::ostream & metricsstr = metricsfile ? static_cast<std::ostream &>(*metricsfile) : std::cerr;

			tarvic::alnio::DuplicationMetrics::printFormatHeader(arginfo.commandLine, metricsstr);
			for (auto const & M : metrics)
				M.second.format(metricsstr, header.getLibraryName(static_cast<int64_t>(M.first)));
			if (metrics.size() == 1)
			{
				metricsstr << std::endl << "## HISTOGRAM\nBIN\tVALUE" << std::endl;
				metrics.begin()->second.printHistogram(metricsstr);
			}
			optmarkdist.print(metricsstr, "[OPTDIST]");
			metricsstr.flush();
			if (metricsfile && !*metricsfile)
				fail("[E] failed to write metrics file " + metricsname);
		}

		markOptDuplicatesInFile(arginfo, verbose, header, static_cast<uint64_t>(maxrank < 0 ? 0 : maxrank), lines, mod, DSCV,
			tmpalignments, rewritebam != 0, fromStdin, tmpindex, getProgId(), orvane::Licensing::getVersion(),
			tmpoptname, odtag, addmatecigar ? tmpmatecigar : std::string());

		if (!metricsname.empty() && std::rename(metricstmpname.c_str(), metricsname.c_str()) != 0)
			fail("[E] failed to move metrics file into place as " + metricsname + ": " + std::strerror(errno));

		if (verbose)
			std::cerr << "[V] " << tarvic::util::MemUsage() << " " << globrtc.getElapsedSeconds()
				<< " (" << tarvic::timing::RealTimeClockBase::formatTime(globrtc.getElapsedSeconds()) << ")" << std::endl;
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
