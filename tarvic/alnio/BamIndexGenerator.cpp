/*
 * Builds a BAI or CSI index in one pass over the blocks of a BAM file. addBlock takes the blocks
 * in file order, since it derives file positions by summing compressed sizes; it parses the header
 * first and then hands the bytes to consume, which reassembles records across block borders and
 * calls processRecord for each. That method turns runs of records into bin chunks, linear index
 * entries and per-reference counts, which go to three temporary files. flush merges these files
 * and writes the index; it closes the temporary streams, so it must be the last call.
 */
#include <tarvic/alnio/BamIndexGenerator.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/SingleFileFragmentMerge.hpp>
#include <tarvic/alnio/BamAlignmentReg2Bin.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <algorithm>
#include <iostream>
#include <limits>

namespace
{
	// growable array with the push(offset, value) interface that BamAlignmentReg2Bin writes into
	struct BinPush
	{
		typedef int64_t value_type;
		// Refers to the caller's vector, which keeps its size between records. Entries behind the
		// count returned by reg2bins are therefore leftovers of earlier calls and must not be
		// read.
		std::vector<int64_t> & V;
		explicit BinPush(std::vector<int64_t> & rV) : V(rV) {}
		void push(uint64_t & o, int64_t const v)
		{
			if (o < V.size())
				V[o] = v;
			else
				V.push_back(v);
			++o;
		}
	};

	// Reads one record as a memory image. On success the stream stands behind the record; on
	// failure it stands where it was, but v may be partly overwritten.
	template<typename T>
	bool getRec(std::istream & in, T & v)
	{
		in.read(reinterpret_cast<char *>(&v), sizeof(T));
		if (in.gcount() == static_cast<std::streamsize>(sizeof(T)))
			return true;
		// at the end: return to where the (incomplete) read began
		std::streamsize const got = in.gcount();
		// The flags must go first, because seekg does nothing on a failed stream. With 20 bytes
		// left, reading a 48 byte BamIndexBinChunk gets 20 and then steps back by 20.
		in.clear();
		if (got)
			in.seekg(-got, std::ios::cur);
		return false;
	}

	// Steps back over one record; valid only directly after a successful getRec of the same type.
	template<typename T>
	void ungetRec(std::istream & in)
	{
		in.clear();
		in.seekg(-static_cast<std::streamoff>(sizeof(T)), std::ios::cur);
	}

	// Writes the n low bytes of v, lowest first: 272 in four bytes becomes 10 01 00 00 (hex).
	// Higher bytes are dropped.
	void putLE(std::ostream & out, uint64_t v, unsigned int const n)
	{
		for (unsigned int i = 0; i < n; ++i, v >>= 8)
			out.put(static_cast<char>(v & 0xFF));
	}

	std::unique_ptr<tarvic::aio::OutputStreamInstance> openTemp(std::string const & name)
	{
		// The name is registered before the file is created, so the file never exists without
		// being registered.
		tarvic::util::TempFileRemovalContainer::addTempFile(name);
		return std::unique_ptr<tarvic::aio::OutputStreamInstance>(new tarvic::aio::OutputStreamInstance(name));
	}

	void closeOut(std::unique_ptr<tarvic::aio::OutputStreamInstance> & P, std::string const & name)
	{
		// Flushing first brings pending write errors into the stream state, which has to be read
		// before reset destroys the stream.
		P->flush();
		bool const ok = static_cast<bool>(*P);
		P.reset();
		if (!ok)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] BamIndexGenerator: failed to write temporary file " << name << std::endl;
			se.finish();
			throw se;
		}
	}
}

