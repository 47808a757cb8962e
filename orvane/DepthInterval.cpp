/*
 * Gives a depth interval its tab-separated text forms, one for streams and one that also looks up
 * the reference name in a header.
 */
#include <orvane/DepthInterval.hpp>

#include <tarvic/alnio/BamHeader.hpp>

#include <sstream>

std::ostream & orvane::operator<<(std::ostream & out, DepthInterval const & D)
{
	return out << D.refid << '\t' << D.from << '\t' << D.to << '\t' << D.depth;
}

std::string orvane::DepthInterval::print(tarvic::alnio::BamHeader const & header) const
{
	std::ostringstream ostr;
	ostr << refid << '\t' << header.getRefIDName(static_cast<int64_t>(refid)) << '\t' << from << '\t' << to << '\t' << depth;
	return ostr.str();
}
