/*
 * Delivers the records of a BAM file that fall into a list of ranges, one range after the other.
 * The constructor loads header and index, parses the ranges against the header and calls setup,
 * which points the one decoder at the next chunk of the current range. readAlignmentInternal
 * filters the records of that chunk and calls setup again whenever the chunk is used up, until no
 * range is left.
 */
#include <tarvic/alnio/BamRangeDecoder.hpp>
#include <tarvic/alnio/BamRangeParser.hpp>
#include <tarvic/aio/InputStreamFactoryContainer.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/util/OutputFileNameTools.hpp>

namespace tarvic
{
	namespace alnio
	{
		std::string BamRangeDecoder::deriveBamIndexName(std::string const & filename)
		{
			std::string const clipped = tarvic::util::OutputFileNameTools::clipOff(filename, ".bam");
			// The order is the preference: the first name that opens is taken, so a .csi index
			// wins over a .bai index.
			std::string const candidates[] = { filename + ".csi", clipped + ".csi", filename + ".bai", clipped + ".bai" };
			for (std::string const & c : candidates)
				if (tarvic::aio::InputStreamFactoryContainer::tryOpen(c))
					return c;
			tarvic::exception::TarvicException se;
			se.getStream() << "Unable to find index for file " << filename << std::endl;
			se.finish();
			throw se;
		}

		std::unique_ptr<BamHeader> BamRangeDecoder::loadHeader(std::string const & filename)
		{
			tarvic::aio::InputStreamInstance ISI(filename);
			tarvic::lz::BgzfInflateStream bgzf(ISI);
			return std::unique_ptr<BamHeader>(new BamHeader(bgzf));
		}

		BamIndex::unique_ptr_type BamRangeDecoder::loadIndex(std::string const & indexname)
		{
			return BamIndex::readIndexFile(indexname);
		}

		BamRangeDecoder::BamRangeDecoder(std::string const & filename, std::string const & rranges, bool const rputrank)
		: BamAlignmentDecoder(rputrank),
		  Pheader(loadHeader(filename)), header(*Pheader),
		  Pindex(loadIndex(deriveBamIndexName(filename))), index(*Pindex),
		  ranges(BamRangeParser::parse(rranges, header)), rangeidx(0), range(nullptr),
		  wrapper(filename, header), chunks(), chunkidx(0),
		  decoder(&wrapper.getDecoder()), algn(&decoder->getAlignment()), active(false)
		{
			// Positions the decoder on the first chunk; if no range has any chunk, active is false
			// and the first read already reports the end.
			active = setup();
		}

		bool BamRangeDecoder::setup()
		{
			// A loop, because a range may have no chunks at all and is then passed over. chunkidx
			// and rangeidx each point to the next item, not to the current one.
			while (chunkidx >= chunks.size())
			{
				if (rangeidx >= ranges.size())
					return false;
				range = ranges[rangeidx++].get();
				chunks = range->getChunks(index);
				chunkidx = 0;
			}
			BamIndex::chunk_type const & c = chunks[chunkidx++];
			wrapper.resetStream(tarvic::lz::BgzfVirtualOffset(c.first), tarvic::lz::BgzfVirtualOffset(c.second));
			return true;
		}

		bool BamRangeDecoder::readAlignmentInternal(bool const delayPutRank)
		{
			bool found = false;
			while (active && !found)
			{
				if (decoder->readAlignment())
				{
					// Chunks may also hold records outside the range, so only the answer 1 is
					// accepted; records before (0) or after (3) are dropped and reading goes on.
					if ((*range)(*algn) == 1)
						found = true;
				}
				else
					active = setup();
			}
			if (!found)
				return false;
			// Reached only for a record that is handed out, so dropped records never get to
			// putRank here.
			if (!delayPutRank)
				putRank();
			return true;
		}
	}
}
