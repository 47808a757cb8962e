/*
 * Tag: one "tag" value of a transcript, one 8-byte word: the offset of its text in the
 * annotation's text pool.
 *
 * operator== compares the word and writes "Tag(...)!=Tag(...)" to standard error when the two
 * differ. The default constructor leaves the field unset.
 */
#ifndef TARVIC_GTF_TAG_HPP
#define TARVIC_GTF_TAG_HPP

#include <tarvic/gtf/RecordImage.hpp>

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace gtf
	{
		struct Tag : public RecordImageMembers<Tag>
		{
			static constexpr char const * recordName = "Tag";

			uint64_t tag_offset;

			Tag() {}
			explicit Tag(uint64_t const rtag_offset) : tag_offset(rtag_offset) {}

			std::string toString() const { return RecordImage<Tag>::toString(recordName, *this); }
			bool operator==(Tag const & o) const { return RecordImage<Tag>::reportInequality(*this, o); }
		};
		static_assert(sizeof(Tag) == 8);
	}
}
#endif
