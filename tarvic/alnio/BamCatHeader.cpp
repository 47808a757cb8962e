/*
 * Merges the headers of several inputs into one and rewrites records to match it. The public
 * constructors first delegate to the private one, which prepares the tag filters, then collect a
 * copy of each input header and run init(), which builds the three merges and composes the text
 * parsed into bamheader. updateAlignment looks up the tables of those merges by input number, so
 * that number must be the input's position in the list given at construction.
 */
#include <tarvic/alnio/BamCatHeader.hpp>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/HeaderLine.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <unordered_set>

namespace tarvic
{
	namespace alnio
	{
		BamCatHeader::BamCatHeader()
		: rgfilter(), pgfilter(), chromosomesmerge(), readgroupsmerge(), programsmerge(), inputbamheaders(), bamheader(), issorted(true)
		{
			rgfilter.set("RG");
			pgfilter.set("PG");
		}

		BamCatHeader::BamCatHeader(tarvic::autoarray::AutoArray<BamAlignmentDecoder *> & decoders) : BamCatHeader()
		{
			init(decoders.begin(), decoders.size());
		}

		BamCatHeader::BamCatHeader(std::vector<BamAlignmentDecoderInfo> const & infos) : BamCatHeader()
		{
			for (BamAlignmentDecoderInfo const & info : infos)
			{
				std::unique_ptr<BamAlignmentDecoderWrapper> W(BamAlignmentDecoderFactory::construct(info, std::cin));
				// The header is cloned because the reader that owns it is destroyed at the end of
				// this iteration.
				inputbamheaders.push_back(W->getDecoder().getHeader().uclone());
			}
			init();
		}

		BamCatHeader::BamCatHeader(std::vector<std::string> const & filenames) : BamCatHeader()
		{
			for (std::string const & name : filenames)
			{
				BamDecoder dec(name, false);
				inputbamheaders.push_back(dec.getHeader().uclone());
			}
			init();
		}

		void BamCatHeader::init()
		{
			std::vector<std::vector<Chromosome> const *> refs;
			std::vector<std::vector<ReadGroup> const *> rgs;
			std::vector<std::string const *> texts;
			// A single input that does not declare coordinate order clears the flag. It describes
			// the inputs, not the SO value written below.
			issorted = true;
			for (std::unique_ptr<BamHeader> const & H : inputbamheaders)
			{
				refs.push_back(&H->getChromosomes());
				rgs.push_back(&H->getReadGroups());
				texts.push_back(&H->text);
				if (BamHeader::getSortOrderStatic(H->text, "unknown") != "coordinate")
					issorted = false;
			}
			chromosomesmerge.reset(new ChromosomeVectorMerge(refs, false));
			readgroupsmerge.reset(new ReadGroupVectorMerge(rgs));
			programsmerge.reset(new ProgramHeaderLinesMerge(texts));

			// @HD fields present with one value in every input
			std::map<std::string, std::vector<std::string> > hdvalues;
			for (std::string const * t : texts)
			{
				std::vector<HeaderLine> const HD = HeaderLine::extractLinesByType(*t, "HD");
				if (!HD.empty())
					for (auto const & f : HD[0].fields)
						hdvalues[f.first].push_back(f.second);
			}
			std::map<std::string, std::string> common;
			// A count equal to the number of inputs stands for presence in all of them. With VN
			// values 1.5, 1.5 and 1.6 the count fits but the values differ, so VN is left out of
			// common and the default is written.
			for (auto const & kv : hdvalues)
				if (kv.second.size() == texts.size() && std::all_of(kv.second.begin(), kv.second.end(), [&](std::string const & v) { return v == kv.second[0]; }))
					common[kv.first] = kv.second[0];

			std::ostringstream text;
			text << "@HD\tVN:" << (common.count("VN") ? common["VN"] : std::string("1.5"));
			// Even when all of several inputs say "coordinate" the result is "unknown", since
			// reading sorted inputs one after the other need not give sorted output. The loop
			// below therefore skips SO.
			text << "\tSO:" << (texts.size() == 1 ? BamHeader::getSortOrderStatic(*texts[0], "unknown") : std::string("unknown"));
			for (auto const & kv : common)
				if (kv.first != "VN" && kv.first != "SO")
					text << "\t" << kv.first << ":" << kv.second;
			text << "\n";
			for (Chromosome const & c : chromosomesmerge->chromosomes)
				text << c.createLine() << "\n";
			for (ReadGroup const & rg : readgroupsmerge->readgroups)
				text << rg.createLine() << "\n";
			text << programsmerge->pgtext;
			// Duplicates are recognised by the full line text, so two comment lines that differ in
			// one character are both kept, in order of first appearance.
			std::unordered_set<std::string> seen;
			for (std::string const * t : texts)
				for (HeaderLine const & l : HeaderLine::extractLines(*t))
					if (l.type != "HD" && l.type != "SQ" && l.type != "RG" && l.type != "PG" && seen.insert(l.line).second)
						text << l.line << "\n";
			bamheader.reset(new BamHeader(text.str()));
		}

		void BamCatHeader::updateAlignment(uint64_t const input, BamAlignment & algn) const
		{
			std::vector<uint64_t> const & cmap = chromosomesmerge->chromosomesmap[input];
			int32_t const refid = algn.getRefID();
			// Negative ids mean no reference and stay as they are. If this input's reference 0 was
			// merged to position 3, an id of 0 becomes 3.
			if (refid >= 0)
				algn.putRefId(static_cast<int32_t>(cmap[refid]));
			int32_t const nextrefid = algn.getNextRefID();
			if (nextrefid >= 0)
				algn.putNextRefId(static_cast<int32_t>(cmap[nextrefid]));

			// an RG value must name a read group of the record's own input; one that does not
			// is left as it is rather than matched against another input's read groups
			char const * rg = algn.getAuxString("RG");
			if (rg)
			{
				int64_t const j = inputbamheaders[input]->getReadGroupId(rg);
				if (j >= 0)
				{
					std::string const newid = bamheader->getReadGroupIdentifierAsString(readgroupsmerge->readgroupsmapping[input][j]);
					if (newid != rg)
					{
						// The old field is removed before the new one is added, as the record
						// would otherwise carry two RG fields. Records whose id is unchanged skip
						// this work.
						algn.filterOutAux(rgfilter);
						algn.putAuxString("RG", newid);
					}
				}
			}

			char const * pg = algn.getAuxString("PG");
			if (pg)
			{
				std::string const old(pg);
				// When the id is unknown and this throws, the reference ids and RG of the record
				// have already been rewritten.
				std::string const & newid = programsmerge->mapPG(input, old);
				if (newid != old)
				{
					algn.filterOutAux(pgfilter);
					algn.putAuxString("PG", newid);
				}
			}
		}
	}
}
