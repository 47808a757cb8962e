/*
 * OptEntry: one optical-duplicate rank pair, the input rank of the duplicate and that of the
 * read it duplicates. Serialised form: the two ranks as 8-byte big-endian numbers, duplicate
 * rank first; deserialise throws a TarvicException on a short read.
 */
#ifndef TARVIC_ALNIO_OPTENTRY_HPP
#define TARVIC_ALNIO_OPTENTRY_HPP

#include <tarvic/util/NumberSerialisation.hpp>

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct OptEntry
		{
			uint64_t duprank;
			uint64_t refrank;

			OptEntry() : duprank(0), refrank(0) {}
			OptEntry(uint64_t const rduprank, uint64_t const rrefrank) : duprank(rduprank), refrank(rrefrank) {}

			template<typename stream_type>
			void serialise(stream_type & out) const
			{
				tarvic::util::NumberSerialisation::serialiseNumber(out, duprank);
				tarvic::util::NumberSerialisation::serialiseNumber(out, refrank);
			}

			template<typename stream_type>
			void deserialise(stream_type & in)
			{
				duprank = tarvic::util::NumberSerialisation::deserialiseNumber(in);
				refrank = tarvic::util::NumberSerialisation::deserialiseNumber(in);
			}
		};
	}
}
#endif
