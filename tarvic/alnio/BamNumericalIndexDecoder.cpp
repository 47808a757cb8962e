/*
 * Finds records by number through an index that stays on disk. The constructor reads the two
 * leading numbers and checks them against the file size, so that an entry's place can later be
 * computed from its number alone. operator[] reads one entry through the shared stream, and
 * getRawDecoderAt starts a new decoder at the closest entry at or before the wanted record and
 * reads forward from there.
 */
#include <tarvic/alnio/BamNumericalIndexDecoder.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/parallel/ScopeStdSpinLock.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <tarvic/util/NumberSerialisation.hpp>

namespace tarvic
{
	namespace alnio
	{
		BamNumericalIndexDecoder::BamNumericalIndexDecoder(std::string const & indexname)
		: in(new tarvic::aio::InputStreamInstance(indexname)), lock(), count(0), step(0), entries(0)
		{
			count = tarvic::util::NumberSerialisation::deserialiseNumber(*in);
			step = tarvic::util::NumberSerialisation::deserialiseNumber(*in);
			if (!step)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamNumericalIndexDecoder: invalid index " << indexname << ": step is 0" << std::endl;
				se.finish(false);
				throw se;
			}
			// Rounds up without adding to count, which could overflow: count 2500 and step 1024
			// give 2 + 1 = 3 entries, hence a file of 64 bytes.
			entries = count / step + ((count % step) ? 1 : 0);
			uint64_t const filesize = tarvic::util::GetFileSize::getFileSize(indexname);
			// The division comes first so that a huge count is turned down before 16 * entries can
			// wrap around to a matching size.
			if (entries > (filesize - 16) / 16 || filesize != 16 + 16 * entries)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamNumericalIndexDecoder: invalid index " << indexname << ": size " << filesize
					<< " does not match count " << count << " and step " << step << std::endl;
				se.finish(false);
				throw se;
			}
		}

		std::pair<uint64_t, uint64_t> BamNumericalIndexDecoder::operator[](uint64_t const k)
		{
			if (k >= entries)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamNumericalIndexDecoder: entry " << k << " out of range (" << entries << " entries)" << std::endl;
				se.finish(false);
				throw se;
			}
			// The seek and both reads must stay together, as another thread would otherwise move
			// the shared stream between them.
			tarvic::parallel::ScopeStdSpinLock slock(lock);
			// An error or end-of-file state left by an earlier read would make the following reads
			// fail.
			in->clear();
			in->seekg(static_cast<std::streamoff>(16 + 16 * k), std::ios::beg);
			uint64_t const block = tarvic::util::NumberSerialisation::deserialiseNumber(*in);
			uint64_t const offset = tarvic::util::NumberSerialisation::deserialiseNumber(*in);
			return std::make_pair(block, offset);
		}

		void BamNumericalIndexDecoder::throwDisagree(std::string const & bamname, uint64_t const i)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] BamNumericalIndexDecoder: index and file disagree: record " << i << " is missing in " << bamname << std::endl;
			se.finish(false);
			throw se;
		}

		BamRawDecoder::unique_ptr_type BamNumericalIndexDecoder::getRawDecoderAt(std::string const & bamname, uint64_t const i)
		{
			if (count == 0)
				return BamRawDecoder::unique_ptr_type(new BamRawDecoder(bamname, true, BamRawDecoder::position_type(0, 0)));
			if (i >= count)
			{
				// Recurses only once, since count - 1 is a valid record; reading that record moves
				// the decoder to the end of the data.
				BamRawDecoder::unique_ptr_type dec(getRawDecoderAt(bamname, count - 1));
				if (!dec->get().first)
					throwDisagree(bamname, count - 1);
				return dec;
			}
			// With step 1024, record 2050 starts from entry 2, which is record 2048, and skips two
			// records; at most step - 1 are skipped.
			BamRawDecoder::unique_ptr_type dec(new BamRawDecoder(bamname, false, (*this)[i / step]));
			for (uint64_t j = 0; j < i % step; ++j)
				if (!dec->get().first)
					throwDisagree(bamname, i);
			return dec;
		}
	}
}
