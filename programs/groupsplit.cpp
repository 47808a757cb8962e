// groupsplit: writes each record of an alignment stream to the file of its read group:
// <prefix><read group id>.<format>, and <prefix>default.<format> for records without a read group
// the header knows. Files are opened when their first record comes, so an input without records
// makes none; missing directories above a file are created.
//
// A renaming table (--rgreplacetable, lines "old<tab>new") gives read groups new names: the
// group's file is named after the new name, its records carry RG:Z:<new name> and the output
// headers' @RG line of the group has the new ID, so no record names a read group its header
// lacks. Groups renamed to one name (or to the name of another group) share one file and one
// @RG line (the first of the header's lines for that ID).
//
// A name that would put a file outside the prefix's directory (it holds "/", is ".." or is
// empty) or onto the file of the records without a group ("default") is refused, and so is an
// output that is one of the inputs. Every file is completed and checked at the end; a failed
// output ends the run with status 1.
//
// Dash options: the input options (-I, --inputformat, --inputthreads, ...), the output options
// (--outputformat, --outputthreads, --level; -O is replaced by each file's name; index and md5
// are not written) and --rgreplacetable, each taking a value; the first plain word is the prefix.
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAuxFilterVector.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/trie/LinearHashTrie.hpp>
#include <tarvic/trie/Trie.hpp>
#include <tarvic/util/ArgParser.hpp>
#include <tarvic/util/LineBuffer.hpp>
#include <tarvic/util/stringFunctions.hpp>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
	using tarvic::alnio::BamBlockWriterBase;
	using tarvic::util::ArgParser;

	std::string getDefaultOutputFormat() { return "bam"; }
	std::string getDefaultName() { return "default"; }
	uint64_t const progressMask = (uint64_t(1) << 20) - 1;

	[[noreturn]] void fail(std::string const & message)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << message << std::endl;
		lme.finish();
		throw lme;
	}

	// old read-group id -> new id, from the lines "old<tab>new[<tab>...]" of a file; lines with fewer
	// than two fields or an empty first or second field are skipped
	std::map<std::string, std::string> loadReplacementTable(std::string const & filename)
	{
		std::map<std::string, std::string> M;
		tarvic::aio::InputStreamInstance ISI(filename);
		tarvic::util::LineBuffer LB(ISI, 4096);
		char const * a = nullptr;
		char const * e = nullptr;
		while (LB.getline(a, e))
		{
			auto const fields = tarvic::util::stringFunctions::tokenize(std::string(a, e), std::string("\t"));
			if (fields.size() < 2 || fields[0].empty() || fields[1].empty())
				continue;
			if (!M.insert(std::make_pair(fields[0], fields[1])).second)
				fail("[E] read group " + fields[0] + " appears multple times as source in replacement file " + filename);
		}
		return M;
	}

	// the new names of the replacement table, found by a trie over the old ones
	struct Replacement
	{
		std::unique_ptr<tarvic::trie::LinearHashTrie<char, uint32_t> > trie;
		std::vector<std::string> newnames;

		explicit Replacement(std::map<std::string, std::string> const & M)
		{
			if (M.empty())
				return;
			std::vector<std::string> oldnames;
			for (auto const & P : M)
			{
				oldnames.push_back(P.first);
				newnames.push_back(P.second);
			}
			tarvic::trie::Trie<char> T;
			T.insertContainer(oldnames);
			trie = T.toLinearHashTrie();
		}

		bool empty() const { return !trie; }

		// the new name of a read-group id, or null
		std::string const * find(char const * id) const
		{
			if (!trie || !id)
				return nullptr;
			int64_t const i = trie->searchCompleteNoFailureZ(id);
			return i < 0 ? nullptr : &newnames[i];
		}
	};

	// the input header with every renamed read group's @RG ID replaced; of several @RG lines that
	// end up with one ID only the first stays
	std::unique_ptr<tarvic::alnio::BamHeader> renameReadGroups(tarvic::alnio::BamHeader const & header, Replacement const & R)
	{
		std::istringstream in(header.text);
		std::ostringstream out;
		std::set<std::string> seen;
		std::string line;
		while (std::getline(in, line))
		{
			if (line.rfind("@RG\t", 0) == 0)
			{
				auto fields = tarvic::util::stringFunctions::tokenize(line, std::string("\t"));
				std::string id;
				for (std::string & field : fields)
					if (field.rfind("ID:", 0) == 0)
					{
						if (std::string const * n = R.find(field.c_str() + 3))
							field = "ID:" + *n;
						id = field.substr(3);
						break;
					}
				if (!seen.insert(id).second)
					continue;
				line.clear();
				for (uint64_t i = 0; i < fields.size(); ++i)
					line += (i ? "\t" : "") + fields[i];
			}
			out << line << '\n';
		}
		return std::unique_ptr<tarvic::alnio::BamHeader>(new tarvic::alnio::BamHeader(out.str()));
	}

	// refuses a read-group name that cannot be part of an output file name
	void checkGroupName(std::string const & name)
	{
		if (name.empty() || name == ".." || name.find('/') != std::string::npos)
			fail("[E] groupsplit: read group name \"" + name + "\" cannot name an output file (it holds \"/\", is \"..\" or is empty)");
		if (name == getDefaultName())
			fail("[E] groupsplit: read group name \"" + name + "\" would share the output file of the records without a read group");
	}

	// refuses an output file that is one of the inputs (before it is opened, which truncates it)
	void checkNotInput(ArgParser const & options, std::string const & filename)
	{
		std::error_code ec;
		if (!std::filesystem::exists(filename, ec))
			return;
		for (std::string const & in : options("I"))
			if (in != "-" && !in.empty() && std::filesystem::equivalent(in, filename, ec))
				fail("[E] groupsplit: output file " + filename + " is the input " + in);
	}

	std::vector<ArgParser::ArgumentDefinition> getOwnDefinitions()
	{
		return { ArgParser::ArgumentDefinition("", "rgreplacetable", true) };
	}

	// the writers of one run: one slot per read group of the input header (slot 0: no known group),
	// filled on first use; slots whose names agree share the writer of that file
	struct SplitOutputs
	{
		ArgParser const & options;
		tarvic::alnio::BamHeader const & inheader;
		tarvic::alnio::BamHeader const & outheader;
		Replacement const & replacement;
		std::string const prefix;
		std::string const format;
		std::vector<BamBlockWriterBase *> slots;
		std::map<std::string, std::unique_ptr<BamBlockWriterBase> > files;

		SplitOutputs(ArgParser const & roptions, tarvic::alnio::BamHeader const & rinheader, tarvic::alnio::BamHeader const & routheader,
			Replacement const & rreplacement)
		: options(roptions), inheader(rinheader), outheader(routheader), replacement(rreplacement), prefix(options[0]),
		  format(options("outputformat", getDefaultOutputFormat())), slots(inheader.getNumReadGroups() + 1, nullptr)
		{
		}

		BamBlockWriterBase & get(int64_t const rgid)
		{
			BamBlockWriterBase * & slot = slots[rgid + 1];
			if (!slot)
				slot = &open(rgid);
			return *slot;
		}

		BamBlockWriterBase & open(int64_t const rgid)
		{
			std::string name = getDefaultName();
			if (rgid >= 0)
			{
				std::string const & id = inheader.getReadGroups()[rgid].id;
				std::string const * newname = replacement.find(id.c_str());
				name = newname ? *newname : id;
				checkGroupName(name);
			}
			std::string const filename = prefix + name + "." + format;

			std::unique_ptr<BamBlockWriterBase> & writer = files[filename];
			if (!writer)
			{
				checkNotInput(options, filename);
				tarvic::aio::OutputStreamFactoryContainer::makeDirectoryPath(filename, 0755, '/');
				ArgParser fileoptions(options);
				fileoptions.replaceArg("O", filename);
				writer = tarvic::alnio::BamBlockWriterBaseFactory::construct(outheader, fileoptions);
			}
			std::cerr << "[F]\t" << rgid << "\t" << (rgid < 0 ? std::string("*") : inheader.getReadGroups()[rgid].id) << "\t" << filename << std::endl;
			return *writer;
		}

		// completes every file; throws when one fails
		void finish()
		{
			for (auto & P : files)
				P.second->flush();
			files.clear();
		}
	};
}

