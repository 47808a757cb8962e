/*
 * Brings the two reads of a pair together from a BAM stream in any order, using a hash of waiting
 * records and an overflow that spills to a temporary file. process() drives a state machine: it
 * reads until a result is ready or space runs out, hands out pairs found while the overflow is
 * flushed, then resumes reading. At the end of the input the hash is emptied into the overflow and
 * the spilled runs are merged, where mates meet as neighbours and the rest come out as orphans.
 * Results are pointers into internal buffers, which tryPair() copies.
 */
#include <tarvic/alnio/CircularHashCollatingBamDecoder.hpp>
#include <tarvic/aio/FileRemoval.hpp>

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace
{
	uint32_t checkedHashBits(uint32_t const hashbits)
	{
		if (hashbits > tarvic::alnio::CircularHashCollatingBamDecoder::getMaxHashBits())
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "CircularHashCollatingBamDecoder: hash bits (colhashbits) " << hashbits
				<< " out of range, the largest value is " << tarvic::alnio::CircularHashCollatingBamDecoder::getMaxHashBits() << std::endl;
			se.finish();
			throw se;
		}
		return hashbits;
	}

	// A shard is served through its parent under its own index, and a plain background decoder as
	// consumer 0. For any other decoder the result is null, and readStep() then computes the hash
	// itself and skips the prefetching.
	tarvic::alnio::BackgroundAlignmentDecoder * backgroundOf(tarvic::alnio::BamAlignmentDecoder & D, unsigned int & consumer)
	{
		if (auto * S = dynamic_cast<tarvic::alnio::BackgroundAlignmentDecoder::Shard *>(&D))
		{
			consumer = S->getIndex();
			return &S->getParent();
		}
		consumer = 0;
		return dynamic_cast<tarvic::alnio::BackgroundAlignmentDecoder *>(&D);
	}

	uint64_t checkedListSize(uint64_t const size)
	{
		if (size == 0 || size > (static_cast<uint64_t>(1) << 62))
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "CircularHashCollatingBamDecoder: list size (collistsize) " << size
				<< " out of range, it must be between 1 and " << (static_cast<uint64_t>(1) << 62) << std::endl;
			se.finish();
			throw se;
		}
		return size;
	}
}

tarvic::alnio::CircularHashCollatingBamDecoder::CircularHashCollatingBamDecoder(
	BamAlignmentDecoder & rwrapped, std::string const & rtmpfilename,
	uint32_t const rexcludeMask, uint32_t const hashbits, uint64_t const overflowSize)
: wrapped(rwrapped), background(nullptr), backgroundConsumer(0), algn(wrapped.getAlignment()), mergeAlgn(), mergeToggle(0), tmpfilename(rtmpfilename),
  overflow(), hash(), copyBuffer(), mergeInput(), state(state_reading), inputCallbacks(), outputBuffer(),
  outA(), outB(), excludeMask(rexcludeMask), callbacksDone(false), numRuns(0), recordRingLimit(0)
{
	background = backgroundOf(rwrapped, backgroundConsumer);
	// Both values are checked before the overflow and the hash are allocated from them.
	checkedHashBits(hashbits);
	checkedListSize(overflowSize);
	overflow.reset(new overflow_type(tmpfilename, overflowSize));
	hash.reset(new hash_type(*overflow, hashbits, getBytesPerSlot()));
}

tarvic::alnio::CircularHashCollatingBamDecoder::~CircularHashCollatingBamDecoder()
{
	// The hash was built on a reference to the overflow, so it goes first. The temporary file is
	// removed only after its users are gone.
	hash.reset();
	overflow.reset();
	mergeInput.reset();
	tarvic::aio::FileRemoval::removeFile(tmpfilename);
}

void tarvic::alnio::CircularHashCollatingBamDecoder::setRecordHashBits(uint32_t const hashbits)
{
	// The bits are range-checked before they are used as a shift count. Until this method is
	// called recordRingLimit is 0, so a record too large for the ring throws instead of going to
	// the overflow.
	recordRingLimit = hash_type::checkedRingSize(static_cast<uint64_t>(1) << checkedHashBits(hashbits), getBytesPerSlot());
}

