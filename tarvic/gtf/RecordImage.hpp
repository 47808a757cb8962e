/*
 * RecordImage: the byte image of the fixed-size annotation records (Gene, Transcript, Exon, CDS,
 * Tag), which consist of 8-byte words only and are stored on disk as they lie in memory
 * (little-endian words, no padding).
 *
 * words(r): the record's words in field order. equal(a, b): all words equal. toString(name, r):
 * name "(" the words in decimal joined by "," ")". reportInequality(a, b): when they differ,
 * writes one line "a.toString()!=b.toString()" to standard error; returns whether they are equal.
 * serialise(out, r) writes the image; deserialise(in, r) reads one and throws a TarvicException
 * "[E] failed to read <name> record" when fewer bytes come.
 *
 * RecordImageMembers<record>: the members every record has through its image: serialise(out) and
 * deserialise(in). The record names itself in a static recordName. (operator!= of a record is
 * the negation of its operator==, which C++20 derives.)
 */
#ifndef TARVIC_GTF_RECORDIMAGE_HPP
#define TARVIC_GTF_RECORDIMAGE_HPP

#include <tarvic/exception/TarvicException.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace tarvic
{
	namespace gtf
	{
		static_assert(std::endian::native == std::endian::little, "annotation records are stored as little-endian images");

		template<typename record_type>
		struct RecordImage
		{
			static_assert(std::is_trivially_copyable_v<record_type>, "records are plain words");
			static_assert(sizeof(record_type) % sizeof(uint64_t) == 0, "records consist of 8-byte words");
			static constexpr uint64_t numWords = sizeof(record_type) / sizeof(uint64_t);

			static std::array<uint64_t, numWords> words(record_type const & r)
			{
				std::array<uint64_t, numWords> W;
				std::memcpy(W.data(), &r, sizeof(record_type));
				return W;
			}

			static bool equal(record_type const & a, record_type const & b)
			{
				return words(a) == words(b);
			}

			static std::string toString(char const * name, record_type const & r)
			{
				std::ostringstream ostr;
				ostr << name << "(";
				auto const W = words(r);
				for (uint64_t i = 0; i < numWords; ++i)
					ostr << (i ? "," : "") << W[i];
				ostr << ")";
				return ostr.str();
			}

			static bool reportInequality(record_type const & a, record_type const & b)
			{
				if (equal(a, b))
					return true;
				std::cerr << a.toString() << "!=" << b.toString() << std::endl;
				return false;
			}

			static void serialise(std::ostream & out, record_type const & r)
			{
				out.write(reinterpret_cast<char const *>(&r), sizeof(record_type));
			}

			static void deserialise(std::istream & in, record_type & r, char const * name)
			{
				in.read(reinterpret_cast<char *>(&r), sizeof(record_type));
				if (static_cast<uint64_t>(in.gcount()) != sizeof(record_type))
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "[E] failed to read " << name << " record" << std::endl;
					lme.finish();
					throw lme;
				}
			}
		};

		template<typename record_type>
		struct RecordImageMembers
		{
			void serialise(std::ostream & out) const
			{
				RecordImage<record_type>::serialise(out, static_cast<record_type const &>(*this));
			}
			void deserialise(std::istream & in)
			{
				RecordImage<record_type>::deserialise(in, static_cast<record_type &>(*this), record_type::recordName);
			}
		};
	}
}
#endif
