// SAM text output of encoded records: BamAlignmentDecoderBase::formatAlignment and its helpers.
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamFormatAuxiliary.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
	// Digits come out lowest first, so they are stored backwards from the end of the buffer. The
	// sign is passed separately, which lets callers hand over the magnitude of the most negative
	// value.
	template<typename N>
	void printUnsigned(std::ostream & out, N v, bool const neg)
	{
		// The largest 64-bit value has 20 digits, so the sign still fits.
		char buf[24];
		char * p = buf + sizeof(buf);
		// The body runs before the test so that zero prints as "0".
		do
		{
			*--p = static_cast<char>('0' + (v % 10));
			v /= 10;
		} while (v);
		if (neg)
			*--p = '-';
		out.write(p, (buf + sizeof(buf)) - p);
	}

	// the shortest "%g" form (6 to 9 significant digits) that reads back to the same float, so
	// that SAM to SAM loses nothing (1e-20 stays 1e-20); 9 digits always suffice for a float
	void printFloat(std::ostream & out, float const f)
	{
		char buf[64];
		int r = 0;
		for (int digits = 6; digits <= 9; ++digits)
		{
			// 0.1f already reads back from "0.1" at 6 digits, while the float nearest 1/3 needs 8:
			// "0.33333334".
			r = std::snprintf(buf, sizeof(buf), "%.*g", digits, static_cast<double>(f));
			// A NaN never equals itself, so f != f ends the search on the first pass.
			if (r > 0 && r < static_cast<int>(sizeof(buf)) && (std::strtof(buf, nullptr) == f || digits == 9 || f != f))
				break;
		}
		if (r <= 0 || r >= static_cast<int>(sizeof(buf)))
			out << f;
		else
			out.write(buf, r);
	}

	// one value of type t at p (A, c, C, s, S, i, I, f); returns the value's size
	uint64_t printValue(std::ostream & out, char const t, uint8_t const * p)
	{
		typedef tarvic::alnio::BamAlignmentDecoderBase B;
		switch (t)
		{
			case 'A':
				out.put(static_cast<char>(p[0]));
				return 1;
			case 'c':
			{
				int8_t const v = static_cast<int8_t>(p[0]);
				if (v < 0)
				{
					out.put('-');
					// Negation happens in 32 bits, as -128 has no positive counterpart in int8_t.
					B::printNumber16(out, static_cast<uint16_t>(-static_cast<int32_t>(v)));
				}
				else
					B::printNumber16(out, static_cast<uint16_t>(v));
				return 1;
			}
			case 'C':
				B::printNumber16(out, p[0]);
				return 1;
			case 's':
			{
				// The low byte comes first: FE FF becomes 0xFFFE, which is -2 as int16_t and
				// prints as '-' followed by 2.
				int16_t const v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
				if (v < 0)
				{
					out.put('-');
					B::printNumber16(out, static_cast<uint16_t>(-static_cast<int32_t>(v)));
				}
				else
					B::printNumber16(out, static_cast<uint16_t>(v));
				return 2;
			}
			case 'S':
				B::printNumber16(out, static_cast<uint16_t>(p[0] | (p[1] << 8)));
				return 2;
			case 'i':
			{
				int32_t const v = static_cast<int32_t>(B::getUInt32(p, 0));
				if (v < 0)
				{
					out.put('-');
					// Subtracting in unsigned arithmetic gives 2147483648 for the smallest
					// int32_t, where a signed negation would overflow.
					B::printNumber32(out, static_cast<uint32_t>(0) - static_cast<uint32_t>(v));
				}
				else
					B::printNumber32(out, static_cast<uint32_t>(v));
				return 4;
			}
			case 'I':
				B::printNumber32(out, B::getUInt32(p, 0));
				return 4;
			case 'f':
			{
				uint32_t const u = B::getUInt32(p, 0);
				float f;
				// Copying the bytes reinterprets the bit pattern without breaking the aliasing
				// rules.
				std::memcpy(&f, &u, sizeof(f));
				printFloat(out, f);
				return 4;
			}
			// Z, H and B have no case here, so an array whose element type is one of them ends in
			// this exception. Text already written to the stream stays there.
			default:
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Unable to handle type " << t << "(" << static_cast<int>(static_cast<uint8_t>(t)) << ")"
					<< " in BamAlignmentDecoderBase::auxValueToString()" << std::endl;
				se.finish();
				throw se;
			}
		}
	}
}

