/*
 * Parses tile, x and y out of read names, scans the auxiliary fields of a record, and fills,
 * writes and reads read-end records. fillCommon() gets the optical position from
 * parseReadNameValid() followed by parseReadNameTile(), while ReadInfo::set() uses scanAux() and
 * the single-pass parseReadName(). Both routes must give the same records, so a change to one
 * parser has to be made in the other too. serialise() and deserialise() depend on one shared order
 * and width of fields.
 */
#include <tarvic/alnio/ReadEndsBase.hpp>

namespace tarvic
{
	namespace alnio
	{
		// signedEncode calls this before any cast to 32 bits, for n below -2^29 or above 2^32 -
		// 2^29 - 2.
		void ReadEndsBase::throwSignedEncode(int64_t const n)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] unable to encode " << n << " in ReadEndsBase::signedEncode" << std::endl;
			se.finish();
			throw se;
		}

		// Walks back from the end over three runs of digits, separated by colons, where the third
		// must begin at the name's start or after a colon. A run may be empty, so 7::9 is valid
		// and its middle field later parses as 0.
		bool ReadEndsBase::parseReadNameValid(char const * const begin, char const * const end)
		{
			uint64_t colons = 0;
			for (char const * p = begin; p != end; ++p)
				if (*p == ':')
					++colons;
			if (colons < 2)
				return false;

			char const * p = end;
			auto const skipDigits = [&]()
			{
				while (p != begin && D[static_cast<uint8_t>(p[-1])])
					--p;
			};

			skipDigits();
			if (p == begin || p[-1] != ':')
				return false;
			--p;
			skipDigits();
			if (p == begin || p[-1] != ':')
				return false;
			--p;
			skipDigits();
			return p == begin || p[-1] == ':';
		}

		// Does not test for digits, so the name must have passed parseReadNameValid. For
		// A:1101:15:20 the backward scan records the starts of 20, 15 and 1101 in this order,
		// giving y = 20, x = 15 and tile = 1102.
		void ReadEndsBase::parseReadNameTile(char const * const begin, char const * const end, uint16_t & tile, uint32_t & x, uint32_t & y)
		{
			// the fields follow the last three colons (or the name's start and the last two)
			char const * after[3] = { begin, begin, begin }; // y, x, tile
			unsigned int found = 0;
			for (char const * p = end; p != begin && found < 3; --p)
				if (p[-1] == ':')
					after[found++] = p;
			// With two colons found, after[2] still points to the name's start, which is where the
			// tile begins in a name like 1101:15:20.
			if (found < 2)
				return;
			char const * const ystart = after[0];
			char const * const xstart = after[1];
			char const * const tilestart = after[2];

			// Stops at the next colon, so the end of the whole name can serve as the limit for
			// each field. The value wraps at 16 bits: 70000 becomes 4464.
			auto const parse16 = [](char const * a, char const * e) -> uint16_t
			{
				uint16_t v = 0;
				for (; a != e && *a != ':'; ++a)
					v = static_cast<uint16_t>(v * 10 + (*a - '0'));
				return v;
			};
			auto const parse32 = [](char const * a, char const * e) -> uint32_t
			{
				uint32_t v = 0;
				for (; a != e && *a != ':'; ++a)
					v = v * 10 + static_cast<uint32_t>(*a - '0');
				return v;
			};

			// Stored plus one, so that a parsed tile 0 becomes 1 and differs from the 0 that
			// reset() leaves.
			tile = static_cast<uint16_t>(parse16(tilestart, end) + 1);
			x = parse32(xstart, end);
			y = parse32(ystart, end);
		}

		bool ReadEndsBase::parseReadName(char const * const begin, char const * const end, uint16_t & tile, uint32_t & x, uint32_t & y)
		{
			// a valid name ends in three fields of digits, the last two after colons and the
			// first after a colon or at the start; the value arithmetic wraps as in
			// parseReadNameTile
			char const * p = end;
			uint32_t yv = 0, xv = 0;
			uint16_t tv = 0;
			// Scans back to the start of the digits, then forward to add them up, and leaves p at
			// the field's start, where the caller checks for the colon.
			auto const field32 = [&](uint32_t & v) -> void
			{
				char const * const e = p;
				while (p != begin && D[static_cast<uint8_t>(p[-1])])
					--p;
				uint32_t r = 0;
				for (char const * a = p; a != e; ++a)
					r = r * 10 + static_cast<uint32_t>(*a - '0');
				v = r;
			};
			field32(yv);
			if (p == begin || p[-1] != ':')
				return false;
			--p;
			field32(xv);
			if (p == begin || p[-1] != ':')
				return false;
			--p;
			char const * const e = p;
			while (p != begin && D[static_cast<uint8_t>(p[-1])])
				--p;
			if (!(p == begin || p[-1] == ':'))
				return false;
			for (char const * a = p; a != e; ++a)
				tv = static_cast<uint16_t>(tv * 10 + (*a - '0'));
			// The results stay in local variables up to here because each of the checks above can
			// still reject the name.
			tile = static_cast<uint16_t>(tv + 1);
			x = xv;
			y = yv;
			return true;
		}

		// Only the first RG and the first ZR field count: the have flags are set even when the
		// type does not fit, so a later field with the same tag is ignored. The parameter D is the
		// record and hides the digit table of that name.
		void ReadEndsBase::ReadInfo::scanAux(uint8_t const * const D, uint64_t const len, char const * & rg, int64_t & rank)
		{
			rg = nullptr;
			rank = -1;
			bool haveRG = false, haveZR = false;
			uint8_t const * p = BamAlignmentDecoderBase::getAux(D);
			uint8_t const * const e = D + len;
			while (p < e && *p)
			{
				if (!haveRG && p[0] == 'R' && p[1] == 'G')
				{
					haveRG = true;
					if (p[2] == 'Z')
						rg = reinterpret_cast<char const *>(p + 3);
				}
				else if (!haveZR && p[0] == 'Z' && p[1] == 'R')
				{
					haveZR = true;
					// Accepts only a byte array of exactly 8 elements, whose count is stored
					// little endian. Tag, type, element type and count take 8 bytes, so the data
					// starts at p + 8. The rank itself is big endian: six zero bytes followed by 1
					// and 2 give 258.
					if (p[2] == 'B' && p[3] == 'C' && p[4] == 8 && p[5] == 0 && p[6] == 0 && p[7] == 0)
					{
						uint64_t v = 0;
						for (unsigned int i = 0; i < 8; ++i)
							v = (v << 8) | p[8 + i];
						rank = static_cast<int64_t>(v);
					}
				}
				if (haveRG && haveZR)
					break;
				p += BamAlignmentDecoderBase::getAuxLength(p);
			}
		}

		// Reference ID and position are stored plus one, so an unmapped read's position -1 in
		// object form gets code 0. Position 99 is encoded as 100, code 200; position -5 as -4,
		// code 9. A name that fails the check leaves tile, x and y as they were, so RE should be
		// reset beforehand.
		void ReadEndsBase::fillCommon(uint8_t const * D, uint64_t const len, ReadEndsBase & RE, bool const objectForm)
		{
			RE.read1Sequence = static_cast<uint32_t>(BamAlignmentDecoderBase::getRefIDChecked(D) + 1);
			RE.read1Coordinate = signedEncode(coordinateOf(D, objectForm) + 1);
			RE.read1IndexInFile = static_cast<uint64_t>(BamAlignmentDecoderBase::getRank(D, len));
			char const * const name = BamAlignmentDecoderBase::getReadName(D);
			uint32_t const lname = BamAlignmentDecoderBase::getLReadName(D);
			// The stored name length includes the terminating zero byte, which is left out here;
			// the test keeps a length of 0 from wrapping.
			char const * const nameend = name + (lname ? lname - 1 : 0);
			if (parseReadNameValid(name, nameend))
				parseReadNameTile(name, nameend, RE);
		}

		// The widths 2 + 8 + 4 + 4 + 1 + 4 + 4 + 8 + 8 add up to the 43 of
		// getSerialisedObjectSize(). Changing a field means changing that number and deserialise()
		// as well.
		void ReadEndsBase::serialise(std::ostream & out) const
		{
			::tarvic::util::NumberSerialisation::serialiseNumber(out, libraryId, 2);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, tagId, 8);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, read1Sequence, 4);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, read1Coordinate, 4);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, static_cast<uint8_t>(orientation), 1);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, read2Sequence, 4);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, read2Coordinate, 4);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, read1IndexInFile, 8);
			::tarvic::util::NumberSerialisation::serialiseNumber(out, read2IndexInFile, 8);
		}

		void ReadEndsBase::deserialise(std::istream & in)
		{
			libraryId = static_cast<uint16_t>(::tarvic::util::NumberSerialisation::deserialiseNumber(in, 2));
			tagId = ::tarvic::util::NumberSerialisation::deserialiseNumber(in, 8);
			read1Sequence = static_cast<uint32_t>(::tarvic::util::NumberSerialisation::deserialiseNumber(in, 4));
			read1Coordinate = static_cast<uint32_t>(::tarvic::util::NumberSerialisation::deserialiseNumber(in, 4));
			orientation = static_cast<int8_t>(::tarvic::util::NumberSerialisation::deserialiseNumber(in, 1));
			read2Sequence = static_cast<uint32_t>(::tarvic::util::NumberSerialisation::deserialiseNumber(in, 4));
			read2Coordinate = static_cast<uint32_t>(::tarvic::util::NumberSerialisation::deserialiseNumber(in, 4));
			read1IndexInFile = ::tarvic::util::NumberSerialisation::deserialiseNumber(in, 8);
			read2IndexInFile = ::tarvic::util::NumberSerialisation::deserialiseNumber(in, 8);
		}

		// Coordinates are decoded from their codes but keep the plus one of fillCommon(): a read
		// on reference 0 at position 99 prints seq1=1 and coord1=100.
		std::ostream & operator<<(std::ostream & out, ReadEndsBase const & RE)
		{
			return out << "ReadEnds(lib=" << RE.libraryId << ",tag=" << RE.tagId
				<< ",seq1=" << RE.read1Sequence << ",coord1=" << RE.getRead1Coordinate()
				<< ",orient=" << RE.orientation
				<< ",seq2=" << RE.read2Sequence << ",coord2=" << RE.getRead2Coordinate()
				<< ",idx1=" << RE.read1IndexInFile << ",idx2=" << RE.read2IndexInFile
				<< ",score=" << RE.score << ",rg=" << RE.readGroup
				<< ",tile=" << RE.tile << ",x=" << RE.x << ",y=" << RE.y << ")";
		}
	}
}
