/*
 * Loads a BAI or CSI index into memory and answers region queries from it. The constructors lead
 * to init, which reads the stream through getLEInteger and leaves the bins of each reference
 * sorted by number. Queries build on each other: reg2chunks calls reg2bins for the bins that can
 * overlap a region, and reg2bins calls getBin for each candidate number. getBin searches by
 * bisection, so it depends on the sorting done in init. The pair min_shift and depth read from the
 * file also drives the bin arithmetic of the queries.
 */
#include <tarvic/alnio/BamIndex.hpp>
#include <tarvic/alnio/BamAlignmentReg2Bin.hpp>
#include <tarvic/aio/InputStreamFactoryContainer.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfInflateStream.hpp>
#include <tarvic/util/OutputFileNameTools.hpp>

#include <algorithm>

namespace
{
	// growable array with the push(offset, value) interface that BamAlignmentReg2Bin writes into
	struct BinList
	{
		typedef int64_t value_type;
		std::vector<int64_t> V;
		// Overwrites while o lies inside V and appends once it has reached the end. The caller
		// owns the offset, and it advances on each call.
		void push(uint64_t & o, int64_t const v)
		{
			if (o < V.size())
				V[o] = v;
			else
				V.push_back(v);
			++o;
		}
	};

	[[noreturn]] void fail(char const * msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}
}

namespace tarvic
{
	namespace alnio
	{
		BamIndex::BamIndex(std::istream & in) : min_shift(14), depth(5), refs()
		{
			init(in);
		}

		BamIndex::unique_ptr_type BamIndex::readIndexFile(std::string const & indexname)
		{
			tarvic::aio::InputStreamInstance ISI(indexname);
			// CSI files (and sometimes BAI files) from other tools are BGZF compressed
			int const c0 = ISI.get();
			// The second byte is only peeked at, so a single unget is enough to return to the
			// start of the file.
			int const c1 = (c0 == std::istream::traits_type::eof()) ? c0 : ISI.peek();
			if (c0 != std::istream::traits_type::eof())
				ISI.unget();
			// Probing an empty or one-byte file runs into its end; the flags are dropped so that
			// init starts on a usable stream and reports the short magic itself.
			ISI.clear();
			if (c0 == 0x1f && c1 == 0x8b)
			{
				tarvic::lz::BgzfInflateStream bgzf(ISI);
				return unique_ptr_type(new BamIndex(bgzf));
			}
			return unique_ptr_type(new BamIndex(ISI));
		}

		BamIndex::BamIndex(std::string const & filename) : min_shift(14), depth(5), refs()
		{
			std::string const base = tarvic::util::OutputFileNameTools::clipOff(filename, ".bam");
			// For "x.bam" the order is x.csi, x.bam.csi, x.bai, x.bam.bai, x.bam, so a CSI file
			// wins over a BAI file.
			std::string const candidates[] = { base + ".csi", filename + ".csi", base + ".bai", filename + ".bai", filename };
			// The first name that opens decides: if its content turns out to be invalid, the
			// exception leaves the constructor and no later candidate is tried.
			for (auto const & name : candidates)
				if (tarvic::aio::InputStreamFactoryContainer::tryOpen(name))
				{
					*this = std::move(*readIndexFile(name));
					return;
				}
			tarvic::exception::TarvicException se;
			se.getStream() << "BamIndex::BamIndex(std::string const &): Cannot find index " << filename << std::endl;
			se.finish();
			throw se;
		}

		uint64_t BamIndex::getLEInteger(std::istream & in, unsigned int const length)
		{
			uint64_t v = 0;
			for (unsigned int i = 0; i < length; ++i)
			{
				int const c = in.get();
				if (c == std::istream::traits_type::eof())
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Failed to little endian number of length " << length << " in BamIndex::getLEInteger." << std::endl;
					se.finish();
					throw se;
				}
				// The bytes 10 01 00 00 (hex) give 0x10 + (0x01 << 8) = 272. The widening to 64
				// bits must come before the shift, which reaches 56 for the last byte of an 8 byte
				// number; length must not exceed 8.
				v |= static_cast<uint64_t>(static_cast<uint8_t>(c)) << (8 * i);
			}
			return v;
		}