void tarvic::alnio::CircularHashCollatingBamDecoder::addInputCallback(CollatingBamDecoderAlignmentInputCallback * cb)
{
	if (!cb)
	{
		assert(!"CircularHashCollatingBamDecoder::addInputCallback: null callback");
		std::abort();
	}
	inputCallbacks.push_back(cb);
}

void tarvic::alnio::CircularHashCollatingBamDecoder::copyBytes(BamAlignment & A, uint8_t const * D, uint64_t const n)
{
	// The array only grows, so it may be longer than the record; recordLength tells how many bytes
	// count.
	if (A.data.size() < n)
		A.data = BamAlignment::D_array_type(n, false);
	std::copy(D, D + n, A.data.begin());
	A.recordLength = n;
}

// the entry's name (at data offset 32, length from byte 8) is compared inside the ring
bool tarvic::alnio::CircularHashCollatingBamDecoder::isPair(std::pair<uint64_t, uint64_t> const & entry, BamAlignment const & A) const
{
	uint64_t const d = entry.first;
	// Anything shorter than the 32 fixed bytes has no name to compare; the second length test
	// below keeps the name loop inside the entry.
	if (entry.second < 32)
		return false;
	uint32_t const elname = hash->getByte(d + 8);
	if (elname != A.getLReadName() || entry.second < 32ull + elname)
		return false;
	uint8_t const * name = reinterpret_cast<uint8_t const *>(A.getName());
	for (uint32_t i = 0; i < elname; ++i)
		if (hash->getByte(d + 32 + i) != name[i])
			return false;
	uint32_t const eflags = static_cast<uint32_t>(hash->getByte(d + 14)) | (static_cast<uint32_t>(hash->getByte(d + 15)) << 8);
	uint32_t const aflags = A.getFlags();
	// A matching name is not enough: one record must be read 1 and the other read 2, so two
	// records of the same read never pair.
	return
		(BamAlignmentDecoderBase::isRead1(aflags) && BamAlignmentDecoderBase::isRead2(eflags)) ||
		(BamAlignmentDecoderBase::isRead2(aflags) && BamAlignmentDecoderBase::isRead1(eflags));
}

