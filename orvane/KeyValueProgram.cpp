#include <orvane/KeyValueProgram.hpp>
#include <orvane/Licensing.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <limits>

namespace
{
	std::string lower(std::string s)
	{
		for (char & c : s)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		return s;
	}

	// the number of single-character insertions, deletions and substitutions turning a into b
	uint64_t editDistance(std::string const & a, std::string const & b)
	{
		std::vector<uint64_t> prev(b.size() + 1), cur(b.size() + 1);
		for (uint64_t j = 0; j <= b.size(); ++j)
			prev[j] = j;
		for (uint64_t i = 1; i <= a.size(); ++i)
		{
			cur[0] = i;
			for (uint64_t j = 1; j <= b.size(); ++j)
				cur[j] = std::min({ prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });
			std::swap(prev, cur);
		}
		return prev[b.size()];
	}

	// The known key an unknown one was most likely meant as: the same key in another case
	// (LEVEL), then a near spelling (rmdupp), then a known key the unknown one starts with (the
	// long names of other tools: INPUT for I, OUTPUT for O), then the nearest spelling.
	std::string closestKey(std::string const & unknown, std::vector<std::string> const & known)
	{
		std::string const u = lower(unknown);
		for (auto const & k : known)
			if (lower(k) == u)
				return k;
		std::string best;
		uint64_t bestd = std::numeric_limits<uint64_t>::max();
		for (auto const & k : known)
		{
			uint64_t const d = editDistance(u, lower(k));
			if (d < bestd)
			{
				bestd = d;
				best = k;
			}
		}
		if (bestd <= 2)
			return best;
		std::string prefix;
		for (auto const & k : known)
			if (!k.empty() && u.compare(0, k.size(), lower(k)) == 0 && k.size() > prefix.size())
				prefix = k;
		return prefix.empty() ? best : prefix;
	}

	// one warning per key of the command line that neither the help table nor the extra keys
	// name; the run goes on, since callers may pass keys shared by several programs
	void warnUnknownKeys(tarvic::util::ArgInfo const & arginfo, orvane::KeyValueProgram::entries_type const & entries,
		std::vector<std::string> const & morekeys)
	{
		std::vector<std::string> known;
		for (auto const & e : entries)
			known.push_back(e.first.substr(0, e.first.find('=')));
		known.insert(known.end(), morekeys.begin(), morekeys.end());
		for (auto const & kv : arginfo.valueMap)
			if (std::find(known.begin(), known.end(), kv.first) == known.end())
				std::cerr << "[W] unknown key " << kv.first << " ignored (did you mean " << closestKey(kv.first, known) << "?)" << std::endl;
	}
}

int orvane::KeyValueProgram::run(int argc, char * argv[], std::function<entries_type()> entries, std::function<int(tarvic::util::ArgInfo const &)> tool,
	std::vector<std::string> const & morekeys)
{
	try
	{
		tarvic::util::ArgInfo const arginfo(argc, argv);

		for (auto const & word : arginfo.plainWords)
		{
			if (word == "-v" || word == "--version")
			{
				std::cerr << Licensing::license();
				return 0;
			}
			else if (word == "-h" || word == "--help")
			{
				std::cerr << Licensing::license();
				std::cerr << std::endl;
				std::cerr << "Key=Value pairs:" << std::endl;
				std::cerr << std::endl;
				Licensing::printMap(std::cerr, entries());
				std::cerr << std::endl;
				return 0;
			}
		}

		warnUnknownKeys(arginfo, entries(), morekeys);
		return tool(arginfo);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}

std::vector<std::string> orvane::KeyValueProgram::getInputKeys()
{
	std::vector<std::string> keys;
	for (auto const & D : tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions())
		for (std::string const & k : { D.shortKey, D.longKey })
			if (!k.empty())
				keys.push_back(k);
	return keys;
}
