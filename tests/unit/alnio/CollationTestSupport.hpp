// Readers and record makers for the collation tests: a reader over records in memory (and one
// that fails part-way), records
// with a readable identity, and a recording input callback.
#ifndef ORVANE_TESTS_ALNIO_COLLATIONTESTSUPPORT_HPP
#define ORVANE_TESTS_ALNIO_COLLATIONTESTSUPPORT_HPP

#include "RecordBuilder.hpp"
#include "../ScratchDirectory.hpp"

#include <tarvic/alnio/BamAlignmentDecoder.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/CollatingBamDecoderAlignmentInputCallback.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanetest
{
	// hands out copies of the records of a vector, in order
	struct VectorDecoder : public tarvic::alnio::BamAlignmentDecoder
	{
		std::vector<tarvic::alnio::BamAlignment> const & records;
		uint64_t next;
		tarvic::alnio::BamHeader header;

		explicit VectorDecoder(std::vector<tarvic::alnio::BamAlignment> const & rrecords, bool const putrank = false)
		: BamAlignmentDecoder(putrank), records(rrecords), next(0), header("@HD\tVN:1.6\n@SQ\tSN:chr1\tLN:100000000\n") {}

		bool readAlignmentInternal(bool const delayPutRank = false) override
		{
			if (next == records.size())
				return false;
			alignment.copyFrom(records[next++]);
			if (!delayPutRank)
				putRank();
			return true;
		}

		tarvic::alnio::BamHeader const & getHeader() const override { return header; }
	};

	// a decoder that fails after a number of records, like a damaged file
	struct FailingDecoder : public VectorDecoder
	{
		uint64_t left;
		FailingDecoder(std::vector<tarvic::alnio::BamAlignment> const & r, uint64_t const rleft) : VectorDecoder(r), left(rleft) {}
		bool readAlignmentInternal(bool const delayPutRank = false) override
		{
			if (!left--)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "damaged record" << std::endl;
				se.finish();
				throw se;
			}
			return VectorDecoder::readAlignmentInternal(delayPutRank);
		}
	};

	// like VectorDecoder, but it checks every record as a BAM stream decoder does, or leaves the
	// check to its caller after setFrameOnly(); records with a name length of 0 fail the check
	struct FramingVectorDecoder : public VectorDecoder
	{
		explicit FramingVectorDecoder(std::vector<tarvic::alnio::BamAlignment> const & r) : VectorDecoder(r) {}
		bool setFrameOnly() override
		{
			frameOnly = true;
			return true;
		}
		bool readAlignmentInternal(bool const delayPutRank = false) override
		{
			if (!VectorDecoder::readAlignmentInternal(delayPutRank))
				return false;
			if (!frameOnly)
				finishRecord(alignment, &header, validate);
			return true;
		}
		bool isFrameOnly() const { return frameOnly; }
	};

	inline tarvic::alnio::BamAlignment makeRead(std::string const & name, uint32_t const flags, int32_t const pos, std::string const & seq = "ACGTN")
	{
		RecordSpec S;
		S.name = name;
		S.flags = flags;
		S.pos = pos;
		S.seq = seq;
		S.qual = std::string(seq.size(), 'I');
		S.cigar = std::to_string(seq.size()) + "M";
		return buildRecord(S);
	}

	// readable identity: name, position and flags
	inline std::string recordId(tarvic::alnio::BamAlignment const & A)
	{
		return std::string(A.getName()) + "/" + std::to_string(A.getPos()) + "/" + std::to_string(A.getFlags());
	}

	struct RecordingCallback : public tarvic::alnio::CollatingBamDecoderAlignmentInputCallback
	{
		std::vector<std::string> seen;
		void operator()(tarvic::alnio::BamAlignment const & A) override { seen.push_back(recordId(A)); }
	};

	struct ScratchDir : public ScratchDirectory
	{
		ScratchDir() : ScratchDirectory("orvane_collate") {}
	};
}
#endif