namespace tarvic
{
	namespace alnio
	{
		// The value -1 in the prev members means that nothing came before. The temporary streams
		// are opened from the file names and metaSGO writes to *metaOut, so the member
		// declarations must keep names before streams and metaOut before metaSGO. The binning
		// starts with BAI's parameters 14 and 5; addBlock may raise min_shift.
		BamIndexGenerator::BamIndexGenerator(std::string const & prefix, unsigned int const rverbose, bool const rvalidate, bool const rdebug)
		: header(), headercomplete(false), cumulativeCompressed(0), blockCompressed(0), blockUncompressed(0), parserstate(),
		  phase(0), lenbytes(0), missing(0), alcnt(0), alcmpstart(0), alstart(0), binalcmpstart(0), binalstart(0),
		  algn(), algnpos(0), prevrefid(-1), prevpos(-1), prevbin(-1), prevcheckrefid(-1), prevcheckpos(-1), prevlinchunkid(-1),
		  refalcntmapped(0), refalcntunmapped(0), refstart(0),
		  binchunkfn(prefix + ".bin"), linchunkfn(prefix + ".lin"), metafn(prefix + ".meta"),
		  binchunkCOS(openTemp(binchunkfn)), linchunkCOS(openTemp(linchunkfn)), metaOut(openTemp(metafn)),
		  metaSGO(new tarvic::aio::SynchronousGenericOutput<BamIndexMetaInfo>(*metaOut, 128)), metaOutCnt(0),
		  BCB(8192), binchunkfrags(), LCB(8192), linchunkfrags(),
		  verbose(rverbose), validate(rvalidate), debug(rdebug), alstartknown(false),
		  min_shift(14), depth(5), bins(), binOffsets()
		{
		}

		// Tells whether a sequence of maxlen bases needs so many bins on some level that their
		// numbers run into those of the next finer level. For depth 5 the levels start at 4681,
		// 585, 73, 9 and 1. With min_shift 14 and maxlen 2^29, the second level ends at 585 + 4095
		// = 4680, which fits; one base more gives 4681, a clash.
		bool BamIndexGenerator::binClash(uint64_t const maxlen) const
		{
			// Without this, maxlen - 1 would wrap around to a huge number.
			if (!maxlen)
				return false;
			// level i (finest first) uses bins [o_i, o_i + ((maxlen-1) >> shift_i)]
			uint64_t prevfirst = 0;
			for (uint32_t i = 0; i < depth; ++i)
			{
				uint32_t const shift = min_shift + 3 * i;
				uint64_t const first = ((static_cast<uint64_t>(1) << (3 * (depth - i))) - 1) / 7;
				uint64_t const last = first + (shift < 64 ? ((maxlen - 1) >> shift) : 0);
				// The finest level comes first and has no finer one to run into, so it is only
				// remembered for the comparison.
				if (i > 0 && last >= prevfirst)
					return true;
				prevfirst = first;
			}
			return false;
		}

		void BamIndexGenerator::putBin(BamIndexBinChunk const & c)
		{
			if (debug)
				std::cerr << "end of bin " << c.bin << " refid " << c.refid << " [" << c.getStart() << "," << c.getEnd() << ")" << std::endl;
			// When put returns true, the buffered chunks are written out as one fragment. Its
			// descriptor must be kept, because flush needs the complete list to merge the file.
			if (BCB.put(c))
				binchunkfrags.push_back(BCB.flush(*binchunkCOS));
		}

		void BamIndexGenerator::putLinear(BamIndexLinearChunk const & c)
		{
			if (debug)
				std::cerr << "new lin: refid " << c.refid << " window " << c.chunkid << " offset " << c.getOffset() << std::endl;
			if (LCB.put(c))
				linchunkfrags.push_back(LCB.flush(*linchunkCOS));
		}

		// Closes the counts of prevrefid, whose data ends at virtual offset end. It must run
		// before processRecord resets the counters and replaces prevrefid. A negative prevrefid
		// stands for the records without a reference.
		void BamIndexGenerator::writeMeta(uint64_t const end)
		{
			if (verbose)
				std::cerr << "[V] " << (prevrefid < 0 ? std::string("*") : std::string(header.getRefIDName(prevrefid))) << " " << refalcntmapped << " " << refalcntunmapped << std::endl;
			metaSGO->put(BamIndexMetaInfo(prevrefid, refstart, end, refalcntmapped, refalcntunmapped));
			metaOutCnt += 1;
		}

