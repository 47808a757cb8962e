/*
 * BamAlignmentNameComparator: the read-name order of the mate collation.
 *
 * Two records compare by (1) their read names under StrCmpNum (digit runs by value), (2) their
 * pair class, smaller first: 0 both read-1 and read-2 flags, 1 read 1 only, 2 read 2 only,
 * 3 neither, so read 1 comes before read 2 of a name, (3) flags & 0x900 (secondary and
 * supplementary bits) as numbers: primary, secondary, supplementary, both. Otherwise equal.
 *
 * Records are passed as pointers to the BAM record without its block size; the lengths are
 * passed along but not used. The offset forms refer to entries of a buffer (data, given at
 * construction): an offset points at the 4-byte length in front of the record.
 *
 * compareInt -> negative, 0 or positive; compare -> a before b; compareIntNameOnly -> step 1
 * alone. The records must be well formed (their name lies inside them).
 */
#ifndef TARVIC_ALNIO_BAMALIGNMENTNAMECOMPARATOR_HPP
#define TARVIC_ALNIO_BAMALIGNMENTNAMECOMPARATOR_HPP

#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/StrCmpNum.hpp>
#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct BamAlignmentNameComparator
		{
			uint8_t const * data;

			explicit BamAlignmentNameComparator(uint8_t const * rdata = nullptr) : data(rdata) {}

			static uint32_t getSecSupFlags() { return 2304; }

			static unsigned int pairClass(uint32_t const flags)
			{
				bool const r1 = BamAlignmentDecoderBase::isRead1(flags);
				bool const r2 = BamAlignmentDecoderBase::isRead2(flags);
				if (r1 && r2)
					return 0;
				if (r1)
					return 1;
				if (r2)
					return 2;
				return 3;
			}

			static int compareIntNameOnly(uint8_t const * a, uint64_t, uint8_t const * b, uint64_t)
			{
				uint8_t const * na = reinterpret_cast<uint8_t const *>(BamAlignmentDecoderBase::getReadName(a));
				uint8_t const * nb = reinterpret_cast<uint8_t const *>(BamAlignmentDecoderBase::getReadName(b));
				uint32_t const la = BamAlignmentDecoderBase::getLReadName(a);
				uint32_t const lb = BamAlignmentDecoderBase::getLReadName(b);
				// l_read_name counts the terminating NUL
				return StrCmpNum::strcmpnum(na, na + (la ? la - 1 : 0), nb, nb + (lb ? lb - 1 : 0));
			}

			static int compareInt(uint8_t const * a, uint64_t const la, uint8_t const * b, uint64_t const lb)
			{
				int const c = compareIntNameOnly(a, la, b, lb);
				if (c)
					return c;
				uint32_t const fa = BamAlignmentDecoderBase::getFlags(a);
				uint32_t const fb = BamAlignmentDecoderBase::getFlags(b);
				unsigned int const pa = pairClass(fa);
				unsigned int const pb = pairClass(fb);
				if (pa != pb)
					return (pa < pb) ? -1 : 1;
				uint32_t const sa = fa & getSecSupFlags();
				uint32_t const sb = fb & getSecSupFlags();
				if (sa != sb)
					return (sa < sb) ? -1 : 1;
				return 0;
			}

			static bool compare(uint8_t const * a, uint64_t const la, uint8_t const * b, uint64_t const lb)
			{
				return compareInt(a, la, b, lb) < 0;
			}

			static uint32_t getLength(uint8_t const * p)
			{
				return
					(static_cast<uint32_t>(p[0]) << 0) | (static_cast<uint32_t>(p[1]) << 8) |
					(static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
			}

			bool operator()(uint64_t const oa, uint64_t const ob) const
			{
				uint8_t const * pa = data + oa;
				uint8_t const * pb = data + ob;
				return compare(pa + 4, getLength(pa), pb + 4, getLength(pb));
			}

			int compareIntNameOnly(uint64_t const oa, uint64_t const ob) const
			{
				uint8_t const * pa = data + oa;
				uint8_t const * pb = data + ob;
				return compareIntNameOnly(pa + 4, getLength(pa), pb + 4, getLength(pb));
			}
		};
	}
}
#endif