static int groupsplit(ArgParser const & options)
{
	std::map<std::string, std::string> table;
	if (options.uniqueArgPresent("rgreplacetable"))
		table = loadReplacementTable(options["rgreplacetable"]);
	Replacement const replacement(table);

	std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> decwrapper =
		tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(options, false, nullptr, std::cin);
	tarvic::alnio::BamAlignmentDecoder & dec = decwrapper->getDecoder();
	tarvic::alnio::BamAlignment & algn = dec.getAlignment();
	tarvic::alnio::BamHeader const & header = dec.getHeader();

	std::unique_ptr<tarvic::alnio::BamHeader> renamedheader;
	if (!replacement.empty())
		renamedheader = renameReadGroups(header, replacement);

	SplitOutputs outputs(options, header, renamedheader ? *renamedheader : header, replacement);

	tarvic::alnio::BamAuxFilterVector rgfilter;
	rgfilter.set('R', 'G');
	uint64_t count = 0;

	while (dec.readAlignment())
	{
		char const * const rg = algn.getAuxString("RG");
		int64_t const rgid = rg ? header.getReadGroupId(rg) : -1;
		BamBlockWriterBase & writer = outputs.get(rgid);

		if (std::string const * const newname = replacement.find(rg))
		{
			// copied before the record's aux area, which holds rg, changes
			std::string const value(*newname);
			algn.filterOutAux(rgfilter);
			algn.putAuxString("RG", value);
		}

		writer.writeAlignment(algn);

		if ((++count & progressMask) == 0)
			std::cerr << "[V] " << count << std::endl;
	}

	outputs.finish();
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		ArgParser const options(argc, argv,
			ArgParser::mergeFormat(
				ArgParser::mergeFormat(tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions(),
					tarvic::alnio::BamBlockWriterBaseFactory::getArgumentDefinitions()),
				getOwnDefinitions()));

		if (!options.size())
		{
			std::cerr << "[E] usage: " << options.programname << " <outprefix>" << std::endl;
			return 1;
		}

		return groupsplit(options);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
