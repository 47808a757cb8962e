/*
 * Turns the command line's key=value arguments into one checked Options value, so that bad
 * settings stop the run before any input is read. Options::read() is the driver: it collects the
 * inputs, refuses terminals, reads and range-checks the numbers and tags, then compares the output
 * names with the inputs and probes whether they can be written. Each check reports through fail(),
 * which throws, so the first failure ends the reading and later steps may rely on the earlier
 * ones. TempNames is built separately from the resulting prefix.
 */
#include "Options.hpp"

#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/DupMarkOutputNames.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/SameFile.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace clonegauge
{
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
	std::string getProgId() { return "clonemarker"; }
	uint64_t getReduceSortBlockBytes() { return 64ull * 1024 * 1024; }

	// Does not return: callers go straight on after the call as if the condition they tested were
	// false, and need no else branch.
	void fail(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}

	TempNames::TempNames(std::string const & prefix)
	: readgather(prefix + "_readgather"), frags(prefix + "_readfrags"), pairs(prefix + "_readpairs"),
	  alignments(prefix + "_alignments"), index(prefix + "_index"), bamnames(prefix + "_bamnames"),
	  matecigar(prefix + "_matecigar"), matecigartmp(prefix + "_matecigartmp"), opt(prefix + "_opttmpfile"),
	  optname(prefix + "_optnametmpfile"), optnametmp(prefix + "_optnametmptmpfile")
	{
		// The names are registered here, before this object can be used to create a file, so
		// removal also covers a run that stops midway. A member added to the struct must be added
		// to this list as well.
		for (auto const & n : { readgather, frags, pairs, alignments, index, bamnames, matecigar, matecigartmp, opt, optname, optnametmp })
			tarvic::util::TempFileRemovalContainer::addTempFile(n);
	}
}

namespace
{
	using tarvic::util::ArgInfo;
	using clonegauge::fail;
	using tarvic::alnio::DupMarkOutputNames;

	// the "I" values that name a file; "-" and empty values stand for standard input
	std::vector<std::string> inputFiles(ArgInfo const & arginfo)
	{
		// "I" may be repeated, and the order given is kept. I=a.bam I=b.bam returns both names; a
		// lone I=- returns an empty list, just as no "I" at all does, and read() takes that as
		// standard input. I=a.bam I=- fails.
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

	// every output file of the run (the main one, the duplicates file, metrics, side files) with
	// the key that names it; an empty name is an output that is not written or goes to a stream
	std::vector<std::pair<std::string, std::string>> namedOutputs(ArgInfo const & arginfo)
	{
		// These are the same three defaults that main passes to the second pass.
		DupMarkOutputNames const N(arginfo, clonegauge::getDefaultRmDup(), clonegauge::getDefaultMD5(), clonegauge::getDefaultIndex());
		return {
			{ "O", N.output }, { "D", N.dups }, { "M", DupMarkOutputNames::nonEmptyValue(arginfo, "M") },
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
			// With standard input the list is empty and nothing is compared.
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
			// The directory part of the name: "out.bam" gives ".", "/out.bam" gives "/", and
			// "/data/out.bam" gives "/data".
			std::string const dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : o.second.substr(0, slash));
			struct stat sb;
			// Holds the first reason found, because later system calls may overwrite errno; zero
			// means no objection so far.
			int err = 0;
			// A missing file is no error, since the run will create it. A missing directory also
			// gives ENOENT here and is caught by the directory test below: for "/nodir/out.bam"
			// this step passes and access() on "/nodir" then supplies the reason.
			if (::stat(o.second.c_str(), &sb) == 0)
			{
				if (S_ISDIR(sb.st_mode))
					err = EISDIR;
				else if (::access(o.second.c_str(), W_OK) != 0)
					err = errno;
			}
			else if (errno != ENOENT)
				err = errno;
			// Creating an entry in a directory takes both write and search permission. The test
			// applies to existing files too, but is skipped once a reason is known, so the file's
			// own error is the one reported.
			if (!err && ::access(dir.c_str(), W_OK | X_OK) != 0)
				err = errno;
			if (err)
				fail("[E] cannot write output file " + o.second + " (" + o.first + "): " + std::strerror(err));
		}
	}

}

