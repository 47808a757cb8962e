// readaccord: consensus contigs from the k-mers of coordinate-sorted read alignments.
//
// The reads are walked along each reference in windows of 1000 positions that start 500 apart.
// Every k-mer of an admitted read is filed under its code with the reference coordinate where it
// lies (position and, for inserted bases, a negative offset); a window links k-mers that follow
// each other in the same read, collapses unbranched stretches into chains and reads one
// consensus per connected component along the heaviest chains. At the end of a reference the
// parts of all its windows are merged into disjoint contigs, aligned back to the reference and
// written as alignment records with MD and NM. Each window with chains also leaves two DOT
// drawings of its graph in the current directory (rendered to SVG by the outside "dot").
//
// This file: the options, the input and output set-up and the record loop with its admission
// rules; Driver.hpp has the window walk.
#include <Consensus.hpp>
#include <Driver.hpp>
#include <Fail.hpp>
#include <ReadsBam.hpp>
#include <ReferenceCache.hpp>

#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamFlagBase.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/ProgramHeaderLineSet.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using accord::fail;
typedef tarvic::alnio::BamAlignment BamAlignment;

static uint32_t unsigned32(tarvic::util::ArgParser const & arg, std::string const & key, uint64_t const def)
{
	uint64_t const v = arg.getParsedArgOrDefault<uint64_t>(key, def);
	if (v > std::numeric_limits<uint32_t>::max())
		fail("[E] value " + std::to_string(v) + " of " + key + " is out of range");
	return static_cast<uint32_t>(v);
}

static int readaccord(tarvic::util::ArgParser const & arg)
{
	if (!arg.uniqueArgPresent("reference"))
		fail("[E] required argument reference is missing");
	std::string const reference = arg["reference"];
	std::string const tmpPrefix = arg.uniqueArgPresent("tmpprefix") ? arg["tmpprefix"] : tarvic::util::ArgInfo::getDefaultTmpFileName(arg.programname);
	uint32_t const k = unsigned32(arg, "k", 32);
	uint32_t const verbose = unsigned32(arg, "verbose", 1);
	uint32_t const minlen = unsigned32(arg, "minlen", 50);
	int32_t const depththres = arg.getParsedArgOrDefault<int32_t>("depththres", 30);
	(void)depththres;
	uint64_t const exclude = tarvic::alnio::BamFlagBase::stringToFlags(arg.uniqueArgPresent("exclude") ? arg["exclude"] : std::string());
	if (k > 32)
		fail("[E] k values larger than 32 are not supported");
	if (k == 0)
		fail("[E] k must be at least 1");

	accord::ReadsBam readsbam;
	if (arg.uniqueArgPresent("readsbam"))
		readsbam.load(arg["readsbam"]);

	std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> wrapper(
		tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(arg, false, nullptr, std::cin));
	tarvic::alnio::BamAlignmentDecoder & decoder = wrapper->getDecoder();
	tarvic::alnio::BamHeader const & header = decoder.getHeader();
	BamAlignment & algn = decoder.getAlignment();

	std::string text = "@HD\tVN:1.4\tSO:unknown\n";
	{
		std::istringstream in(header.text);
		std::string line;
		while (std::getline(in, line))
			if (line.compare(0, 4, "@SQ\t") == 0)
				text += line + "\n";
	}
	accord::RgInfo rg;
	rg.ID = "readaccord_RG";
	rg.LB = "readaccord_LG";
	rg.PL = "readaccord_PL";
	rg.PU = "readaccord_PU";
	rg.SM = "readaccord_SM";
	text += rg.toString();
	text = tarvic::alnio::ProgramHeaderLineSet::addProgramLine(text, "readaccord", "readaccord", arg.cmdline, "", "2.0.185");
	tarvic::alnio::BamHeader const outHeader(text);

	accord::ReferenceCache cache(reference, tmpPrefix, header);
	std::cerr << "[V] using k=" << k << std::endl;
	std::unique_ptr<tarvic::alnio::BamBlockWriterBase> writer(tarvic::alnio::BamBlockWriterBaseFactory::construct(outHeader, arg, nullptr));

	accord::Driver D(k, static_cast<int32_t>(verbose), header, cache, *writer);
	tarvic::alnio::BamSeqEncodeTable const seqenc;
	BamAlignment::D_array_type B;
	BamAlignment::md_token_array_type T;
	BamAlignment::char_array_type R, S;
	BamAlignment::code_array_type O;
	BamAlignment::cigar_pair_array_type P;
	uint32_t prevRef = 0, prevPos = 0;
	uint64_t pastEnd = 0;
	for (uint64_t n = 0; decoder.readAlignment(); ++n)
	{
		if (!algn.checkReadACGT())
			continue;
		tarvic::math::IntegerInterval<int64_t> const I = algn.getReferenceInterval();
		// the flag mask and the least span decide before a sequence is filled or a CIGAR rewritten
		bool const wanted = algn.isMapped() && !(algn.getFlags() & exclude) && !I.isEmpty()
			&& static_cast<uint64_t>(I.to - I.from + 1) >= minlen && algn.getRefID() >= 0;
		if (algn.isMapped())
		{
			if (wanted && algn.getLseq() == 0)
				readsbam.fill(algn, B, seqenc);
			if (wanted)
				algn.ensureNormalizedCigar(T, R, S, O, P, B);
			uint32_t const r = static_cast<uint32_t>(algn.getRefID()), p = static_cast<uint32_t>(algn.getPos());
			if (r < prevRef || (r == prevRef && p < prevPos))
				fail("[E] Input file is not sorted by coordinate.");
			prevRef = r;
			prevPos = p;
		}
		if (!wanted || !algn.checkReadACGT())
			continue;
		if (I.to >= header.getRefIDLength(algn.getRefID()))
		{
			pastEnd += 1;
			continue;
		}
		D.admit(algn, n, I.from, I.to - I.from + 1);
	}
	D.finish();
	if (pastEnd)
		std::cerr << "[V] skipped " << pastEnd << " alignments reaching past the end of their reference" << std::endl;
	writer->flush();
	writer.reset();
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		typedef tarvic::util::ArgParser::ArgumentDefinition Def;
		std::vector<Def> own;
		own.push_back(Def("r", "reference", true));
		own.push_back(Def("T", "tmpprefix", true));
		own.push_back(Def("k", "", true));
		own.push_back(Def("v", "verbose", true));
		own.push_back(Def("", "minlen", true));
		own.push_back(Def("d", "depththres", true));
		own.push_back(Def("", "exclude", true));
		own.push_back(Def("", "readsbam", true));
		std::vector<Def> const io = tarvic::util::ArgParser::mergeFormat(
			tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions(), tarvic::alnio::BamBlockWriterBaseFactory::getArgumentDefinitions());
		tarvic::util::ArgParser const arg(argc, argv, tarvic::util::ArgParser::mergeFormat(io, own));
		return readaccord(arg);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