void tarvic::alnio::BamAlignmentDecoderBase::printNumber16(std::ostream & out, uint16_t const v) { printUnsigned<uint32_t>(out, v, false); }
void tarvic::alnio::BamAlignmentDecoderBase::printNumber32(std::ostream & out, uint32_t const v) { printUnsigned<uint32_t>(out, v, false); }
void tarvic::alnio::BamAlignmentDecoderBase::printNumberSigned(std::ostream & out, int64_t const v)
{
	// The magnitude is formed in unsigned arithmetic so that the smallest int64_t is printed
	// correctly too.
	if (v < 0)
		printUnsigned<uint64_t>(out, static_cast<uint64_t>(0) - static_cast<uint64_t>(v), true);
	else
		printUnsigned<uint64_t>(out, static_cast<uint64_t>(v), false);
}

// The field must start at its two tag characters, with the type at byte 2 and the value from byte
// 3. Z and H values are written up to their terminating null, so they must have one.
void tarvic::alnio::BamAlignmentDecoderBase::auxValueToString(std::ostream & out, uint8_t const * field)
{
	char const t = static_cast<char>(field[2]);
	uint8_t const * p = field + 3;
	switch (t)
	{
		case 'Z':
		case 'H':
			out << reinterpret_cast<char const *>(p);
			break;
		case 'B':
		{
			char const sub = static_cast<char>(p[0]);
			uint32_t const n = getUInt32(p, 1);
			out.put(sub);
			// Skips the subtype byte and the four-byte count. An array of type s holding 1 and -2
			// prints as "s,1,-2", and an empty one as just "s".
			p += 5;
			for (uint32_t i = 0; i < n; ++i)
			{
				out.put(',');
				p += printValue(out, sub, p);
			}
			break;
		}
		default:
			printValue(out, t, p);
			break;
	}
}

void tarvic::alnio::BamAlignmentDecoderBase::printAuxBlock(std::ostream & out, uint8_t const * D, uint64_t const len)
{
	uint8_t const * p = getAux(D);
	uint8_t const * const e = D + len;
	// The block ends at the record length or at a zero byte where a tag would start.
	while (p < e && *p)
	{
		char t = static_cast<char>(p[2]);
		// SAM text has a single integer type, so every width is labelled i. Only the local copy
		// changes: auxValueToString still reads the stored type, so a C value of 200 is read as
		// one byte and shown as i:200.
		switch (t)
		{
			case 'c': case 'C': case 's': case 'S': case 'i': case 'I':
				t = 'i';
				break;
			default:
				break;
		}
		// Each field brings its own leading tab, so a record without auxiliary fields gets no
		// trailing tab.
		char const head[6] = { '\t', static_cast<char>(p[0]), static_cast<char>(p[1]), ':', t, ':' };
		out.write(head, 6);
		auxValueToString(out, p);
		p += getAuxLength(p);
	}
}