namespace clonegauge
{
	Options Options::read(ArgInfo const & arginfo)
	{
		Options O;
		O.inputs = inputFiles(arginfo);
		O.fromStdin = O.inputs.empty();

		// Only standard input can be a terminal here; named inputs skip the test.
		if (O.fromStdin && isatty(STDIN_FILENO))
			fail("refusing to read compressed data from terminal. please use I=<filename> or redirect standard input to a file");
		// SAM is text, so outputformat=sam is the one format allowed on a terminal.
		if (DupMarkOutputNames::nonEmptyValue(arginfo, "O").empty() && isatty(STDOUT_FILENO) &&
			!(arginfo.hasArg("outputformat") && arginfo.getUnparsedValue("outputformat", "") == "sam"))
			fail("refusing to write compressed data to terminal. please use O=<filename> or redirect standard output to a file");

		O.colhashbits = arginfo.getValue<unsigned int>("colhashbits", getDefaultColHashBits());
		O.collistsize = arginfo.getValueUnsignedNumeric<uint64_t>("collistsize", getDefaultColListSize());
		O.fragbufsize = arginfo.getValueUnsignedNumeric<uint64_t>("fragbufsize", getDefaultFragBufSize());
		O.verbose = arginfo.getValue<unsigned int>("verbose", getDefaultVerbose()) != 0;
		O.rewritebam = arginfo.getValue<unsigned int>("rewritebam", getDefaultRewriteBam());
		O.rewritebamlevel = tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(
			arginfo.getValue<int>("rewritebamlevel", getDefaultRewriteBamLevel()));
		O.optminpixeldif = arginfo.getValue<unsigned int>("optminpixeldif", getDefaultOptMinPixelDif());
		O.odtag = arginfo.getUnparsedValue("odtag", getDefaultODTag());
		O.addmatecigar = arginfo.getValue<unsigned int>("addmatecigar", getDefaultAddMateCigar()) != 0;
		O.mod = arginfo.getValueUnsignedNumeric<uint64_t>("mod", getDefaultMod());

		std::string const & odtag = O.odtag;
		// The length must be checked first, because the next test reads both characters by index.
		if (odtag.size() != 2)
			fail("[E] invalid odtag value (length is not two)");
		// A letter followed by a letter or digit: "od" and "o2" pass, "2o" fails. The casts keep
		// negative char values away from the character functions, for which they would be
		// undefined, and the comparison with 127 rejects non-ASCII letters that a locale might
		// accept.
		if (!std::isalpha(static_cast<unsigned char>(odtag[0])) || !std::isalnum(static_cast<unsigned char>(odtag[1])) ||
			static_cast<unsigned char>(odtag[0]) > 127 || static_cast<unsigned char>(odtag[1]) > 127)
			fail("[E] invalid odtag value (see SAM spec)");
		// The value is a base-2 logarithm, so the upper limit of 23 means a table of 8388608
		// entries.
		if (O.colhashbits < 1 || O.colhashbits > 23)
			fail("[E] colhashbits must be between 1 and 23");
		if (O.collistsize == 0)
			fail("[E] collistsize must be positive");
		if (O.fragbufsize < 1024)
			fail("[E] fragbufsize must be at least 1024");
		if (O.mod == 0)
			fail("[E] mod must be positive");

		std::cerr << "[V] optminpixeldif=" << static_cast<int64_t>(O.optminpixeldif) << std::endl;

		using tarvic::alnio::DupTagNumbering;
		// "no tag" is a filler and is not validated: whether the option was given is decided by
		// hasArg() alone, so the text is used only when the user supplied it.
		std::string const tag = arginfo.getUnparsedValue("tag", "no tag");
		std::string const nucltag = arginfo.getUnparsedValue("nucltag", "no tag");
		bool const hasTag = arginfo.hasArg("tag");
		bool const hasNuclTag = arginfo.hasArg("nucltag");
		if (hasTag && !DupTagNumbering::validTag(tag))
			fail("tag " + tag + " is invalid");
		if (hasNuclTag && !DupTagNumbering::validTag(nucltag))
			fail("nucltag " + nucltag + " is invalid");
		if (hasTag && hasNuclTag)
			fail("tag and nucltag are mutually exclusive");
		// At most one of the two flags is set by now, so the order of the choices does not matter.
		// Mode none goes with an empty tagfield.
		O.tagmode = hasTag ? DupTagNumbering::Mode::tag : (hasNuclTag ? DupTagNumbering::Mode::nucltag : DupTagNumbering::Mode::none);
		O.tagfield = hasTag ? tag : (hasNuclTag ? nucltag : std::string());

		// Both checks only inspect names and permissions; they create and truncate nothing, so a
		// refused run leaves existing files as they were.
		checkOutputsAgainstInputs(arginfo, O.inputs);
		checkOutputsWritable(arginfo);

		O.tmpprefix = arginfo.getUnparsedValue("tmpfile", arginfo.getDefaultTmpFileName());
		O.output = DupMarkOutputNames::nonEmptyValue(arginfo, "O");
		O.metrics = DupMarkOutputNames::nonEmptyValue(arginfo, "M");

		// This level is read after the output checks, unlike rewritebamlevel, so a run with an
		// unwritable output reports the path before the level is looked at.
		O.level = tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(arginfo.getValue<int>("level", getDefaultLevel()));
		if (O.verbose)
			std::cerr << "[V] output compression level " << O.level << std::endl;

		// every helper thread comes out of the budget of the two thread options
		O.threads = tarvic::alnio::DupMarkThreads::fromBudget(
			arginfo.getValue<uint64_t>("inputthreads", 1), arginfo.getValue<uint64_t>("outputthreads", 1));
		return O;
	}
}