		// Handles the complete record in algn, which starts at (alcmpstart, alstart). Consecutive
		// records with the same reference and bin form one chunk, which is written only when a
		// record that differs arrives, or by flush for the last one. The prev members are
		// therefore updated at the very end, after all comparisons with them.
		void BamIndexGenerator::processRecord()
		{
			uint8_t const * D = algn.D();
			if (validate)
				algn.checkAlignment();
			else if (32ull + BamAlignmentDecoderBase::getLReadName(D) + 4ull * BamAlignmentDecoderBase::getNCigar(D) > algn.recordLength)
			{
				// the fields read below must lie inside the record even without validation
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamIndexGenerator: record " << alcnt << " is shorter than its name and CIGAR" << std::endl;
				se.finish();
				throw se;
			}

			int64_t const refid = algn.getRefID();
			int64_t const pos = algn.getPos();
			bool const mapped = algn.isMapped();
			int64_t const reflen = static_cast<int64_t>(algn.getReferenceLength());
			// A record without reference or position gets -1; no chunk is written for it, since
			// only runs with prevbin >= 0 are put out.
			int64_t const bin = (refid >= 0 && pos >= 0) ? algn.computeBin(min_shift, depth) : -1;
			// A virtual offset: the block's file offset in the upper bits, the offset inside the
			// uncompressed block in the low 16. Block 1000 and offset 50 give 1000 * 65536 + 50 =
			// 65536050.
			uint64_t const voff = (alcmpstart << 16) | alstart;

			if (refid >= 0 && pos >= 0)
			{
				int64_t const rend = pos + reflen;
				// The interval covers at least one base, so a record without reference length
				// still falls into bins.
				int64_t const iend = mapped ? std::max(rend, pos + 1) : pos + 1;
				BinPush P(bins);
				// Lists the bins on all levels that overlap the record, not just the one it is
				// stored in. Each keeps the smallest offset of a record touching it, which flush
				// writes as the bin's offset in CSI. The map is keyed by the bin number alone, so
				// the minimum runs over all references.
				uint64_t const n = BamAlignmentReg2Bin::reg2bins(pos, iend, P, min_shift, depth);
				bool found = false;
				for (uint64_t i = 0; i < n; ++i)
				{
					uint32_t const b = static_cast<uint32_t>(bins[i]);
					auto it = binOffsets.find(b);
					if (it == binOffsets.end())
						binOffsets[b] = voff;
					else
						it->second = std::min(it->second, voff);
					if (bins[i] == bin)
						found = true;
				}
				// This is a diagnostic only: the record is still indexed under its computed bin.
				if (!found)
				{
					std::cerr << "[E index] cannot find " << bin << " inside ";
					for (uint64_t i = 0; i < n; ++i)
						std::cerr << bins[i] << ";";
					std::cerr << " rbeg=" << pos << " rend=" << rend << " mapped=" << (mapped ? 1 : 0) << " SAM=" << algn.formatAlignment(header) << std::endl;
				}
			}

			bool const refchange = (refid != prevrefid);
			if (refchange)
			{
				// The start of this record is the end of the previous reference's data. Before the
				// first record both counts are zero, so nothing is written.
				if (refalcntmapped + refalcntunmapped)
					writeMeta(voff);
				refalcntmapped = 0;
				refalcntunmapped = 0;
				refstart = voff;
				// Window numbers start again at 0 on each reference.
				prevlinchunkid = -1;
			}
			if (mapped)
				refalcntmapped += 1;
			else
				refalcntunmapped += 1;

			// Missing references and positions are raised to the largest key, as such records
			// belong at the end. The sequence (0,100), (0,-1), (-1,-1) is compared as (0,100),
			// (0,max), (max,max) and accepted.
			int64_t const maxkey = std::numeric_limits<int64_t>::max();
			int64_t const checkref = refid < 0 ? maxkey : refid;
			int64_t const checkpos = pos < 0 ? maxkey : pos;
			if (!(checkref > prevcheckrefid || (checkref == prevcheckrefid && checkpos >= prevcheckpos)))
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "BamIndexGenerator: File is not sorted by coordinate, cannot create index if output is not coordinate sorted." << std::endl;
				se.finish();
				throw se;
			}