// Columns are written in SAM order, with no newline at the end. The buffers in aux are overwritten
// for each record, so one object can serve many calls in turn but not concurrent ones.
void tarvic::alnio::BamAlignmentDecoderBase::formatAlignment(std::ostream & out, uint8_t const * D, uint64_t const len,
	BamHeader const & header, BamFormatAuxiliary & aux)
{
	// The stored name length includes the terminating null, which is left out here.
	out.write(getReadName(D), getLReadName(D) - 1);
	out.put('\t');
	// bit 0x8000 shows unless it marks the long-CIGAR form (a count of 65,536 or more)
	uint32_t const flags = getFlags(D);
	printNumber16(out, static_cast<uint16_t>((getNCigar(D) >= (1u << 16)) ? (flags & 0x7FFF) : flags));
	out.put('\t');
	out << header.getRefIDName(getRefID(D));
	out.put('\t');
	// Positions are stored from 0 and shown from 1. In unsigned arithmetic an unset position of -1
	// wraps to 0, the SAM value for none.
	printNumber32(out, static_cast<uint32_t>(getPos(D)) + 1u);
	out.put('\t');
	printNumber16(out, static_cast<uint16_t>(getMapQ(D)));
	out.put('\t');

	uint64_t const ncigar = getNCigar(D);
	if (ncigar)
	{
		uint8_t const * c = getCigar(D);
		for (uint64_t i = 0; i < ncigar; ++i, c += 4)
		{
			// The low four bits hold the operation and the rest the length: 1600 splits into
			// length 100 and operation 0, giving 100M.
			uint32_t const w = getUInt32(c, 0);
			printNumber32(out, w >> 4);
			out.put(cigarOpToChar(w & 0xF));
		}
	}
	else
		out.put('*');
	out.put('\t');

	int32_t const refid = getRefID(D);
	int32_t const nextrefid = getNextRefID(D);
	// The sign test keeps two unset references from being shown as "=".
	if (refid >= 0 && refid == nextrefid)
		out.put('=');
	else
		out << header.getRefIDName(nextrefid);
	out.put('\t');
	printNumber32(out, static_cast<uint32_t>(getNextPos(D)) + 1u);
	out.put('\t');
	printNumberSigned(out, getTlen(D));
	out.put('\t');

	uint64_t const lseq = static_cast<uint32_t>(getLseq(D));
	if (lseq)
	{
		// decodeRead must fill the buffer before begin() is used, and the explicit length means no
		// terminator is needed.
		decodeRead(D, aux.seq);
		out.write(aux.seq.begin(), lseq);
		out.put('\t');
		// A first quality byte of 0xFF marks absent qualities, shown as a single '*'.
		if (getQual(D)[0] == 0xFF)
			out.put('*');
		else
		{
			decodeQual(D, aux.qual);
			out.write(aux.qual.begin(), lseq);
		}
	}
	else
		out.write("*\t*", 3);

	printAuxBlock(out, D, len);
}

std::string tarvic::alnio::BamAlignmentDecoderBase::formatAlignment(uint8_t const * D, uint64_t const len, BamHeader const & header, BamFormatAuxiliary & aux)
{
	std::ostringstream ostr;
	formatAlignment(ostr, D, len, header, aux);
	return ostr.str();
}

std::string tarvic::alnio::BamAlignment::formatAlignment(BamHeader const & header, BamFormatAuxiliary & aux) const
{
	return BamAlignmentDecoderBase::formatAlignment(data.begin(), recordLength, header, aux);
}

std::string tarvic::alnio::BamAlignment::formatAlignment(BamHeader const & header) const
{
	// The scratch buffers live for this one call; when formatting many records, the overload
	// taking aux avoids setting them up each time.
	BamFormatAuxiliary aux;
	return formatAlignment(header, aux);
}

std::string tarvic::alnio::BamAlignmentDecoderBase::auxValueToString(uint8_t const * field)
{
	std::ostringstream out;
	auxValueToString(out, field);
	return out.str();
}

std::string tarvic::alnio::BamAlignmentDecoderBase::getAuxAsString(uint8_t const * D, uint64_t const len, char const * tag)
{
	uint8_t const * const p = getAux(D, len, tag);
	// A tag that is not found yields an empty string, which the caller cannot tell from a Z field
	// with an empty value.
	return p ? auxValueToString(p) : std::string();
}