void tarvic::alnio::CircularHashCollatingBamDecoder::readStep()
{
	if (callbacksDone)
	{
		// the record the hash refused is still the reader's current record: it was shown to
		// the callbacks and got its rank when it was first read, so it is only stored again
		callbacksDone = false;
	}
	else
	{
		if (!wrapped.readAlignment(true))
		{
			// end of the input: everything waiting goes to the overflow
			if (hash->flush())
				state = state_final_flush;
			else
				state = state_reading_flush;
			return;
		}

		// Callbacks and ranks come before the exclude test, so excluded records are seen and
		// counted too.
		for (auto * cb : inputCallbacks)
			(*cb)(algn);
		wrapped.putRank();

		if (background)
		{
			// a few records ahead: the hash slot; nearer: the head of the entry it points to,
			// then all of it; the next records themselves
			uint32_t ph = 0;
			unsigned int const c = backgroundConsumer;
			if (background->peek(c, 16, ph))
				hash->prefetchSlot(ph);
			if (background->peek(c, 8, ph))
				hash->prefetchEntry(ph);
			if (background->peek(c, 4, ph))
				hash->prefetchEntryData(ph);
			if (BamAlignment const * N = background->peek(c, 2, ph))
			{
				__builtin_prefetch(N->D());
				__builtin_prefetch(N->D() + 64);
			}
		}
	}

	uint32_t const flags = algn.getFlags();
	// No output flag is set here, so process() simply goes on to the next record.
	if (flags & excludeMask)
		return;

	if (!BamAlignmentDecoderBase::isPaired(flags))
	{
		outputBuffer.Da = algn.D();
		outputBuffer.blocksizea = algn.recordLength;
		outputBuffer.fsingle = true;
		return;
	}

	uint32_t const h = background ? background->getHash(backgroundConsumer) : BamAlignment::hash32(algn.D());
	if (hash->hasEntry(h))
	{
		std::pair<uint64_t, uint64_t> const entry = hash->getEntry(h);
		// An occupied slot may hold an unrelated record with the same hash; the current record
		// then goes on to be stored under h.
		if (isPair(entry, algn))
		{
			uint8_t const * E = hash->getEntryData(entry, copyBuffer);
			// Read 1 is put into Da whichever mate arrived first, so callers can rely on the
			// order.
			if (BamAlignmentDecoderBase::isRead1(flags))
			{
				outputBuffer.Da = algn.D();
				outputBuffer.blocksizea = algn.recordLength;
				outputBuffer.Db = E;
				outputBuffer.blocksizeb = entry.second;
			}
			else
			{
				outputBuffer.Da = E;
				outputBuffer.blocksizea = entry.second;
				outputBuffer.Db = algn.D();
				outputBuffer.blocksizeb = algn.recordLength;
			}
			outputBuffer.fpair = true;
			// the entry's bytes stay in the ring (or the copy buffer) until the next change
			hash->eraseEntry(h);
			return;
		}
	}

	// Such a record has to be caught before putEntry(): emptying the overflow cannot make the ring
	// larger, so retrying would not help.
	if (algn.recordLength + 8 >= hash->getRingSize())
	{
		// a shard's ring is a share of the hash the user set: a record within the whole hash's
		// limit goes straight to the overflow list, where its mate finds it in the merge
		if (algn.recordLength + 8 < recordRingLimit)
		{
			// On refusal the overflow is flushed and the same record is tried again, with
			// callbacksDone keeping it from being read or counted twice.
			if (!hash->overflowData(algn.D(), algn.recordLength))
			{
				callbacksDone = true;
				state = state_reading_flush;
			}
			return;
		}
		tarvic::exception::TarvicException se;
		se.getStream() << "CircularHashCollatingBamDecoder: record of " << algn.recordLength
			<< " bytes does not fit into the collation hash of " << std::max(hash->getRingSize(), recordRingLimit) << " bytes (increase colhashbits)" << std::endl;
		se.finish();
		throw se;
	}

	if (!hash->putEntry(algn.D(), algn.recordLength, h))
	{
		// make room and try this record again; it stays the reader's current record, since the
		// reader is not called until then
		callbacksDone = true;
		state = state_reading_flush;
	}
}

void tarvic::alnio::CircularHashCollatingBamDecoder::mergeStep()
{
	// Two buffers take turns so that the record in Da survives the reading of the next one. The
	// first record lands in buffer 0 and the second in buffer 1; if the first is an orphan,
	// process() moves the second to Da and the next read overwrites buffer 0.
	BamAlignment & M = mergeAlgn[mergeToggle];
	if (mergeInput->readAlignment(M))
	{
		mergeToggle ^= 1;
		if (!outputBuffer.Da)
		{
			outputBuffer.Da = M.D();
			outputBuffer.blocksizea = M.recordLength;
			return;
		}
		outputBuffer.Db = M.D();
		outputBuffer.blocksizeb = M.recordLength;
		uint8_t const * A = outputBuffer.Da;
		uint8_t const * B = outputBuffer.Db;
		uint32_t const la = BamAlignmentDecoderBase::getLReadName(A);
		uint32_t const lb = BamAlignmentDecoderBase::getLReadName(B);
		uint32_t const fa = BamAlignmentDecoderBase::getFlags(A);
		uint32_t const fb = BamAlignmentDecoderBase::getFlags(B);
		// Only neighbours in merge order are compared, and read 1 has to come before read 2.
		// Otherwise Da alone is reported as an orphan and Db waits for the next call.
		if (la == lb && std::equal(A + 32, A + 32 + la, B + 32) &&
			BamAlignmentDecoderBase::isRead1(fa) && BamAlignmentDecoderBase::isRead2(fb))
			outputBuffer.fpair = true;
		else if (BamAlignmentDecoderBase::isRead1(fa))
			outputBuffer.forphan1 = true;
		else
			outputBuffer.forphan2 = true;
	}
	else
	{
		// The last record has no successor to be compared with, so it leaves as an orphan. The
		// flag is set along with state_done, so process() still returns it and gives null on the
		// following call.
		if (outputBuffer.Da && !outputBuffer.Db)
		{
			if (BamAlignmentDecoderBase::isRead1(BamAlignmentDecoderBase::getFlags(outputBuffer.Da)))
				outputBuffer.forphan1 = true;
			else
				outputBuffer.forphan2 = true;
		}
		state = state_done;
	}
}

