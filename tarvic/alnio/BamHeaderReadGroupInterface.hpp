/*
 * BamHeaderReadGroupInterface: read-group lookups of a header, for code that needs no more.
 * getReadGroupId(name) is the read group's index or -1 (also for a null name).
 */
#ifndef TARVIC_ALNIO_BAMHEADERREADGROUPINTERFACE_HPP
#define TARVIC_ALNIO_BAMHEADERREADGROUPINTERFACE_HPP

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamHeaderReadGroupInterface
		{
			virtual uint64_t getNumReadGroups() const = 0;
			virtual int64_t getReadGroupId(char const * name) const = 0;
			virtual std::string getReadGroupIdentifierAsString(int64_t const index) const = 0;
			virtual ~BamHeaderReadGroupInterface() {}
		};
	}
}
#endif
