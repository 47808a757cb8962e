/*
 * Renames the program IDs of several headers so that they are unique together, and joins their @PG
 * lines into one text. A first pass over all inputs counts the IDs and finds each chain end; a
 * second renames, relinks and rebuilds the lines input by input, since each input hangs on the
 * renamed chain end of the one before. The last pass builds the tables that mapPG() reads.
 */
#include <tarvic/alnio/ProgramHeaderLinesMerge.hpp>
#include <tarvic/alnio/HeaderLine.hpp>
#include <tarvic/alnio/ProgramHeaderLineSet.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <set>

namespace tarvic
{
	namespace alnio
	{
		ProgramHeaderLinesMerge::ProgramHeaderLinesMerge(std::vector<std::string const *> const & texts)
		: pgtext(), ids(), tries(texts.size()), idmaps(texts.size())
		{
			std::vector<std::vector<HeaderLine> > lines(texts.size());
			std::vector<std::string> chainend(texts.size());
			std::map<std::string, uint64_t> idcntmap;
			for (uint64_t i = 0; i < texts.size(); ++i)
			{
				lines[i] = HeaderLine::extractProgramLines(*texts[i]);
				chainend[i] = ProgramHeaderLineSet(*texts[i]).getLastIdInChain();
				for (HeaderLine const & l : lines[i])
					idcntmap[l.getValue("ID")] += 1;
			}

			std::map<std::string, uint64_t> nextsuffix;
			std::set<std::string> used;
			std::vector<std::map<std::string, std::string> > oldtonew(texts.size());
			for (uint64_t i = 0; i < texts.size(); ++i)
			{
				std::map<std::string, std::string> & M = oldtonew[i];
				std::string const oldend = chainend[i];
				for (HeaderLine & l : lines[i])
				{
					std::string const oldid = l.getValue("ID");
					std::string newid = oldid;
					// The counts cover all inputs, so even the first holder of a shared ID is
					// renamed: bwa in two inputs gives bwa_0 and bwa_1.
					if (idcntmap[oldid] > 1)
						newid += "_" + std::to_string(nextsuffix[oldid]++);
					while (used.count(newid))
						newid += '\'';
					used.insert(newid);
					l.fields["ID"] = newid;
					M[oldid] = newid;
					// Compared with the saved old ID, because chainend[i] may already hold a new
					// ID that equals another line's old one.
					if (oldid == oldend)
						chainend[i] = newid;
				}
				// A separate loop, because a PP may name a line further down, whose new ID is
				// known only after the whole input is renamed.
				for (HeaderLine & l : lines[i])
				{
					if (l.hasKey("PP"))
						l.fields["PP"] = M.at(l.getValue("PP"));
					else if (i > 0 && !chainend[i - 1].empty())
						l.fields["PP"] = chainend[i - 1];
					l.constructLine();
					pgtext += l.line + "\n";
				}
			}

			ids.assign(used.begin(), used.end());
			for (uint64_t i = 0; i < texts.size(); ++i)
			{
				uint64_t r = 0;
				for (auto const & p : oldtonew[i])
				{
					tries[i][p.first] = r++;
					// ids is sorted and holds every new ID, so lower_bound finds the exact entry.
					// The map runs in ascending order of old IDs, so the position pushed here
					// matches the r just stored.
					idmaps[i].push_back(std::lower_bound(ids.begin(), ids.end(), p.second) - ids.begin());
				}
			}
		}

		std::string const & ProgramHeaderLinesMerge::mapPG(uint64_t const input, std::string const & id) const
		{
			if (input < tries.size())
			{
				auto it = tries[input].find(id);
				if (it != tries[input].end())
					return ids[idmaps[input][it->second]];
			}
			tarvic::exception::TarvicException se;
			se.getStream() << "Unknown PG id in mapPG: " << id << std::endl;
			se.finish();
			throw se;
		}
	}
}
