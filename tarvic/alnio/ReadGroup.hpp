/*
 * ReadGroup: one @RG line of a header: its ID, every other field, and the index of its library
 * (LB value) in the header's library list (the library count when it has none, -1 when new).
 */
#ifndef TARVIC_ALNIO_READGROUP_HPP
#define TARVIC_ALNIO_READGROUP_HPP

#include <tarvic/hashing/EvaHash.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tarvic
{
	namespace alnio
	{
		struct ReadGroup
		{
			std::string id;
			std::unordered_map<std::string, std::string> fields;
			int64_t libraryIndex;

			ReadGroup() : libraryIndex(-1) {}
			ReadGroup(ReadGroup const &) = default;
			ReadGroup & operator=(ReadGroup const &) = default;

			// EvaHash of the ID bytes with initial value 0xb979379e
			static uint32_t hash(char const * ita, char const * ite)
			{
				return tarvic::hashing::EvaHash::hash(ita, static_cast<uint32_t>(ite - ita), 0xb979379eu);
			}
			uint32_t hash() const { return hash(id.data(), id.data() + id.size()); }

			// "@RG\tID:id" then "\tKK:value" per field, keys in ascending order (no newline)
			std::string createLine() const;
		};
	}
}
#endif
