/*
 * Builds the @SQ line of a reference and splits its extra fields into sorted pairs, the form in
 * which ChromosomeVectorMerge compares them.
 */
#include <tarvic/alnio/Chromosome.hpp>

#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <sstream>

namespace tarvic
{
	namespace alnio
	{
		std::string Chromosome::createLine() const
		{
			std::ostringstream ostr;
			ostr << "@SQ\tSN:" << name << "\tLN:" << length;
			if (!restkv.empty())
				ostr << '\t' << restkv;
			return ostr.str();
		}

		std::vector<std::pair<std::string, std::string> > Chromosome::getSortedKeyValuePairs() const
		{
			std::vector<std::pair<std::string, std::string> > V;
			uint64_t low = 0;
			while (low < restkv.size())
			{
				uint64_t high = restkv.find('\t', low);
				if (high == std::string::npos)
					high = restkv.size();
				uint64_t klow = low;
				uint64_t khigh = klow;
				while (khigh < high && restkv[khigh] != ':')
					++khigh;
				// The key must be two characters long and its colon must lie inside this item. For
				// "M5:ab", khigh stops at 2, giving key "M5" and value "ab". An empty item between
				// two tabs is rejected here.
				if (khigh - klow != 2 || khigh == high)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "tarvic::alnio::Chromosome::getSortedKeyValuePairs(): malformed key/value part " << restkv
						<< " low=" << low << " high=" << high << " interval=" << restkv.substr(low, high - low)
						<< " klow=" << klow << " khigh=" << khigh << " kinterval=" << restkv.substr(klow, khigh - klow) << std::endl;
					se.finish();
					throw se;
				}
				V.push_back(std::make_pair(restkv.substr(klow, 2), restkv.substr(khigh + 1, high - (khigh + 1))));
				low = high + 1;
			}
			// Sorting makes the result independent of the field order in restkv; equal keys are
			// ordered by value.
			std::sort(V.begin(), V.end());
			return V;
		}
	}
}