		void BamIndex::init(std::istream & in)
		{
			char magic[4];
			in.read(magic, 4);
			if (!in || in.gcount() != 4)
				fail("[E] Failed to read magic (first four bytes) in BamIndex::init.");

			bool csi = false;
			if (magic[0] == 'B' && magic[1] == 'A' && magic[2] == 'I' && magic[3] == 1)
			{
				// BAI stores no binning parameters; its scheme is fixed at windows of 2^14 = 16384
				// bases and five levels below bin 0.
				min_shift = 14;
				depth = 5;
			}
			else if (magic[0] == 'C' && magic[1] == 'S' && magic[2] == 'I' && magic[3] == 1)
			{
				csi = true;
				min_shift = static_cast<uint32_t>(getLEInteger(in, 4));
				depth = static_cast<uint32_t>(getLEInteger(in, 4));
				uint64_t const l_aux = getLEInteger(in, 4);
				for (uint64_t i = 0; i < l_aux; ++i)
					if (in.get() == std::istream::traits_type::eof())
						fail("[E] BamIndex::init: found EOF/error while reading aux data");
				// bins numbers and shifts beyond these make no sense and would overflow the bin arithmetic
				if (depth > 10 || min_shift + 3 * depth > 62)
					fail("[E] BamIndex::init: invalid CSI binning parameters");
			}
			else
				fail("[E] BamIndex::init: unknown file format (neither bai nor csi)");

			uint64_t const n_ref = getLEInteger(in, 4);
			std::vector<BamIndexRef> nrefs;
			// the counts come from the file: the vectors grow with the data read, never ahead of it
			for (uint64_t r = 0; r < n_ref; ++r)
			{
				BamIndexRef ref;
				uint64_t const n_bin = getLEInteger(in, 4);
				for (uint64_t b = 0; b < n_bin; ++b)
				{
					BamIndexBin bin(static_cast<uint32_t>(getLEInteger(in, 4)));
					// A CSI bin carries an 8 byte offset before its chunk count. The queries do
					// not use it, but it must be read to stay in step with the format.
					if (csi)
						getLEInteger(in, 8);
					uint64_t const n_chunk = getLEInteger(in, 4);
					for (uint64_t c = 0; c < n_chunk; ++c)
					{
						uint64_t const beg = getLEInteger(in, 8);
						uint64_t const end = getLEInteger(in, 8);
						bin.chunks.push_back(chunk_type(beg, end));
					}
					ref.bins.push_back(std::move(bin));
				}
				// getBin needs ascending bin numbers, which the file need not provide.
				std::stable_sort(ref.bins.begin(), ref.bins.end());
				if (!csi)
				{
					uint64_t const n_intv = getLEInteger(in, 4);
					for (uint64_t i = 0; i < n_intv; ++i)
						ref.linear.intervals.push_back(getLEInteger(in, 8));
				}
				nrefs.push_back(std::move(ref));
			}
			// Assigned only after the whole index was read, so a throw above leaves refs
			// untouched. Data behind the last reference stays unread.
			refs = std::move(nrefs);
		}

		BamIndexBin const * BamIndex::getBin(int64_t const refid, uint64_t const bin) const
		{
			if (refid < 0 || static_cast<uint64_t>(refid) >= refs.size())
				return nullptr;
			std::vector<BamIndexBin> const & B = refs[refid].bins;
			// Finds the first bin whose number is not below the wanted one, which may be a larger
			// one; hence the equality test afterwards. The returned pointer refers into refs and
			// lives only as long as that vector is unchanged.
			auto it = std::lower_bound(B.begin(), B.end(), bin, [](BamIndexBin const & a, uint64_t const b) { return a.bin < b; });
			if (it == B.end() || it->bin != bin)
				return nullptr;
			return &*it;
		}

		uint64_t BamIndex::reg2bins(int64_t const refid, int64_t beg, int64_t end, std::vector<BamIndexBin const *> & out) const
		{
			out.clear();
			if (refid < 0 || static_cast<uint64_t>(refid) >= refs.size())
				return 0;
			// a start before the reference (position 0 or an empty number in a range) means its start
			if (beg < 0)
				beg = 0;
			// keep the bin arithmetic inside the binning scheme's address space
			int64_t const limit = static_cast<int64_t>(1) << (min_shift + 3 * depth);
			// With min_shift 14 and depth 5 the limit is 2^29 = 536870912. A region starting at or
			// beyond it becomes empty here and yields no bins.
			if (end > limit)
				end = limit;
			if (end <= beg)
				return 0;
			BinList L;
			uint64_t const n = BamAlignmentReg2Bin::reg2bins(beg, end, L, min_shift, depth);
			bool havezero = false;
			for (uint64_t i = 0; i < n; ++i)
			{
				if (L.V[i] == 0)
					havezero = true;
				BamIndexBin const * b = getBin(refid, static_cast<uint64_t>(L.V[i]));
				if (b)
					out.push_back(b);
			}
			// bin 0 holds records crossing a level-1 boundary; they may overlap any region
			if (!havezero)
			{
				// Bin 0 lands at the end of out in this case, so callers must not expect the
				// result to be ordered by bin number.
				BamIndexBin const * b = getBin(refid, 0);
				if (b)
					out.push_back(b);
			}
			return out.size();
		}

		std::vector<BamIndex::chunk_type> BamIndex::reg2chunks(int64_t const refid, int64_t const beg, int64_t const end) const
		{
			std::vector<BamIndexBin const *> bins;
			reg2bins(refid, beg, end, bins);
			std::vector<chunk_type> C;
			for (BamIndexBin const * b : bins)
				C.insert(C.end(), b->chunks.begin(), b->chunks.end());
			// The merge below compares a chunk with the last merged one only, which is enough once
			// the chunks ascend by their begin.
			std::sort(C.begin(), C.end());
			std::vector<chunk_type> M;
			for (chunk_type const & c : C)
			{
				// The chunks (100,200), (200,300), (400,500) become (100,300), (400,500). The
				// maximum keeps the larger end when a chunk lies inside the previous one, as
				// (200,300) does in (100,500).
				if (!M.empty() && c.first <= M.back().second)
					M.back().second = std::max(M.back().second, c.second);
				else
					M.push_back(c);
			}
			return M;
		}
	}
}
