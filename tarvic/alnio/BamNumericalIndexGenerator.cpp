/*
 * Turns the inflated blocks of a BAM file into a list of record positions, one for every step-th
 * record. indexFile feeds the blocks through indexStream to addBlock, which first parses the
 * header and then alternates between two states: 0 gathers the 4-byte record length, 1 gathers
 * that many bytes. completeRecord closes a record, writes its entry when one is due and notes
 * where the next one starts. All progress is kept in members, because header, length and record
 * may each be split between blocks. flush comes last and replaces the count of 0 at the start of
 * the file.
 */
#include <tarvic/alnio/BamNumericalIndexGenerator.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfInflate.hpp>
#include <tarvic/lz/BgzfInflateParallel.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>
#include <algorithm>
#include <exception>

namespace tarvic
{
	namespace alnio
	{
		namespace
		{
			[[noreturn]] void failGenerator(std::string const & text)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamNumericalIndexGenerator: " << text << std::endl;
				se.finish(false);
				throw se;
			}
		}

		BamNumericalIndexGenerator::BamNumericalIndexGenerator(
			std::string const & indexname, uint64_t const rstep, bool const rverbose, bool const rvalidate, bool const rdebug)
		: out(), step(rstep), header(), headercomplete(false), total(0), blockcsize(0), parserstate(), state(0), lengthread(0),
		  length(0), counter(0), start(0, 0), algn(), algnpos(0), verbose(rverbose), validate(rvalidate), debug(rdebug),
		  startknown(false), flushed(false)
		{
			// Checked before the file is created; completeRecord takes a remainder by step, so 0
			// must not get through.
			if (!step)
				failGenerator("step must be at least 1");
			out.reset(new tarvic::aio::OutputStreamInstance(indexname));
			putNumber(0);
			putNumber(step);
		}

		BamNumericalIndexGenerator::~BamNumericalIndexGenerator()
		{
			// During unwinding the count stays 0, which no longer fits the file size once entries
			// have been written, so the index decoder rejects the partial file.
			if (flushed || std::uncaught_exceptions())
				return;
			try
			{
				flush();
			}
			catch (std::exception const & ex)
			{
				std::cerr << ex.what() << std::endl;
			}
		}

		void BamNumericalIndexGenerator::putNumber(uint64_t const v)
		{
			tarvic::util::NumberSerialisation::serialiseNumber(*out, v);
		}

		void BamNumericalIndexGenerator::completeRecord(uint64_t const blockstart, uint64_t const off, uint64_t const usize)
		{
			if (validate)
			{
				// The buffer only grows and may be longer than this record, so the real length has
				// to be set before the check.
				algn.recordLength = length;
				algn.checkAlignment();
			}
			state = 0;
			lengthread = 0;
			// counter is still the number of the record just finished, so this comes before the
			// increment; step 1024 gives entries for records 0, 1024, 2048 and so on.
			if (counter % step == 0)
			{
				putNumber(start.first);
				putNumber(start.second);
			}
			counter += 1;
			// total already includes the current block. For a block at 1000 with csize 300 and
			// usize 500, a record ending at 420 makes the next start (1000, 420), while one ending
			// at 500 makes it (1300, 0).
			start = (off == usize) ? std::make_pair(total, uint64_t(0)) : std::make_pair(blockstart, off);
			if (verbose && (counter & ((1ull << 20) - 1)) == 0)
				std::cerr << "[V] " << (counter >> 20) << std::endl;
		}

