// halvesearch: finds a short run of records of a BAM file that makes an outside test command
// fail. Sub-ranges of the records are written as small BAM files (through the numerical index,
// so each costs about two re-compressed blocks and a byte copy) and the command is run on each
// through the shell; the failing range is narrowed by cutting halves, quarters, eighths ... from
// either end, depth-first, and the smallest failing range reached is reported with "failed ".
//
// The command is one shell word (quote a command with arguments); the extract file's name,
// quoted for the shell, is appended after a blank. Exit status 0 means the range passes, any
// other status that the command returns means it fails; a command that cannot be started
// (shell status 126 or 127, or no shell) is an error. The extract file stays after the run and
// holds the last range tested; the index stays beside the input (input + ".numindex").
#include <orvane/Licensing.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamNumExtractor.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/DeflateDefaults.hpp>
#include <tarvic/util/ArgInfo.hpp>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	struct StackNode
	{
		int64_t parent;
		uint64_t visit;
		uint64_t subvisit;
		uint64_t from;
		uint64_t to;
		std::pair<int64_t, int64_t> childfail;

		std::string toString() const
		{
			std::ostringstream ostr;
			ostr << "StackNode(parent=" << parent << ",visit=" << visit << ",subvisit=" << subvisit << ",from=" << from
				<< ",to=" << to << ",childfail=" << childfail.first << "," << childfail.second << ")";
			return ostr.str();
		}

		bool noChildFailed() const { return childfail.first == -1 && childfail.second == -1; }
	};

	// a word the shell takes literally
	std::string shellQuote(std::string const & s)
	{
		std::string q = "'";
		for (char const c : s)
		{
			if (c == '\'')
				q += "'\\''";
			else
				q += c;
		}
		return q + "'";
	}

	// Runs the command through the shell; its status (0: the range passes). A command that the
	// shell could not start, or no shell at all, is an error rather than a failing range.
	int runTest(std::string const & command)
	{
		std::cout.flush();
		std::cerr.flush();
		int const status = std::system(command.c_str());
		if (status == -1 || (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)))
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] halvesearch: the test command could not be started (status " << status << "): " << command << std::endl;
			se.finish(false);
			throw se;
		}
		return status;
	}
}

static int halvesearch(tarvic::util::ArgInfo const & arginfo)
{
	int const level = tarvic::alnio::BamBlockWriterBaseFactory::checkCompressionLevel(
		arginfo.getValue<int>("level", tarvic::lz::DeflateDefaults::getDefaultLevel()));
	std::string const tmpfilebase = arginfo.getUnparsedValue("tmpfile", arginfo.getDefaultTmpFileName());
	std::string const inputfile = arginfo.getUnparsedRestArg(0);
	std::string const program = arginfo.getUnparsedRestArg(1);
	std::string const extractname = tmpfilebase + ".bam.tmp";
	std::string const command = program + " " + shellQuote(extractname);

	tarvic::alnio::BamNumExtractor extractor(inputfile);
	uint64_t const n = extractor.getAlignmentCount();

	std::vector<StackNode> S;
	S.push_back(StackNode{-1, 0, 0, 0, n, {-1, -1}});
	while (!S.empty())
	{
		StackNode const node = S.back();
		S.pop_back();
		std::cerr << "processing " << node.toString() << std::endl;
		int64_t const p = static_cast<int64_t>(S.size());
		uint64_t const range = node.to - node.from;

		if (node.visit == 0)
		{
			std::cerr << "extracting " << node.from << "," << node.to << std::endl;
			extractor.extract(extractname, level, node.from, node.to);
			std::cerr << "running " << command << " for " << node.from << "," << node.to << std::endl;
			int const status = runTest(command);
			std::cerr << "got return code " << status << std::endl;
			if (status != 0)
			{
				S.push_back(StackNode{node.parent, 1, 0, node.from, node.to, node.childfail});
				for (int64_t q = node.parent; q >= 0; q = S[q].parent)
				{
					std::cerr << "propagating failed " << "from [" << node.from << "," << node.to << ") to " << "[" << S[q].from
						<< "," << S[q].to << ")" << std::endl;
					S[q].childfail = std::make_pair(static_cast<int64_t>(node.from), static_cast<int64_t>(node.to));
				}
			}
		}
		else if (node.noChildFailed() && (range >> node.visit) > 0)
		{
			uint64_t const cut = range >> node.visit;
			if (node.subvisit == 0)
			{
				S.push_back(StackNode{node.parent, node.visit, 1, node.from, node.to, node.childfail});
				S.push_back(StackNode{p, 0, 0, node.from, node.to - cut, {-1, -1}});
			}
			else if (node.subvisit == 1)
			{
				S.push_back(StackNode{node.parent, node.visit, 2, node.from, node.to, node.childfail});
				S.push_back(StackNode{p, 0, 0, node.from + cut, node.to, {-1, -1}});
			}
			else
				S.push_back(StackNode{node.parent, node.visit + 1, 0, node.from, node.to, node.childfail});
		}
		else if (node.noChildFailed())
			std::cerr << "failed " << node.from << "," << node.to << std::endl;
	}

	std::cerr << "extract file " << extractname << " holds the last range tested" << std::endl;
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		tarvic::util::ArgInfo const arginfo(argc, argv);
		for (std::string const & w : arginfo.plainWords)
		{
			if (w == "-v" || w == "--version")
			{
				std::cerr << orvane::Licensing::license();
				return 0;
			}
			if (w == "-h" || w == "--help")
			{
				std::cerr << orvane::Licensing::license() << std::endl;
				std::cerr << "synopis: " << arginfo.programName << " <in.bam> <prog>" << std::endl;
				std::cerr << std::endl << "Key=Value pairs:" << std::endl << std::endl;
				orvane::Licensing::printMap(std::cerr,
					{{"level=<[" + std::to_string(tarvic::lz::DeflateDefaults::getDefaultLevel()) + "]>",
					  tarvic::alnio::BamBlockWriterBaseFactory::getBamOutputLevelHelpText()}});
				std::cerr << std::endl;
				return 0;
			}
		}
		return halvesearch(arginfo);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