			// placed unmapped records enter the linear index too (covering their one base):
			// readers skip everything before a window's offset, and would lose them otherwise
			if (refid >= 0 && pos >= 0)
			{
				// a record without reference span covers its one base
				int64_t const e = (pos + (mapped ? std::max<int64_t>(reflen, 1) : 1) - 1) >> 14;
				// Only windows beyond the last one entered are added. As records arrive in file
				// order, each window keeps the offset of the first record reaching it. A record at
				// 16000 spanning 1000 bases ends on base 16999 and so touches windows 0 and 1; if
				// 0 is already entered, only 1 is new.
				if (refchange || e > prevlinchunkid)
					for (int64_t w = pos >> 14; w <= e; ++w)
						if (w > prevlinchunkid)
						{
							putLinear(BamIndexLinearChunk(refid, pos, alcmpstart, alstart, w));
							prevlinchunkid = w;
						}
			}

			// The reference is tested as well, since two references can follow each other with the
			// same bin number.
			if (bin != prevbin || refchange)
			{
				// The chunk's end is exclusive and equals the start of the current record.
				if (prevbin >= 0)
					putBin(BamIndexBinChunk(prevrefid, prevbin, binalcmpstart, binalstart, alcmpstart, alstart));
				binalcmpstart = alcmpstart;
				binalstart = alstart;
			}

			prevrefid = refid;
			prevpos = pos;
			prevbin = bin;
			prevcheckrefid = checkref;
			prevcheckpos = checkpos;
			if (debug)
				std::cerr << "alcnt=" << alcnt << " refid=" << refid << " pos=" << pos << " bin=" << bin << " voff=" << voff << std::endl;
		}

