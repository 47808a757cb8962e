/*
 * Cuts a run of records out of a BAM file by record number and writes it as a BAM file of its own.
 * The constructor brings the index up to date, opens it and clones the header. extract then writes
 * the header, asks the index for decoders on the first and the last wanted record, and turns their
 * positions into a byte range of the input. Pieces go to the output strictly in file order, each
 * finished before the next begins, because compressed blocks and raw copied bytes share one
 * stream.
 */
#include <tarvic/alnio/BamNumExtractor.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamNumericalIndexGenerator.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>
#include <tarvic/lz/BgzfDeflateBase.hpp>
#include <tarvic/lz/BgzfInflateBase.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <algorithm>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			[[noreturn]] void failExtract(std::string const & text)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamNumExtractor: " << text << std::endl;
				se.finish(false);
				throw se;
			}

			// Reads and inflates the block at the stream's position into B; its uncompressed size
			// and its whole compressed size.
			std::pair<uint64_t, uint64_t> inflateBlock(std::istream & in, tarvic::lz::BgzfInflateBase & base, std::vector<char> & B)
			{
				// The stream must stand right behind this block afterwards: extract goes on from
				// there with the raw copy and the second call, without seeking.
				tarvic::lz::BgzfInflateBase::BaseBlockInfo const info = base.readBlock(in);
				uint64_t const n = base.decompressBlock(B.data(), info);
				return std::make_pair(n, info.compressedsize);
			}

			void deflateRange(std::ostream & out, int const level, char const * from, char const * to)
			{
				tarvic::lz::BgzfDeflate<std::ostream> writer(out, level);
				// The cast cannot lose anything because a range never exceeds one inflated block.
				writer.write(from, static_cast<unsigned int>(to - from));
				while (writer.flush())
				{
				}
			}
		}

		std::unique_ptr<BamNumericalIndexDecoder> BamNumExtractor::openIndex(std::string const & bamname)
		{
			std::string const indexname = BamNumericalIndexBase::getIndexName(bamname);
			BamNumericalIndexGenerator::indexFileCheck(bamname, indexname, 1024, 1, true);
			return std::unique_ptr<BamNumericalIndexDecoder>(new BamNumericalIndexDecoder(indexname));
		}

		// bamname is declared before index, so the stored name is ready when openIndex uses it.
		BamNumExtractor::BamNumExtractor(std::string const & rbamname) : bamname(rbamname), index(openIndex(bamname)), header()
		{
			BamDecoder decoder(bamname);
			header = decoder.getHeader().uclone();
		}

		void BamNumExtractor::extract(std::string const & outname, int const level, uint64_t const from, uint64_t const to)
		{
			tarvic::aio::OutputStreamInstance out(outname);
			extract(out, level, from, to);
		}

		void BamNumExtractor::extract(std::ostream & out, int const level, uint64_t const from, uint64_t rto)
		{
			// With 10 records, from 8 and rto 20, to becomes 10 and records 8 and 9 are written;
			// with from 12 the test below fails and no records follow the header.
			uint64_t const to = std::min(rto, index->getAlignmentCount());
			{
				// The inner scope ends the writer before anything else touches out, so the records
				// start in a block of their own.
				tarvic::lz::BgzfDeflate<std::ostream> writer(out, level);
				header->serialise(writer);
				while (writer.flush())
				{
				}
			}

			if (from < to)
			{
				auto const first = index->getRawDecoderAt(bamname, from)->getPos();
				if (!first.first.first)
					BamNumericalIndexDecoder::throwDisagree(bamname, from);
				// The range is half-open, so its last record is to - 1, and the end of that record
				// is the exclusive end of the bytes to write.
				auto const last = index->getRawDecoderAt(bamname, to - 1)->getPos();
				if (!last.first.first)
					BamNumericalIndexDecoder::throwDisagree(bamname, to - 1);
				BamRawDecoder::position_type const S = first.second.start;
				BamRawDecoder::position_type const E = last.second.end;
				if (E.first < S.first || (E.first == S.first && E.second < S.second))
					failExtract("range end lies before its start");

				tarvic::aio::InputStreamInstance in(bamname);
				in.seekg(static_cast<std::streamoff>(S.first), std::ios::beg);
				tarvic::lz::BgzfInflateBase base;
				std::vector<char> B(tarvic::lz::BgzfConstants::getBgzfMaxBlockSize());
				std::pair<uint64_t, uint64_t> const head = inflateBlock(in, base, B);
				// Both ends in one block: with S = (5000, 100) and E = (5000, 400) the inflated
				// bytes 100 to 399 are deflated again and nothing is copied raw.
				if (S.first == E.first)
				{
					if (E.second > head.first)
						failExtract("range end lies beyond its block");
					deflateRange(out, level, B.data() + S.second, B.data() + E.second);
				}
				else
				{
					// The second test keeps the unsigned subtraction below from wrapping: the last
					// block may start no earlier than the end of the first.
					if (S.second > head.first || E.first < S.first + head.second)
						failExtract("range start does not fit its block");
					deflateRange(out, level, B.data() + S.second, B.data() + head.first);
					// With S.first 1000, a first block of 300 compressed bytes and E.first 5000,
					// this copies 3700 bytes, which leaves the input at offset 5000, where the
					// last block starts.
					tarvic::util::GetFileSize::copy(in, out, E.first - S.first - head.second);
					std::pair<uint64_t, uint64_t> const tail = inflateBlock(in, base, B);
					if (E.second > tail.first)
						failExtract("range end lies beyond its block");
					deflateRange(out, level, B.data(), B.data() + E.second);
				}
			}

			std::string const eof = tarvic::lz::BgzfDeflateBase::getEOFBlock();
			out.write(eof.data(), static_cast<std::streamsize>(eof.size()));
			out.flush();
			// A stream keeps its error state until it is cleared, so one test at the end also
			// covers the earlier writes.
			if (!out)
				failExtract("failed to write the output");
		}
	}
}
