/*
 * DupGroupReader: reads the records of a SortedFragDecoder on a thread of its own and hands
 * out the groups of consecutive records that share their duplicate key, so that the merge
 * runs beside the duplicate decisions of the caller.
 *
 * DupGroupReader(decoder, same, minGroup): takes the decoder over; a group is a maximal run of
 * records for which same(first record of the group, record) holds (DupMarkBase::isDupPair or
 * isDupFrag); groups of fewer than minGroup records are passed over (the decisions do nothing
 * for them). The groups are handed over in blocks of about blockRecords records, at most
 * aheadBlocks blocks waiting, so memory stays bounded. With onThread false, or when no thread
 * can be started, the caller reads the decoder itself in getNextGroup.
 *
 * getNextGroup(group): replaces group by the next group in merge order and returns true, or
 * returns false after the last one. An error of the decoder (a damaged or cut run file) is
 * thrown by getNextGroup once the groups complete before it are handed out (the group the
 * error cut is dropped), and again by every later call. Called from one thread. The destructor
 * stops the reader (also in the middle), never throws, and drops the decoder.
 */
#ifndef TARVIC_ALNIO_DUPGROUPREADER_HPP
#define TARVIC_ALNIO_DUPGROUPREADER_HPP

#include <tarvic/alnio/ReadEnds.hpp>
#include <tarvic/alnio/SortedFragDecoder.hpp>
#include <tarvic/parallel/BatchHandOff.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct DupGroupReader
		{
			typedef bool (*same_function_type)(ReadEndsBase const &, ReadEndsBase const &);

			static uint64_t constexpr blockRecords = 4096;
			static unsigned int constexpr aheadBlocks = 4;

			DupGroupReader(SortedFragDecoder::unique_ptr_type rdecoder, same_function_type const rsame, uint64_t const rminGroup, bool const onThread = true);
			~DupGroupReader();
			DupGroupReader(DupGroupReader const &) = delete;
			DupGroupReader & operator=(DupGroupReader const &) = delete;

			bool getNextGroup(std::vector<ReadEnds> & group);

			private:
			// groups one after the other: records, and the end of every group in them; with no
			// thread, the block that ends the input says so (last) and carries the error
			struct Block
			{
				std::vector<ReadEnds> records;
				std::vector<uint64_t> ends;
				bool last = false;
				std::exception_ptr error;
				explicit Block(uint64_t const reserve) { records.reserve(reserve); }
			};

			SortedFragDecoder::unique_ptr_type decoder;
			same_function_type const same;
			uint64_t const minGroup;

			// reader side: the group being collected
			std::vector<ReadEnds> pending;

			// with a thread: the blocks it fills, handed over in order, its error after them
			std::unique_ptr<tarvic::parallel::BatchHandOff<Block> > handoff;
			std::thread thread;

			// caller side: the block being handed out (owned here without a thread) and the next
			// group in it
			Block * cur = nullptr;
			std::unique_ptr<Block> own;
			uint64_t group = 0;
			std::exception_ptr error;
			bool ended = false;

			// fills B with the next groups (on the reader thread, or on the caller's)
			void fill(Block & B);
			void work();
			// the next block with groups, nullptr at the end; throws the reader's error
			Block * nextBlock();
		};
	}
}
#endif