		// Assembles records from data[i, n). The position within a record is held in phase,
		// lenbytes, missing and algnpos, so a length field or a body may be split over any number
		// of blocks.
		void BamIndexGenerator::consume(uint8_t const * data, uint64_t i, uint64_t const n)
		{
			// addBlock has already added this block to the sum, so its own size is taken off again
			// to get its start.
			uint64_t const blockoffset = cumulativeCompressed - blockCompressed;
			while (i < n)
			{
				if (phase == 0)
				{
					// This is the short way for a length field lying completely in this block;
					// otherwise its bytes are collected singly, possibly over several calls.
					if (lenbytes == 0 && n - i >= 4)
					{
						missing = static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8) | (static_cast<uint32_t>(data[i + 2]) << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
						lenbytes = 4;
						i += 4;
					}
					else
						missing |= static_cast<uint32_t>(data[i++]) << (8 * lenbytes++);
					if (lenbytes == 4)
					{
						// The fixed fields of a record take 32 bytes, and processRecord relies on
						// them being present. The upper bound also limits the allocation below.
						if (missing > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) || missing < 32)
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "[E] BamIndexGenerator: invalid record length " << missing << " for record " << alcnt << std::endl;
							se.finish();
							throw se;
						}
						// The buffer only grows and is reused, so recordLength, not the buffer
						// size, tells how much of it is valid.
						if (algn.data.size() < missing)
							algn.data.resize(missing);
						algn.recordLength = missing;
						algnpos = 0;
						phase = 1;
					}
				}
				else
				{
					uint64_t const tocopy = std::min<uint64_t>(missing, n - i);
					std::copy(data + i, data + i + tocopy, algn.data.begin() + algnpos);
					i += tocopy;
					algnpos += tocopy;
					missing -= tocopy;
					if (!missing)
					{
						processRecord();
						phase = 0;
						lenbytes = 0;
						// The next length is assembled by or-ing bytes into this variable, so it
						// has to start from zero.
						missing = 0;
						if (i == n)
						{
							// When a record ends with its block, the next one starts at offset 0
							// of the following block. The offset n could be 65536 for a full
							// block, which does not fit the 16 low bits of a virtual offset.
							alcmpstart = cumulativeCompressed;
							alstart = 0;
						}
						else
						{
							alcmpstart = blockoffset;
							alstart = i;
						}
						alcnt += 1;
						if (verbose && (alcnt & ((1ull << 20) - 1)) == 0)
							std::cerr << "[V] " << (alcnt >> 20) << std::endl;
					}
				}
			}
		}

		void BamIndexGenerator::addBlock(uint8_t const * data, uint64_t const compsize, uint64_t const uncompsize)
		{
			// Counted for each block, including header blocks and blocks without data, since later
			// file offsets depend on the sum.
			cumulativeCompressed += compsize;
			blockCompressed = compsize;
			blockUncompressed = uncompsize;
			uint64_t const blockoffset = cumulativeCompressed - compsize;
			uint64_t off = 0;

			if (!headercomplete && uncompsize)
			{
				tarvic::util::GetCObject<uint8_t const *> G(data);
				std::pair<bool, uint64_t> const r = parserstate.parseHeader(G, uncompsize);
				// While the header is incomplete the parser consumes the whole block, so nothing
				// is left for consume. In the block where it ends, off is the position of the
				// first alignment byte.
				off = r.second;
				if (r.first)
				{
					header.init(parserstate);
					headercomplete = true;
					uint64_t const L = header.getMaximumSequenceSize();
					if (static_cast<int64_t>(L) < 0)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "[E] BamIndexGenerator::addBlock: maxseqsize was computed as " << static_cast<int64_t>(L) << std::endl;
						se.finish();
						throw se;
					}
					// The binning must be settled before the first record is processed, because
					// bin numbers depend on it. A longest sequence of 2^29 bases keeps min_shift
					// at 14; one base more raises it to 15, which makes flush write CSI.
					while (L > 0 && binClash(L))
						min_shift += 1;
					if (off < uncompsize)
					{
						alcmpstart = binalcmpstart = blockoffset;
						alstart = binalstart = off;
						alstartknown = true;
					}
				}
			}
			// Covers a header that ended exactly at a block border: the first record starts in the
			// next block with data. Afterwards consume maintains the position, and alstartknown
			// keeps later blocks from resetting it.
			if (headercomplete && off < uncompsize && !alstartknown)
			{
				alcmpstart = binalcmpstart = blockoffset;
				alstart = binalstart = off;
				alstartknown = true;
			}
			if (headercomplete && off < uncompsize)
				consume(data, off, uncompsize);
		}

		// Returns the reference of the next bin chunk without consuming it, or -1 at the end of
		// the file.
		int64_t BamIndexGenerator::peekBin(std::istream & in)
		{
			BamIndexBinChunk c;
			if (!getRec(in, c))
				return -1;
			ungetRec<BamIndexBinChunk>(in);
			return static_cast<int64_t>(c.refid);
		}

		int64_t BamIndexGenerator::peekLinearChunk(std::istream & in)
		{
			BamIndexLinearChunk c;
			if (!getRec(in, c))
				return -1;
			ungetRec<BamIndexLinearChunk>(in);
			return static_cast<int64_t>(c.refid);
		}

		// Asks whether the next entry belongs to exactly this reference and window, which lets
		// flush detect gaps between windows.
		bool BamIndexGenerator::peekLinearChunk(std::istream & in, uint64_t const refid, int64_t const chunkid)
		{
			BamIndexLinearChunk c;
			if (!getRec(in, c))
				return false;
			ungetRec<BamIndexLinearChunk>(in);
			return c.refid == refid && c.chunkid == chunkid;
		}

		// Consumes all chunks of the next reference and returns its id and the number of different
		// bins, or (-1, 0) at the end. Counting changes of the bin number is enough because equal
		// bins are adjacent in the merged file: 0, 0, 4681, 4681, 4682 counts as 3.
		std::pair<int64_t, uint64_t> BamIndexGenerator::countDistinctBins(std::istream & in)
		{
			BamIndexBinChunk c;
			if (!getRec(in, c))
				return std::pair<int64_t, uint64_t>(-1, 0);
			uint64_t const refid = c.refid;
			uint64_t prevbin = c.bin;
			uint64_t n = 1;
			while (getRec(in, c))
			{
				if (c.refid != refid)
				{
					// This record already belongs to the next reference and is put back for the
					// following reader.
					ungetRec<BamIndexBinChunk>(in);
					break;
				}
				if (c.bin != prevbin)
				{
					n += 1;
					prevbin = c.bin;
				}
			}
			return std::pair<int64_t, uint64_t>(refid, n);
		}

		// Consumes the chunks of one bin on one reference. Unlike its neighbours it returns the
		// bin number as first value, not the reference id.
		std::pair<int64_t, uint64_t> BamIndexGenerator::countBinChunks(std::istream & in)
		{
			BamIndexBinChunk c;
			if (!getRec(in, c))
				return std::pair<int64_t, uint64_t>(-1, 0);
			uint64_t const refid = c.refid;
			uint64_t const bin = c.bin;
			uint64_t n = 1;
			while (getRec(in, c))
			{
				if (c.refid != refid || c.bin != bin)
				{
					ungetRec<BamIndexBinChunk>(in);
					break;
				}
				n += 1;
			}
			return std::pair<int64_t, uint64_t>(bin, n);
		}

		// Consumes the linear entries of the next reference; callers also use it simply to skip
		// them.
		std::pair<int64_t, uint64_t> BamIndexGenerator::countLinearChunks(std::istream & in)
		{
			BamIndexLinearChunk c;
			if (!getRec(in, c))
				return std::pair<int64_t, uint64_t>(-1, 0);
			uint64_t const refid = c.refid;
			uint64_t n = 1;
			while (getRec(in, c))
			{
				if (c.refid != refid)
				{
					ungetRec<BamIndexLinearChunk>(in);
					break;
				}
				n += 1;
			}
			return std::pair<int64_t, uint64_t>(refid, n);
		}

		// Returns the reference and its highest window number, from which flush gets the length of
		// the linear index.
		std::pair<int64_t, int64_t> BamIndexGenerator::getLinearMaxChunk(std::istream & in)
		{
			BamIndexLinearChunk c;
			if (!getRec(in, c))
				return std::pair<int64_t, int64_t>(-1, -1);
			uint64_t const refid = c.refid;
			int64_t maxw = c.chunkid;
			while (getRec(in, c))
			{
				if (c.refid != refid)
				{
					ungetRec<BamIndexLinearChunk>(in);
					break;
				}
				maxw = std::max(maxw, c.chunkid);
			}
			return std::pair<int64_t, int64_t>(refid, maxw);
		}

		// Walks both merged files in step, reference by reference. The file with the smaller next
		// id lacks its counterpart in the other one and is advanced alone; equal ids advance both.
		// Each round consumes at least one reference, so the loop ends. The result only leads to a
		// warning in flush.
		bool BamIndexGenerator::checkConsisteny(std::string const & binfn, std::string const & linfn, uint64_t const numrefseq)
		{
			tarvic::aio::InputStreamInstance B(binfn);
			tarvic::aio::InputStreamInstance L(linfn);
			bool ok = true;
			while (true)
			{
				int64_t const b = peekBin(B);
				int64_t const l = peekLinearChunk(L);
				if (b < 0 && l < 0)
					break;
				if (l >= 0 && (b < 0 || l < b))
				{
					std::cerr << "[W] BamIndexGenerator::checkConsisteny(): warning, linear chunks for refid " << l << " without corresponding bin chunks" << std::endl;
					countLinearChunks(L);
					ok = false;
				}
				else if (b >= 0 && (l < 0 || b < l))
				{
					std::cerr << "[W] BamIndexGenerator::checkConsisteny(): warning, bin chunks for refid " << b << " without corresponding linear chunks" << std::endl;
					countDistinctBins(B);
					ok = false;
				}
				else
				{
					countDistinctBins(B);
					countLinearChunks(L);
					if (static_cast<uint64_t>(l) >= numrefseq)
					{
						std::cerr << "BamIndexGenerator::checkConsisteny(): inconsistent L.first=" << l << " >= numrefseq=" << numrefseq << std::endl;
						ok = false;
					}
				}
			}
			return ok;
		}

		void BamIndexGenerator::flush(std::ostream & out, bool const forceCSI)
		{
			// After the last record this is the position right behind it, which closes the last
			// chunk and the last reference's range.
			uint64_t const endoff = (alcmpstart << 16) | alstart;
			if (prevbin >= 0)
			{
				if (debug)
					std::cerr << "*end of bin " << prevbin << std::endl;
				putBin(BamIndexBinChunk(prevrefid, prevbin, binalcmpstart, binalstart, alcmpstart, alstart));
				prevbin = -1;
			}
			// Writes what is still buffered as last fragments, after the final putBin and before
			// the streams are closed.
			binchunkfrags.push_back(BCB.flush(*binchunkCOS));
			linchunkfrags.push_back(LCB.flush(*linchunkCOS));
			if (refalcntmapped + refalcntunmapped)
			{
				writeMeta(endoff);
				refalcntmapped = refalcntunmapped = 0;
			}
			// metaSGO writes into metaOut, so it must be emptied and destroyed before that stream
			// is closed.
			metaSGO->flush();
			metaSGO.reset();
			// The files must be closed before the merge, which opens them again by name.
			closeOut(binchunkCOS, binchunkfn);
			closeOut(linchunkCOS, linchunkfn);
			closeOut(metaOut, metafn);
			if (verbose)
				std::cerr << "[V] " << alcnt << std::endl;

			std::string const binmerged = tarvic::aio::SingleFileFragmentMerge<BamIndexBinChunk>::merge(binchunkfn, binchunkfrags);
			tarvic::aio::FileRemoval::removeFile(binchunkfn);
			std::string const linmerged = tarvic::aio::SingleFileFragmentMerge<BamIndexLinearChunk>::merge(linchunkfn, linchunkfrags);
			tarvic::aio::FileRemoval::removeFile(linchunkfn);

			if (!checkConsisteny(binmerged, linmerged, header.getNumRef()))
				std::cerr << "[W] BamIndexGenerator::flush: warning, bin index and linear index look inconsistent" << std::endl;

			tarvic::aio::InputStreamInstance binIn(binmerged);
			tarvic::aio::InputStreamInstance linIn(linmerged);
			tarvic::aio::InputStreamInstance metaIn(metafn);
			uint64_t metaLeft = metaOutCnt;
			BamIndexMetaInfo meta;
			bool haveMeta = false;
			auto nextMeta = [&]()
			{
				// The count is tested first, so nothing is read beyond the records written. They
				// ascend by reference, with the one for records without a reference at the end.
				haveMeta = metaLeft > 0 && getRec(metaIn, meta);
				if (haveMeta)
					metaLeft -= 1;
			};
			nextMeta();

			// BAI has no field for the binning parameters, so anything but 14 and 5 has to be
			// written as CSI.
			bool const csi = (min_shift != 14) || (depth != 5) || forceCSI;
			// the pseudo-bin holding a reference's offsets and counts, one above the last real bin
			uint32_t const metabin = static_cast<uint32_t>(((static_cast<uint64_t>(1) << (3 * depth + 3)) - 1) / 7 + 1);
			if (csi)
			{
				std::cerr << "[index] writing CSI with parameters min_shift=" << min_shift << " depth=" << depth << std::endl;
				out.write("CSI\1", 4);
				putLE(out, min_shift, 4);
				putLE(out, depth, 4);
				// The length of the auxiliary data, which is left empty.
				putLE(out, 0, 4);
			}
			else
				out.write("BAI\1", 4);

			uint64_t const numref = header.getNumRef();
			putLE(out, numref, 4);
			// The bin, linear and meta inputs all ascend by reference and are consumed in step
			// with i. References without data still get their zero counts, because readers find a
			// reference by its place in the file.
			for (uint64_t i = 0; i < numref; ++i)
			{
				if (debug)
					std::cerr << "chromosome " << i << std::endl;
				// meta records of references the header lacks cannot be written
				while (haveMeta && meta.refid >= 0 && static_cast<uint64_t>(meta.refid) < i)
					nextMeta();
				bool const hasMeta = haveMeta && meta.refid == static_cast<int64_t>(i);
				// A copy is needed because nextMeta overwrites meta before the pseudo-bin is
				// written.
				BamIndexMetaInfo const M = meta;
				if (hasMeta)
					nextMeta();
				while (peekBin(binIn) >= 0 && static_cast<uint64_t>(peekBin(binIn)) < i)
					countDistinctBins(binIn);

				// a reference whose records all lack a position still gets its pseudo-bin
				uint64_t nbins = 0;
				if (peekBin(binIn) == static_cast<int64_t>(i))
				{
					// The format puts the number of bins before the bins, so they are counted in a
					// first pass and the stream is then set back to read them again.
					std::streampos const p = binIn.tellg();
					nbins = countDistinctBins(binIn).second;
					binIn.seekg(p);
				}
				if (debug)
					std::cerr << "Distinct bins " << nbins << std::endl;
				putLE(out, nbins + (hasMeta ? 1 : 0), 4);
				for (uint64_t b = 0; b < nbins; ++b)
				{
					// The same two passes for one bin: its number and chunk count come before the
					// chunks.
					std::streampos const p = binIn.tellg();
					std::pair<int64_t, uint64_t> const bc = countBinChunks(binIn);
					binIn.seekg(p);
					uint32_t const bin = static_cast<uint32_t>(bc.first);
					putLE(out, bin, 4);
					if (csi)
					{
						auto it = binOffsets.find(bin);
						if (it == binOffsets.end())
						{
							std::cerr << "[E] virtual offset for bin " << bin << " is unknown" << std::endl;
							putLE(out, 0, 8);
						}
						else
							putLE(out, it->second, 8);
					}
					putLE(out, bc.second, 4);
					for (uint64_t j = 0; j < bc.second; ++j)
					{
						BamIndexBinChunk c;
						getRec(binIn, c);
						putLE(out, c.getStart(), 8);
						putLE(out, c.getEnd(), 8);
					}
				}
				if (hasMeta)
				{
					if (debug)
						std::cerr << "ref " << i << " bprepos=" << M.start << " end " << M.end << std::endl;
					// For depth 5 the number is 262143 / 7 + 1 = 37450. The bin has the form of a
					// normal one with two chunks: the first holds the offset range of the
					// reference, the second its mapped and unmapped counts.
					putLE(out, metabin, 4);
					if (csi)
						putLE(out, 0, 8);
					putLE(out, 2, 4);
					putLE(out, M.start, 8);
					putLE(out, M.end, 8);
					putLE(out, M.map, 8);
					putLE(out, M.unmap, 8);
				}

				while (peekLinearChunk(linIn) >= 0 && static_cast<uint64_t>(peekLinearChunk(linIn)) < i)
				{
					std::cerr << "[W] BamIndexGenerator::flush: warning, skipping data for linear chunk " << peekLinearChunk(linIn) << std::endl;
					countLinearChunks(linIn);
				}
				if (peekLinearChunk(linIn) == static_cast<int64_t>(i))
				{
					// CSI has no linear index, but the entries must still be passed over to reach
					// the next reference.
					if (csi)
						countLinearChunks(linIn);
					else
					{
						std::streampos const p = linIn.tellg();
						int64_t const maxw = getLinearMaxChunk(linIn).second;
						linIn.seekg(p);
						// Windows count from 0, so the highest number plus one is the number of
						// entries.
						putLE(out, static_cast<uint64_t>(maxw + 1), 4);
						// Windows no record touched repeat the offset of the window before, and
						// those ahead of the first entry get 0. Entries 100 for window 1 and 300
						// for window 3 are written as 0, 100, 100, 300.
						uint64_t last = 0;
						for (int64_t w = 0; w <= maxw; ++w)
						{
							if (peekLinearChunk(linIn, i, w))
							{
								BamIndexLinearChunk c;
								getRec(linIn, c);
								last = c.getOffset();
							}
							if (debug)
								std::cerr << "LC[" << w << "]=" << last << std::endl;
							putLE(out, last, 8);
						}
					}
				}
				else if (!csi)
					putLE(out, 0, 4);
			}
			// Skips counts of references beyond the header's number to reach the record with the
			// negative id.
			while (haveMeta && meta.refid >= 0)
				nextMeta();
			// The closing count of unmapped records without a reference is optional in the format
			// and is left out when there was no such group.
			if (haveMeta && meta.refid < 0)
				putLE(out, meta.unmap, 8);
			// Flushed before the test so that a late write error is noticed as well.
			out.flush();
			if (!out)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] BamIndexGenerator::flush: failed to write the index" << std::endl;
				se.finish();
				throw se;
			}
		}
	}
}