		void BamNumericalIndexGenerator::addBlock(uint8_t const * data, uint64_t const csize, uint64_t const usize)
		{
			if (debug)
				std::cerr << "addBlock(" << csize << "," << usize << ")" << std::endl;
			blockcsize = csize;
			total += csize;
			uint64_t const blockstart = total - csize;
			uint64_t off = 0;

			if (!headercomplete && usize)
			{
				tarvic::util::GetCObject<uint8_t const *> G(data);
				std::pair<bool, uint64_t> const P = parserstate.parseHeader(G, usize);
				off = P.second;
				if (P.first)
				{
					header.init(parserstate);
					headercomplete = true;
					// If the header fills its block exactly, the first record starts in a later
					// block, and startknown stays false until a block with data arrives.
					if (off < usize)
					{
						start = std::make_pair(blockstart, off);
						startknown = true;
					}
				}
			}
			if (!headercomplete || off == usize)
				return;
			if (!startknown)
			{
				start = std::make_pair(blockstart, off);
				startknown = true;
			}

			while (off < usize)
			{
				if (state == 0)
				{
					// The fast path needs all four bytes in this block; otherwise they are taken
					// singly and lengthread carries the progress over to the next block. Bytes
					// 0x2c and 0x01 at the end of one block and two zero bytes in the next give
					// 0x2c + 0x100 = 300.
					if (lengthread == 0 && usize - off >= 4)
					{
						length = static_cast<uint64_t>(data[off]) | (static_cast<uint64_t>(data[off + 1]) << 8)
							| (static_cast<uint64_t>(data[off + 2]) << 16) | (static_cast<uint64_t>(data[off + 3]) << 24);
						off += 4;
						lengthread = 4;
					}
					else
					{
						if (lengthread == 0)
							length = 0;
						length |= static_cast<uint64_t>(data[off++]) << (8 * lengthread);
						lengthread += 1;
					}
					if (lengthread == 4)
					{
						// A BAM record has 32 bytes of fixed fields, so a shorter length cannot be
						// valid. The lower limit also means that state 1 always has bytes left to
						// take and the loop advances.
						if (length < 32 || length > 0x7fffffffull)
							failGenerator("invalid record length " + std::to_string(length) + " for record " + std::to_string(counter));
						if (algn.data.size() < length)
							algn.data = BamAlignment::D_array_type(length, false);
						algnpos = 0;
						state = 1;
					}
				}
				else
				{
					// Takes what is left of the block or of the record, whichever is less; a
					// record cut off here continues at algnpos with the next block.
					uint64_t const n = std::min(usize - off, length - algnpos);
					std::copy(data + off, data + off + n, algn.data.begin() + algnpos);
					off += n;
					algnpos += n;
					if (algnpos == length)
						completeRecord(blockstart, off, usize);
				}
			}
		}

		void BamNumericalIndexGenerator::flush()
		{
			if (flushed)
				return;
			if (!headercomplete)
				failGenerator("the BAM stream ends inside its header");
			// Both are reset only when a record completes; lengthread also catches a stream that
			// ends within the four length bytes.
			if (state != 0 || lengthread != 0)
				failGenerator("the BAM stream ends inside record " + std::to_string(counter));
			out->flush();
			// The count goes in after all entries, over the first 8 bytes, so a nonzero count is
			// written only once the stream has been parsed to its end.
			out->seekp(0);
			putNumber(counter);
			out->flush();
			if (!*out)
				failGenerator("failed to write the index file");
			out.reset();
			flushed = true;
		}

		void BamNumericalIndexGenerator::indexFile(
			std::string const & bamname, std::string const & indexname, uint64_t const step, uint64_t const threads, bool const verbose)
		{
			tarvic::aio::InputStreamInstance in(bamname);
			// Building under a temporary name and renaming afterwards keeps a half-written index
			// from appearing as indexname. The name is registered before the file is created.
			std::string const tmpname = indexname + tarvic::util::ArgInfo::getDefaultTmpFileName(std::string()) + ".tmp";
			tarvic::util::TempFileRemovalContainer::addTempFile(tmpname);
			uint64_t sum;
			if (threads > 1)
			{
				tarvic::lz::BgzfInflateParallel inflater(in, threads);
				sum = indexStream(inflater, tmpname, step, verbose);
			}
			else
			{
				tarvic::lz::BgzfInflate<std::istream> inflater(in);
				sum = indexStream(inflater, tmpname, step, verbose);
			}
			tarvic::aio::OutputStreamFactoryContainer::rename(tmpname, indexname);
			// A mismatch only warns, and the index is already in place by then; a sum of 9972 fits
			// a file of 10000 bytes.
			uint64_t const filesize = tarvic::util::GetFileSize::getFileSize(bamname);
			// the sum leaves out the 28-byte end-of-file block
			if (sum + 28 != filesize)
				std::cerr << "[W] warning csize=" << sum << " != filesize=" << filesize << std::endl;
		}

		void BamNumericalIndexGenerator::indexFileCheck(
			std::string const & bamname, std::string const & indexname, uint64_t const step, uint64_t const threads, bool const verbose)
		{
			// The ages are compared only if the index exists.
			if (!tarvic::util::GetFileSize::fileExists(indexname) || tarvic::util::GetFileSize::isOlder(indexname, bamname))
				indexFile(bamname, indexname, step, threads, verbose);
		}
	}
}
