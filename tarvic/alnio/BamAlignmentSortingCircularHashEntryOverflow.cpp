/*
 * Collects length-prefixed records in one fixed block and turns each filling into a name-sorted
 * run on disk plus pairs kept in memory. write() puts entry bytes at dc and the entry's offset at
 * oc; flush() sorts the offsets, moves kept pairs to the front of that list and writes the others.
 * If pairs were kept, the caller drains getFlushBufEntry() until it returns false before writing
 * again, because that last call resets oc and dc. constructMergeInput() writes what is left and
 * hands the runs to the merge.
 */
#include <tarvic/alnio/BamAlignmentSortingCircularHashEntryOverflow.hpp>
#include <tarvic/lz/SnappyOutputStream.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <algorithm>

namespace
{
	// Called from the initializer of COS, so PCOS must stay declared before it; the returned
	// reference is valid only while P holds the stream.
	std::ostream & registerAndOpen(std::string const & name, tarvic::aio::OutputStreamInstance::unique_ptr_type & P)
	{
		tarvic::util::TempFileRemovalContainer::addTempFile(name);
		P.reset(new tarvic::aio::OutputStreamInstance(name));
		return *P;
	}

	uint64_t checkedWords(uint64_t const size)
	{
		// The limit also keeps size + 7 below from wrapping; a size of 100 rounds up to 13 words,
		// 104 bytes.
		if (size > (static_cast<uint64_t>(1) << 62))
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "BamAlignmentSortingCircularHashEntryOverflow: buffer size " << size << " is too big." << std::endl;
			se.finish();
			throw se;
		}
		return (size + 7) / 8;
	}
}

tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::BamAlignmentSortingCircularHashEntryOverflow(std::string const & rtmpfilename, uint64_t const size)
: tmpfilename(rtmpfilename), PCOS(), COS(registerAndOpen(tmpfilename, PCOS)), B(checkedWords(size), false),
  oa(B.begin() + B.size()), oc(oa), da(reinterpret_cast<uint8_t *>(B.begin())), dc(da), comparator(da), runs(),
  flushBufRead(0), flushBufCount(0)
{
}

bool tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::needFlush(uint64_t const length, bool const newEntry) const
{
	uint64_t const freeSpace = reinterpret_cast<uint8_t const *>(oc) - dc;
	// A new entry also costs 4 length bytes and an 8-byte offset. Asking with the total length
	// before the first piece therefore reserves room for the later pieces too.
	uint64_t const needed = newEntry ? (length + 12) : length;
	bool const r = freeSpace < needed;
	// Flushing an empty buffer gains nothing, so this throws instead of asking for it. With 104
	// bytes, a record of 92 just fits and one of 93 throws.
	if (r && oc == oa && dc == da)
	{
		tarvic::exception::TarvicException se;
		// name both sizes: the one that failed is the list's, which the user sets (collistsize)
		se.getStream() << "tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::needFlush(): buffer is too small for single alignment: "
			<< "an alignment of " << length << " bytes needs " << needed << " bytes, the list (collistsize) holds "
			<< B.size() * sizeof(B[0]) << " bytes." << std::endl;
		se.finish();
		throw se;
	}
	return r;
}

void tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::write(uint8_t const * p, uint64_t const length, bool const newEntry, uint64_t const total)
{
	if (needFlush(length, newEntry))
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "BamAlignmentSortingCircularHashEntryOverflow::write(): need flush for " << total << " bytes." << std::endl;
		se.finish();
		throw se;
	}
	if (newEntry)
	{
		*(--oc) = dc - da;
		for (unsigned int i = 0; i < 4; ++i)
			*(dc++) = static_cast<uint8_t>(total >> (8 * i));
	}
	std::copy(p, p + length, dc);
	dc += length;
}

void tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::flush(bool const keepPairs)
{
	uint64_t const n = oa - oc;
	// Only the 8-byte offsets move; the comparator reads the records through da.
	std::sort(oc, oa, comparator);

	// Taken before the snappy stream is created, so the run's offset covers everything that stream
	// writes.
	int64_t const pos = static_cast<int64_t>(COS.tellp());
	if (pos < 0)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "BamAlignmentSortingCircularHashEntryOverflow: tellp() failed on output stream" << std::endl;
		se.finish();
		throw se;
	}

	uint64_t kept = 0;
	uint64_t written = 0;
	{
		tarvic::lz::SnappyOutputStream<std::ostream> SOS(COS, 64 * 1024);
		uint64_t i = 0;
		while (i < n)
		{
			// Sorting made equal names adjacent; two neighbours form a pair only if exactly one of
			// them is read 1.
			if (keepPairs && i + 1 < n && comparator.compareIntNameOnly(oc[i], oc[i + 1]) == 0)
			{
				uint32_t const fa = BamAlignmentDecoderBase::getFlags(da + oc[i] + 4);
				uint32_t const fb = BamAlignmentDecoderBase::getFlags(da + oc[i + 1] + 4);
				if (BamAlignmentDecoderBase::isRead1(fa) != BamAlignmentDecoderBase::isRead1(fb))
				{
					// Compacting in place is possible because kept never exceeds i: for sorted X,
					// A1, A2, X is written and A1, A2 move to slots 0 and 1.
					uint64_t const a = oc[i], b = oc[i + 1];
					oc[kept++] = a;
					oc[kept++] = b;
					i += 2;
					continue;
				}
			}
			uint8_t const * e = da + oc[i];
			SOS.write(reinterpret_cast<char const *>(e), 4 + BamAlignmentNameComparator::getLength(e));
			written += 1;
			i += 1;
		}
		SOS.flush();
	}
	// the run is complete on disk after each flush, so write errors show at once
	COS.flush();
	if (!COS)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "BamAlignmentSortingCircularHashEntryOverflow: failed to write to " << tmpfilename << std::endl;
		se.finish();
		throw se;
	}
	if (written)
		runs.push_back(std::pair<uint64_t, uint64_t>(pos, written));

	flushBufCount = kept;
	flushBufRead = 0;
	if (!kept)
		empty();
}

void tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::empty()
{
	oc = oa;
	dc = da;
	flushBufCount = 0;
	flushBufRead = 0;
}

bool tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::getFlushBufEntry(uint8_t const * & p, uint64_t & length)
{
	if (flushBufRead < flushBufCount)
	{
		uint8_t const * e = da + oc[flushBufRead++];
		p = e + 4;
		length = BamAlignmentNameComparator::getLength(e);
		return true;
	}
	empty();
	return false;
}

tarvic::alnio::SnappyAlignmentMergeInput::unique_ptr_type tarvic::alnio::BamAlignmentSortingCircularHashEntryOverflow::constructMergeInput()
{
	// kept pairs that were not handed out yet would be lost: everything goes to the file now
	if (flushBufRead < flushBufCount)
	{
		uint64_t const left = flushBufCount - flushBufRead;
		// Slots past flushBufCount refer to records already written, so the unread offsets slide
		// up against oa and replace them. With 5 slots, 4 kept and 2 read, slots 2 and 3 move to 3
		// and 4.
		std::copy_backward(oc + flushBufRead, oc + flushBufCount, oa);
		oc = oa - left;
	}
	else if (flushBufCount)
		empty();
	flush(false);
	COS.flush();
	if (!COS)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "BamAlignmentSortingCircularHashEntryOverflow: failed to write to " << tmpfilename << std::endl;
		se.finish();
		throw se;
	}
	PCOS.reset();
	B.release();
	return SnappyAlignmentMergeInput::construct(runs, tmpfilename);
}
