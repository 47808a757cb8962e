/*
 * BamNumericalIndexGenerator: builds a ".numindex" file (see BamNumericalIndexBase) from the
 * inflated blocks of a BAM file.
 *
 * BamNumericalIndexGenerator(indexname, step, verbose, validate, debug) creates the file and
 * writes count 0 and step (step >= 1). addBlock(data, csize, usize) takes the blocks in stream
 * order (the end-of-file block not included); records may span blocks. With validate each
 * record passes the structural record check (its error is thrown). Record lengths outside
 * 32 .. 2^31-1 are errors before anything is allocated. flush() checks that the stream did not
 * end inside the header or a record, writes the count at the start and closes the file; later
 * calls do nothing. The destructor never throws and writes the count only when no exception
 * is unwinding.
 *
 * indexStream(inflater, indexname, step, verbose): builds the index from an inflater with
 * readAndInfo() (BgzfInflate or BgzfInflateParallel); returns the sum of the compressed sizes of
 * the blocks before the end-of-file block.
 * indexFile(bam, indexname, step, threads, verbose): builds the index into a registered
 * temporary file (threads > 1: the parallel inflater), renames it to indexname, and warns
 * "[W] warning csize=..." when the blocks plus the 28-byte end-of-file block do not add up to
 * the file size. indexFileCheck(...): indexFile() when the index is missing or older than the
 * BAM file.
 */
#ifndef TARVIC_ALNIO_BAMNUMERICALINDEXGENERATOR_HPP
#define TARVIC_ALNIO_BAMNUMERICALINDEXGENERATOR_HPP
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamHeaderParserState.hpp>
#include <tarvic/alnio/BamNumericalIndexBase.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/lz/BgzfConstants.hpp>
#include <tarvic/lz/BgzfInflateInfo.hpp>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamNumericalIndexGenerator : public BamNumericalIndexBase
		{
			BamNumericalIndexGenerator(std::string const & indexname, uint64_t const step, bool const verbose, bool const validate, bool const debug);
			BamNumericalIndexGenerator(BamNumericalIndexGenerator const &) = delete;
			BamNumericalIndexGenerator & operator=(BamNumericalIndexGenerator const &) = delete;
			~BamNumericalIndexGenerator();

			void addBlock(uint8_t const * data, uint64_t const csize, uint64_t const usize);
			void flush();
			uint64_t getCount() const { return counter; }

			template<typename inflater_type>
			static uint64_t indexStream(inflater_type & inflater, std::string const & indexname, uint64_t const step, bool const verbose)
			{
				BamNumericalIndexGenerator generator(indexname, step, false, true, false);
				std::vector<char> B(tarvic::lz::BgzfConstants::getBgzfMaxBlockSize());
				uint64_t sum = 0;
				uint64_t block = 0;
				while (true)
				{
					tarvic::lz::BgzfInflateInfo const info = inflater.readAndInfo(B.data(), B.size());
					if (info.streameof)
						break;
					sum += info.blocksize;
					generator.addBlock(reinterpret_cast<uint8_t const *>(B.data()), info.blocksize, info.uncompressed);
					if (verbose && (block & ((1ull << 14) - 1)) == 0)
						std::cerr << "(" << block << ")";
					block += 1;
				}
				if (verbose)
					std::cerr << std::endl;
				generator.flush();
				return sum;
			}

			static void indexFile(std::string const & bamname, std::string const & indexname, uint64_t const step, uint64_t const threads, bool const verbose);
			static void indexFileCheck(std::string const & bamname, std::string const & indexname, uint64_t const step, uint64_t const threads, bool const verbose);

			private:
			std::unique_ptr<tarvic::aio::OutputStreamInstance> out;
			uint64_t const step;
			BamHeader header;
			bool headercomplete;
			uint64_t total;
			uint64_t blockcsize;
			BamHeaderParserState parserstate;
			int state;
			uint64_t lengthread;
			uint64_t length;
			uint64_t counter;
			std::pair<uint64_t, uint64_t> start;
			BamAlignment algn;
			uint64_t algnpos;
			bool const verbose;
			bool const validate;
			bool const debug;
			bool startknown;
			bool flushed;

			void putNumber(uint64_t const v);
			void completeRecord(uint64_t const blockstart, uint64_t const off, uint64_t const usize);
		};
	}
}
#endif
