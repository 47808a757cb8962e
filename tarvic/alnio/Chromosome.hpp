/*
 * Chromosome: one reference sequence of a header: name, length and the other fields of its
 * @SQ line (restkv: "KK:value" items joined by tabs, keys ascending; empty when none).
 * getSortedKeyValuePairs() throws a TarvicException for a malformed restkv item.
 */
#ifndef TARVIC_ALNIO_CHROMOSOME_HPP
#define TARVIC_ALNIO_CHROMOSOME_HPP

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct Chromosome
		{
			std::string name;
			uint64_t length;
			std::string restkv;

			Chromosome() : length(0) {}
			Chromosome(std::string const & rname, uint64_t const rlength) : name(rname), length(rlength) {}

			std::pair<char const *, char const *> getName() const
			{
				return std::pair<char const *, char const *>(name.data(), name.data() + name.size());
			}
			std::string const & getNameString() const { return name; }
			char const * getNameCString() const { return name.c_str(); }
			uint64_t getLength() const { return length; }
			void setName(std::string const & rname) { name = rname; }
			void setRestKVString(std::string const & s) { restkv = s; }

			// "@SQ\tSN:name\tLN:length", then "\t" + restkv when not empty (no newline)
			std::string createLine() const;
			std::vector<std::pair<std::string, std::string> > getSortedKeyValuePairs() const;
		};
	}
}
#endif
