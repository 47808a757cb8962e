/*
 * OptName: a rank-tagged text record passed from the first to the second pass of duplicate
 * marking. An optical-name record holds the name of the read an optical duplicate duplicates
 * (number -1); a mate-CIGAR record holds the mate's CIGAR string and the mate's coordinate.
 *
 * Serialised form: rank as 8 bytes big endian, the text as a serialised string (length code,
 * bytes), the number as a signed number (NumberSerialisation). A file of records is their plain
 * concatenation. Records order by rank alone (also on their serialised forms: lessSerialised,
 * serialisedKey). deserialise throws a TarvicException when the
 * input ends inside a record.
 */
#ifndef TARVIC_ALNIO_OPTNAME_HPP
#define TARVIC_ALNIO_OPTNAME_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/StringPutObject.hpp>
#include <tarvic/util/StringSerialisation.hpp>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace tarvic
{
	namespace alnio
	{
		struct OptName
		{
			uint64_t rank;
			std::string text;
			int64_t number;

			OptName() : rank(0), text(), number(0) {}
			OptName(uint64_t const rrank, std::string const & rtext, int64_t const rnumber) : rank(rrank), text(rtext), number(rnumber) {}
			template<typename stream_type>
			explicit OptName(stream_type & in) : rank(0), text(), number(0) { deserialise(in); }
			OptName(OptName const &) = default;
			OptName(OptName &&) = default;
			OptName & operator=(OptName const &) = default;
			OptName & operator=(OptName &&) = default;

			template<typename stream_type>
			void serialise(stream_type & out) const
			{
				if constexpr (std::is_base_of_v<std::ostream, stream_type>)
				{
					// put together in memory (one buffer per thread, reused), then written at once
					thread_local tarvic::util::StringPutObject S;
					S.data.clear();
					serialiseFields(S);
					out.write(S.data.data(), static_cast<std::streamsize>(S.data.size()));
					if (!out)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "failure in ::tarvic::util::NumberSerialisation::serialiseNumber()";
						se.finish();
						throw se;
					}
				}
				else
					serialiseFields(out);
			}

			template<typename stream_type>
			void serialiseFields(stream_type & out) const
			{
				tarvic::util::NumberSerialisation::serialiseNumber(out, rank);
				tarvic::util::StringSerialisation::serialiseString(out, text);
				tarvic::util::NumberSerialisation::serialiseSignedNumber(out, number);
			}

			template<typename stream_type>
			void deserialise(stream_type & in)
			{
				rank = tarvic::util::NumberSerialisation::deserialiseNumber(in);
				text = tarvic::util::StringSerialisation::deserialiseString(in);
				number = tarvic::util::NumberSerialisation::deserialiseSignedNumber(in);
			}

			bool operator<(OptName const & o) const { return rank < o.rank; }
			// the same order on two serialised records: their first 8 bytes are the rank, big
			// endian; serialisedKey is the rank itself, for sorting on keys
			static bool lessSerialised(uint8_t const * a, uint8_t const * b) { return loadRank(a) < loadRank(b); }
			static uint64_t serialisedKey(uint8_t const * p) { return loadRank(p); }
			static uint64_t loadRank(uint8_t const * p)
			{
				uint64_t v = 0;
				for (unsigned int i = 0; i < 8; ++i)
					v = (v << 8) | p[i];
				return v;
			}
		};
	}
}
#endif
