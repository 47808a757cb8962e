/*
 * DepthInterval: one run [from, to) of positions of reference refid that all have the read depth
 * depth. Positions are 0-based; the programs never write an empty run, but the type allows one.
 *
 * Binary form (every depth-interval file): 32 bytes, refid, from, to and depth, each an 8-byte
 * little-endian unsigned integer; a file is a plain sequence of such records. serialise(out)
 * writes the record and returns out (a failed write leaves out failed; the caller checks it).
 * deserialise(in) reads 32 bytes and returns in; a short read leaves in failed and the record
 * undefined.
 *
 * Text forms: operator<< writes refid, from, to and depth in decimal separated by tabs, with no
 * line end; print(header) puts the header's name of refid between refid and from.
 *
 * Orders: operator< is the position order (refid, then from ascending, then to descending, so of
 * two runs starting together the longer comes first; depth plays no part). DepthIntervalDepthOrder
 * orders by depth first and then by position; its four-pointer form compares two serialised
 * records in place (the end pointers are not used). Both are strict weak orders.
 */
#ifndef ORVANE_DEPTHINTERVAL_HPP
#define ORVANE_DEPTHINTERVAL_HPP

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamHeader;
	}
}

namespace orvane
{
	struct DepthInterval
	{
		static constexpr uint64_t serialisedSize = 32;

		uint64_t refid;
		uint64_t from;
		uint64_t to;
		uint64_t depth;

		DepthInterval() : refid(0), from(0), to(0), depth(0) {}
		DepthInterval(uint64_t const rrefid, uint64_t const rfrom, uint64_t const rto, uint64_t const rdepth)
		: refid(rrefid), from(rfrom), to(rto), depth(rdepth) {}

		static void putWord(char * p, uint64_t v)
		{
			for (unsigned i = 0; i < 8; ++i, v >>= 8)
				p[i] = static_cast<char>(v & 0xFF);
		}

		static uint64_t getWord(char const * p)
		{
			uint64_t v = 0;
			for (unsigned i = 8; i-- > 0;)
				v = (v << 8) | static_cast<uint8_t>(p[i]);
			return v;
		}

		// the 32-byte image of the record at p
		void toBytes(char * p) const
		{
			putWord(p, refid);
			putWord(p + 8, from);
			putWord(p + 16, to);
			putWord(p + 24, depth);
		}

		static DepthInterval fromBytes(char const * p)
		{
			return DepthInterval(getWord(p), getWord(p + 8), getWord(p + 16), getWord(p + 24));
		}

		std::ostream & serialise(std::ostream & out) const
		{
			char B[serialisedSize];
			toBytes(B);
			return out.write(B, serialisedSize);
		}

		std::istream & deserialise(std::istream & in)
		{
			char B[serialisedSize];
			in.read(B, serialisedSize);
			if (in.gcount() == static_cast<std::streamsize>(serialisedSize))
				*this = fromBytes(B);
			return in;
		}

		static bool positionLess(uint64_t const arefid, uint64_t const afrom, uint64_t const ato,
			uint64_t const brefid, uint64_t const bfrom, uint64_t const bto)
		{
			if (arefid != brefid)
				return arefid < brefid;
			if (afrom != bfrom)
				return afrom < bfrom;
			return ato > bto;
		}

		bool operator<(DepthInterval const & o) const
		{
			return positionLess(refid, from, to, o.refid, o.from, o.to);
		}

		bool operator==(DepthInterval const & o) const
		{
			return refid == o.refid && from == o.from && to == o.to && depth == o.depth;
		}

		std::string print(tarvic::alnio::BamHeader const & header) const;
	};

	std::ostream & operator<<(std::ostream & out, DepthInterval const & D);

	struct DepthIntervalDepthOrder
	{
		bool operator()(DepthInterval const & a, DepthInterval const & b) const
		{
			if (a.depth != b.depth)
				return a.depth < b.depth;
			return a < b;
		}

		bool operator()(char const * a, char const * /* a_end */, char const * b, char const * /* b_end */) const
		{
			uint64_t const adepth = DepthInterval::getWord(a + 24);
			uint64_t const bdepth = DepthInterval::getWord(b + 24);
			if (adepth != bdepth)
				return adepth < bdepth;
			return DepthInterval::positionLess(
				DepthInterval::getWord(a), DepthInterval::getWord(a + 8), DepthInterval::getWord(a + 16),
				DepthInterval::getWord(b), DepthInterval::getWord(b + 8), DepthInterval::getWord(b + 16));
		}
	};
}
#endif