tarvic::alnio::CircularHashCollatingBamDecoder::OutputBufferEntry const * tarvic::alnio::CircularHashCollatingBamDecoder::process()
{
	// clear the previous output; after an orphan the unmatched second record of the merge
	// starts the next attempt
	if (outputBuffer.fsingle || outputBuffer.fpair)
	{
		outputBuffer.Da = outputBuffer.Db = nullptr;
		outputBuffer.blocksizea = outputBuffer.blocksizeb = 0;
	}
	else if (outputBuffer.forphan1 || outputBuffer.forphan2)
	{
		outputBuffer.Da = outputBuffer.Db;
		outputBuffer.blocksizea = outputBuffer.blocksizeb;
		outputBuffer.Db = nullptr;
		outputBuffer.blocksizeb = 0;
	}
	outputBuffer.fsingle = outputBuffer.fpair = outputBuffer.forphan1 = outputBuffer.forphan2 = false;

	// One step may yield nothing, for example an excluded or newly stored record, so steps are
	// repeated until a flag is set or the input is used up.
	while (state != state_done && !outputBuffer.hasFlag())
	{
		switch (state)
		{
			case state_reading_flush:
				overflow->flush();
				state = state_reading_flush_read;
				break;
			case state_final_flush:
				overflow->flush();
				state = state_final_flush_read;
				break;
			case state_reading_flush_read:
			case state_final_flush_read:
			{
				uint8_t const * p = nullptr;
				uint64_t n = 0;
				// Two successive entries are taken as a pair without comparing their names, which
				// relies on the overflow handing out mates together. When it has no more, reading
				// resumes, or the merge begins if the input has ended.
				if (overflow->getFlushBufEntry(p, n))
				{
					if (!outputBuffer.Da)
					{
						outputBuffer.Da = p;
						outputBuffer.blocksizea = n;
					}
					else
					{
						outputBuffer.Db = p;
						outputBuffer.blocksizeb = n;
						outputBuffer.fpair = true;
					}
				}
				else
					state = (state == state_reading_flush_read) ? state_reading : state_merge_setup;
				break;
			}
			case state_reading:
				readStep();
				break;
			case state_merge_setup:
				// The hash refers to the overflow and so is released first. The number of runs is
				// taken while the overflow still exists; from here on only mergeInput supplies
				// records.
				hash.reset();
				numRuns = overflow->getRuns().size();
				mergeInput = overflow->constructMergeInput();
				overflow.reset();
				state = state_merging;
				break;
			case state_merging:
				mergeStep();
				break;
			case state_done:
				break;
		}
	}

	if (state == state_done && mergeInput)
	{
		// the runs are consumed: close them and remove the file; the output entry points into
		// the merge buffers, which stay
		mergeInput.reset();
		tarvic::aio::FileRemoval::removeFile(tmpfilename);
	}

	// The entry stays valid until the next call, which clears or shifts it. Null means that the
	// input is exhausted.
	return outputBuffer.hasFlag() ? &outputBuffer : nullptr;
}

bool tarvic::alnio::CircularHashCollatingBamDecoder::tryPair(std::pair<BamAlignment const *, BamAlignment const *> & P)
{
	OutputBufferEntry const * E = process();
	if (!E)
		return false;
	if (E->fpair)
	{
		// The entry may point into the ring or a merge buffer that later steps overwrite, so its
		// bytes are copied. P therefore stays usable until the next tryPair() call.
		copyBytes(outA, E->Da, E->blocksizea);
		copyBytes(outB, E->Db, E->blocksizeb);
		P = std::make_pair(&outA, &outB);
	}
	else if (E->fsingle || E->forphan1)
	{
		copyBytes(outA, E->Da, E->blocksizea);
		P = std::make_pair(&outA, static_cast<BamAlignment const *>(nullptr));
	}
	else
	{
		// An orphaned read 2 is returned in the second place with the first one null, although its
		// bytes are held in outA.
		copyBytes(outA, E->Da, E->blocksizea);
		P = std::make_pair(static_cast<BamAlignment const *>(nullptr), &outA);
	}
	return true;
}
