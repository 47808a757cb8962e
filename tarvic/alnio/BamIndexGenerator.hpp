/*
 * BamIndexGenerator: builds the BAI (or CSI) index of a BAM file while it is written, from the
 * BGZF blocks as they leave the writer (see BgzfDeflateOutputCallbackBamIndex).
 *
 * BamIndexGenerator(prefix, verbose, validate, debug): registers and creates the temporary files
 * prefix.bin, prefix.lin and prefix.meta. addBlock(data, compressed size, uncompressed size) is
 * called for every block in file order (header blocks and end-of-file block included); it
 * throws for records out of coordinate order ("BamIndexGenerator: File is not sorted by
 * coordinate, ..."), for invalid records (with validate) and for a broken header.
 * flush(out, forceCSI) writes the index: CSI when forceCSI or when the longest reference needs
 * a larger min_shift than 14 (references above 2^29 bases), BAI otherwise. Memory stays small:
 * chunk and window records go to sorted temporary fragments that flush merges.
 */
#ifndef TARVIC_ALNIO_BAMINDEXGENERATOR_HPP
#define TARVIC_ALNIO_BAMINDEXGENERATOR_HPP

#include <tarvic/aio/Buffer.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/aio/SynchronousGenericOutput.hpp>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamHeaderParserState.hpp>
#include <tarvic/alnio/BamIndexBinChunk.hpp>
#include <tarvic/alnio/BamIndexLinearChunk.hpp>
#include <tarvic/alnio/BamIndexMetaInfo.hpp>

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamIndexGenerator
		{
			typedef std::pair<uint64_t, uint64_t> fragment_type;

			private:
			BamHeader header;
			bool headercomplete;
			uint64_t cumulativeCompressed;
			uint64_t blockCompressed;
			uint64_t blockUncompressed;
			BamHeaderParserState parserstate;

			unsigned int phase;
			uint32_t lenbytes;
			uint32_t missing;
			uint64_t alcnt;

			uint64_t alcmpstart;
			uint64_t alstart;
			uint64_t binalcmpstart;
			uint64_t binalstart;

			BamAlignment algn;
			uint64_t algnpos;

			int64_t prevrefid;
			int64_t prevpos;
			int64_t prevbin;
			int64_t prevcheckrefid;
			int64_t prevcheckpos;
			int64_t prevlinchunkid;

			uint64_t refalcntmapped;
			uint64_t refalcntunmapped;
			uint64_t refstart;

			std::string binchunkfn;
			std::string linchunkfn;
			std::string metafn;
			std::unique_ptr<tarvic::aio::OutputStreamInstance> binchunkCOS;
			std::unique_ptr<tarvic::aio::OutputStreamInstance> linchunkCOS;
			std::unique_ptr<tarvic::aio::OutputStreamInstance> metaOut;
			std::unique_ptr<tarvic::aio::SynchronousGenericOutput<BamIndexMetaInfo> > metaSGO;
			uint64_t metaOutCnt;

			tarvic::aio::Buffer<BamIndexBinChunk> BCB;
			std::vector<fragment_type> binchunkfrags;
			tarvic::aio::Buffer<BamIndexLinearChunk> LCB;
			std::vector<fragment_type> linchunkfrags;

			unsigned int verbose;
			bool validate;
			bool debug;
			bool alstartknown;

			uint32_t min_shift;
			uint32_t depth;
			std::vector<int64_t> bins;
			std::map<uint32_t, uint64_t> binOffsets;

			void putBin(BamIndexBinChunk const & c);
			void putLinear(BamIndexLinearChunk const & c);
			void writeMeta(uint64_t const end);
			void processRecord();
			// walks the records in bytes [i, n) of the current block
			void consume(uint8_t const * data, uint64_t i, uint64_t const n);

			public:
			BamIndexGenerator(std::string const & prefix, unsigned int const rverbose = 0, bool const rvalidate = true, bool const rdebug = false);

			void addBlock(uint8_t const * data, uint64_t const compsize, uint64_t const uncompsize);
			void flush(std::ostream & out, bool const forceCSI = false);
			bool binClash(uint64_t const maxlen) const;

			uint32_t getMinShift() const { return min_shift; }
			uint32_t getDepth() const { return depth; }

			static bool checkConsisteny(std::string const & binfn, std::string const & linfn, uint64_t const numrefseq);
			static int64_t peekBin(std::istream & in);
			static int64_t peekLinearChunk(std::istream & in);
			static bool peekLinearChunk(std::istream & in, uint64_t const refid, int64_t const chunkid);
			static std::pair<int64_t, uint64_t> countDistinctBins(std::istream & in);
			static std::pair<int64_t, uint64_t> countBinChunks(std::istream & in);
			static std::pair<int64_t, uint64_t> countLinearChunks(std::istream & in);
			static std::pair<int64_t, int64_t> getLinearMaxChunk(std::istream & in);
		};
	}
}
#endif
