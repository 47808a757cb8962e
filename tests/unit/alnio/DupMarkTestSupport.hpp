// Read-end records and recording sinks for the duplicate-decision tests.
#ifndef ORVANE_TESTS_DUPMARKTESTSUPPORT_HPP
#define ORVANE_TESTS_DUPMARKTESTSUPPORT_HPP

#include <tarvic/alnio/DupMarkBase.hpp>
#include <tarvic/alnio/ReadEnds.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace orvanetest
{
	// a mapped pair on reference 1, read 1 at 1000 and read 2 at 1300, orientation FR
	inline tarvic::alnio::ReadEnds pairEnds(uint64_t rank1, uint64_t rank2, uint32_t score,
		uint16_t tile = 0, uint32_t x = 0, uint32_t y = 0, uint16_t readGroup = 0, uint16_t library = 0)
	{
		// Fields not assigned below, such as tagId, keep the defaults of ReadEnds, so two records
		// from this helper agree in them.
		tarvic::alnio::ReadEnds R;
		R.libraryId = library;
		R.read1Sequence = 1;
		// Coordinates are stored in their encoded form; a test that changes one has to encode it
		// as well.
		R.read1Coordinate = tarvic::alnio::ReadEndsBase::signedEncode(1000);
		R.orientation = tarvic::alnio::ReadEndsBase::FR;
		R.read2Sequence = 1;
		R.read2Coordinate = tarvic::alnio::ReadEndsBase::signedEncode(1300);
		R.read1IndexInFile = rank1;
		R.read2IndexInFile = rank2;
		R.score = score;
		R.readGroup = readGroup;
		R.tile = tile;
		R.x = x;
		R.y = y;
		return R;
	}

	// a fragment at reference 1 position 1000, forward; paired when the mate is mapped
	inline tarvic::alnio::ReadEnds fragEnds(uint64_t rank, uint32_t score, bool mateMapped = false)
	{
		tarvic::alnio::ReadEnds R;
		R.read1Sequence = 1;
		R.read1Coordinate = tarvic::alnio::ReadEndsBase::signedEncode(1000);
		R.orientation = tarvic::alnio::ReadEndsBase::F;
		// The only field that tells an end of a mapped pair from a single end here: nonzero means
		// the mate is mapped.
		R.read2Sequence = mateMapped ? 1 : 0;
		// Only the first rank is set, as a fragment stands for one alignment.
		R.read1IndexInFile = rank;
		R.score = score;
		return R;
	}

	// Keeps the calls as (dup, ref) in the order they arrive, so a test can compare the sequence
	// as well as the content.
	struct RecordingMarkOptical : public tarvic::alnio::DupMarkBase::MarkOptical
	{
		std::vector<std::pair<uint64_t, uint64_t> > V;
		void operator()(uint64_t const dup, uint64_t const ref) override { V.emplace_back(dup, ref); }
	};

	// Counts the nonopt calls and stores the x and y distances separately, each in call order.
	struct RecordingMarkOpticalDistance : public tarvic::alnio::DupMarkBase::MarkOpticalDistance
	{
		uint64_t nonoptcnt = 0;
		std::vector<uint64_t> X;
		std::vector<uint64_t> Y;
		void nonopt() override { ++nonoptcnt; }
		void x(uint64_t const d) override { X.push_back(d); }
		void y(uint64_t const d) override { Y.push_back(d); }
	};
}
#endif
