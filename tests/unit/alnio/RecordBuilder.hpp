// Builds encoded records for the tests from a few readable fields.
#ifndef ORVANE_TESTS_ALNIO_RECORDBUILDER_HPP
#define ORVANE_TESTS_ALNIO_RECORDBUILDER_HPP

#include <tarvic/alnio/BamAlignment.hpp>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace orvanetest
{
	// Turns a few readable fields into an encoded BAM record and converts records to and from
	// plain byte vectors. A RecordSpec holds the fields, parseCigar turns its CIGAR text into the
	// pairs the encoder takes, and buildRecord passes both on and takes over the encoded bytes.
	// The first recordLength bytes of a record's data are the record, so the array and the length
	// must be set together.
	typedef std::vector<std::pair<int, int> > cigar_vector;

	// "3S10M" -> (code, length) pairs
	inline cigar_vector parseCigar(std::string const & s)
	{
		cigar_vector V;
		std::string const ops = "MIDNSHP=X";
		int len = 0;
		for (char c : s)
		{
			if (std::isdigit(static_cast<unsigned char>(c)))
				len = len * 10 + (c - '0');
			else
			{
				// The index of the letter in ops is its BAM code, so 3S10M gives (4, 3) and (0,
				// 10).
				V.push_back(std::make_pair(static_cast<int>(ops.find(c)), len));
				len = 0;
			}
		}
		return V;
	}

	struct RecordSpec
	{
		std::string name = "r1";
		int32_t refid = 0;
		// Zero-based: SAM text shows this position as 100.
		int32_t pos = 99;
		uint32_t mapq = 30;
		uint32_t flags = 0;
		std::string cigar = "5M";
		int32_t nextrefid = -1;
		int32_t nextpos = -1;
		int32_t tlen = 0;
		std::string seq = "ACGTN";
		std::string qual = "IIIII"; // empty: no qualities (0xFF)
	};

	inline tarvic::alnio::BamAlignment buildRecord(RecordSpec const & s)
	{
		tarvic::alnio::BamSeqEncodeTable const table;
		tarvic::fastx::EntityBuffer<uint8_t> buffer;
		cigar_vector const cigar = parseCigar(s.cigar);
		std::string qual = s.qual;
		uint8_t offset = 33;
		if (qual.empty())
		{
			qual = std::string(s.seq.size(), static_cast<char>(0xFF));
			// The fill bytes are final values, not printable characters, so the offset of 33 must
			// not apply to them.
			offset = 0;
		}
		tarvic::alnio::BamAlignmentEncoderBase::encodeAlignment(buffer, table, s.name.c_str(),
			static_cast<uint32_t>(s.name.size()), s.refid, s.pos, s.mapq, s.flags, cigar, s.nextrefid, s.nextpos,
			static_cast<uint32_t>(s.tlen), s.seq.c_str(), static_cast<uint32_t>(s.seq.size()), qual.c_str(), offset);
		tarvic::alnio::BamAlignment A;
		A.recordLength = buffer.swapBuffer(A.data);
		return A;
	}

	inline tarvic::alnio::BamAlignment buildRecord() { return buildRecord(RecordSpec()); }

	// raw bytes of a record
	inline std::vector<uint8_t> bytes(tarvic::alnio::BamAlignment const & A)
	{
		return std::vector<uint8_t>(A.data.begin(), A.data.begin() + A.recordLength);
	}

	inline tarvic::alnio::BamAlignment fromBytes(std::vector<uint8_t> const & V)
	{
		tarvic::alnio::BamAlignment A;
		A.data = tarvic::alnio::BamAlignment::D_array_type(V.size(), false);
		std::copy(V.begin(), V.end(), A.data.begin());
		A.recordLength = V.size();
		return A;
	}
}
#endif
