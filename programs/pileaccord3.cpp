// pileaccord3: the pile-up of a coordinate-sorted alignment stream, one text line per reference
// position and per insert column before it, with the base counts and a consensus symbol chosen by
// weighted votes. With reference=<FASTA> (and its .fai) each consensus is compared with the
// reference and accuracy counters and depth histograms go to standard error at the end; with
// outputprefix=<p> the consensus of every covered reference is written to the FASTA file p_<name>.
//
// Used records: mapped, not QC-failed, with a stored sequence. Secondary, supplementary and
// duplicate records are piled up like any other. Positions are 0-based. Only positions that a read
// aligns a base or a deletion to (or places an insertion before) get a line: reference skips (N)
// and uncovered positions make none.
//
// The input must be sorted by coordinate: a used record whose reference or position goes back
// would write (and, with outputprefix, overwrite) positions twice, so it ends the run with an error.
#include <orvane/KeyValueProgram.hpp>
#include <tarvic/aio/InputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastAIndex.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/Histogram.hpp>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
	[[noreturn]] void throwMessage(std::string const & text)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "[E] pileaccord3: " << text << std::endl;
		se.finish();
		throw se;
	}

	// A reused text buffer written through a raw pointer: reserve(n) makes room for n more
	// characters, which the put calls then fill without checks.
	struct LineText
	{
		std::vector<char> buf;
		char * p = nullptr;

		void clear()
		{
			if (buf.empty())
				buf.resize(4096);
			p = buf.data();
		}
		uint64_t size() const { return static_cast<uint64_t>(p - buf.data()); }
		char const * data() const { return buf.data(); }
		void reserve(uint64_t const n)
		{
			uint64_t const used = size();
			if (buf.size() - used < n)
			{
				buf.resize(std::max<uint64_t>(2 * buf.size(), used + n));
				p = buf.data() + used;
			}
		}
		void put(char const c) { *p++ = c; }
		void put(char const * s, uint64_t const n)
		{
			std::copy(s, s + n, p);
			p += n;
		}
		template<typename number_type>
		void putNumber(number_type const v) { p = std::to_chars(p, p + 24, v).ptr; }
	};

	// count × 100 / total in the default stream format (six significant digits); the texts of
	// totals below 256 are formatted once and kept, as the same few fractions recur on every line
	struct PercentageText
	{
		static constexpr uint64_t small = 256;
		static constexpr uint64_t width = 24;
		std::vector<char> text;
		std::vector<uint8_t> len;

		PercentageText() : text(small * small * width), len(small * small, 0) {}

		static uint64_t format(char * p, uint64_t const count, uint64_t const total)
		{
			double const v = static_cast<double>(count) * 100.0 / static_cast<double>(total);
			return static_cast<uint64_t>(std::to_chars(p, p + width, v, std::chars_format::general, 6).ptr - p);
		}

		void put(LineText & line, uint64_t const count, uint64_t const total)
		{
			if (count < small && total < small)
			{
				uint64_t const i = total * small + count;
				char * const t = text.data() + i * width;
				if (!len[i])
					len[i] = static_cast<uint8_t>(format(t, count, total));
				line.put(t, len[i]);
			}
			else
				line.p += format(line.p, count, total);
		}
	};

	// Vote tables indexed by symbol byte: M the weight of one vote, C the votes of the line being
	// written (all 0 between lines). line and percent are the reused text of one entry's lines.
	struct ConsensusAux
	{
		tarvic::autoarray::AutoArray<uint64_t> M;
		tarvic::autoarray::AutoArray<uint64_t> C;
		LineText line;
		PercentageText percent;

		ConsensusAux() : M(256, false), C(256, true)
		{
			std::fill(M.begin(), M.end(), 1);
		}

		bool votesAreZero() const
		{
			return std::all_of(C.begin(), C.end(), [](uint64_t const v) { return v == 0; });
		}
	};

	struct ConsensusAccuracy
	{
		uint64_t matches;
		uint64_t mismatches;
		uint64_t insertions;
		uint64_t deletions;
		uint64_t refbasesprocessed;
		uint64_t refbasesexpected;
		tarvic::util::Histogram histogram;

		ConsensusAccuracy() : matches(0), mismatches(0), insertions(0), deletions(0), refbasesprocessed(0), refbasesexpected(0), histogram(256) {}
		explicit ConsensusAccuracy(uint64_t const length)
		: matches(0), mismatches(0), insertions(0), deletions(0), refbasesprocessed(0), refbasesexpected(length), histogram(256) {}

		ConsensusAccuracy & operator+=(ConsensusAccuracy const & o)
		{
			matches += o.matches;
			mismatches += o.mismatches;
			insertions += o.insertions;
			deletions += o.deletions;
			refbasesprocessed += o.refbasesprocessed;
			refbasesexpected += o.refbasesexpected;
			histogram.merge(o.histogram);
			return *this;
		}

		// (mismatches + insertions + deletions + missing reference bases) / (that + matches).
		// Positions past the end of the reference (a read hanging over it, an insertion after
		// its last base) make refbasesprocessed exceed refbasesexpected: the missing count is
		// then 0, and the sum is taken in floating point, so nothing wraps around.
		double errorRate() const
		{
			double const missing = refbasesexpected > refbasesprocessed ? static_cast<double>(refbasesexpected - refbasesprocessed) : 0.0;
			double const f = static_cast<double>(mismatches) + static_cast<double>(insertions) + static_cast<double>(deletions) + missing;
			return f / (f + static_cast<double>(matches));
		}
	};

	std::ostream & operator<<(std::ostream & out, ConsensusAccuracy const & A)
	{
		return out << "ConsensusAccuracy("
			<< "matches=" << A.matches << ","
			<< "mismatches=" << A.mismatches << ","
			<< "insertions=" << A.insertions << ","
			<< "deletions=" << A.deletions << ","
			<< "refbasesprocessed=" << A.refbasesprocessed << ","
			<< "refbasesexpected=" << A.refbasesexpected << ","
			<< "refmissing=" << static_cast<int64_t>(A.refbasesexpected - A.refbasesprocessed) << ","
			<< "errorrate=" << A.errorRate() << ")";
	}

	// One read base (or ("*", 0) for a deletion or pad); ordered by base, then quality.
	typedef std::pair<char, uint8_t> BaseEntry;

	struct HeapEntry
	{
		std::vector<std::vector<BaseEntry>> inserts;
		std::vector<BaseEntry> bases;
		uint64_t trailinginserts;

		HeapEntry() : inserts(), bases(), trailinginserts(0) {}

		void reset()
		{
			inserts.clear();
			bases.clear();
			trailinginserts = 0;
		}

		// The symbol with the largest vote when exactly one cell holds it, else "N".
		static char getConsensusBase(ConsensusAux const & caux)
		{
			uint64_t maxv = 0;
			uint64_t maxc = 0;
			int sym = 'N';
			for (int i = 0; i < 256; ++i)
			{
				uint64_t const v = caux.C[i];
				if (v > maxv || maxc == 0)
				{
					maxv = v;
					maxc = 1;
					sym = i;
				}
				else if (v == maxv)
					maxc += 1;
			}
			return maxc == 1 ? static_cast<char>(sym) : 'N';
		}

		// The symbols of the line are distinct, in S[0, n); all other cells of C are 0, so a
		// maximum of 0 is held by every cell.
		static char getConsensusBase(ConsensusAux const & caux, char const * S, uint64_t const n)
		{
			uint64_t maxv = 0;
			uint64_t maxc = 0;
			char sym = 'N';
			for (uint64_t i = 0; i < n; ++i)
			{
				uint64_t const v = caux.C[static_cast<uint8_t>(S[i])];
				if (v > maxv)
				{
					maxv = v;
					maxc = 1;
					sym = S[i];
				}
				else if (v == maxv)
					maxc += 1;
			}
			char const r = (maxv != 0 && maxc == 1) ? sym : 'N';
			assert(r == getConsensusBase(caux));
			return r;
		}

		// at most the text of one run: "(", symbol, ",", count, ",", percentage, ")"
		static constexpr uint64_t runTextMax = 4 + 24 + PercentageText::width;

		static void putRun(ConsensusAux & caux, char const sym, uint64_t const count, uint64_t const total)
		{
			LineText & line = caux.line;
			line.put('(');
			line.put(sym);
			line.put(',');
			line.putNumber(count);
			line.put(',');
			caux.percent.put(line, count, total);
			line.put(')');
		}

		// Writes the run list of the sorted list L, adds its votes to C and appends the run
		// symbols to S; returns the new number of symbols in S.
		static uint64_t putRunsAndVote(std::vector<BaseEntry> const & L, ConsensusAux & caux, char * S, uint64_t ns)
		{
			uint64_t const n = L.size();
			caux.line.reserve(runTextMax * std::min<uint64_t>(n, 256) + 8);
			uint64_t i = 0;
			while (i < n)
			{
				char const sym = L[i].first;
				uint64_t j = i + 1;
				while (j < n && L[j].first == sym)
					++j;
				putRun(caux, sym, j - i, n);
				caux.C[static_cast<uint8_t>(sym)] += (j - i) * caux.M[static_cast<uint8_t>(sym)];
				S[ns++] = sym;
				i = j;
			}
			return ns;
		}

		static void takeBackVotes(ConsensusAux & caux, char const * S, uint64_t const ns)
		{
			for (uint64_t i = 0; i < ns; ++i)
				caux.C[static_cast<uint8_t>(S[i])] = 0;
		}

		// reference name, position and offset, each followed by a tab; leaves room for the
		// fields after the run list
		static void putLineStart(LineText & line, std::string const & refname, uint64_t const pos, int64_t const offset)
		{
			line.reserve(refname.size() + 2 * 24 + 3 + runTextMax + 8);
			line.put(refname.data(), refname.size());
			line.put('\t');
			line.putNumber(pos);
			line.put('\t');
			line.putNumber(offset);
			line.put('\t');
		}

		void insertColumnsToLine(LineText & line, uint64_t const pos, std::string const & refname, ConsensusAux & caux, ConsensusAccuracy * acc, std::string * consensus) const
		{
			uint64_t const span = bases.size() + trailinginserts;
			uint64_t maxlen = 0;
			for (auto const & I : inserts)
				maxlen = std::max<uint64_t>(maxlen, I.size());

			std::vector<uint64_t> active(inserts.size());
			for (uint64_t i = 0; i < active.size(); ++i)
				active[i] = i;
			std::vector<BaseEntry> column;
			char S[258];

			for (uint64_t k = 0; !active.empty(); ++k)
			{
				column.clear();
				uint64_t o = 0;
				for (uint64_t const a : active)
				{
					column.push_back(inserts[a][k]);
					if (inserts[a].size() > k + 1)
						active[o++] = a;
				}
				active.resize(o);
				std::sort(column.begin(), column.end());

				putLineStart(line, refname, pos, static_cast<int64_t>(k) - static_cast<int64_t>(maxlen));
				uint64_t ns = 0;
				if (column.size() < span)
				{
					uint64_t const missing = span - column.size();
					caux.C[static_cast<uint8_t>('*')] += missing * caux.M[static_cast<uint8_t>('*')];
					putRun(caux, '*', missing, column.size());
					S[ns++] = '*';
				}
				uint64_t const first = ns;
				ns = putRunsAndVote(column, caux, S, ns);
				// a pad run repeats the "*" of the missing reads: scan each symbol once
				if (first == 1)
					for (uint64_t i = first; i < ns; ++i)
						if (S[i] == '*')
						{
							std::copy(S + i + 1, S + ns, S + i);
							ns -= 1;
							break;
						}
				char const cons = getConsensusBase(caux, S, ns);
				line.put('\t');
				line.put(cons);
				line.put('\n');
				if (cons != '*')
				{
					if (consensus)
						consensus->push_back(cons);
					if (acc)
						acc->insertions += 1;
				}
				takeBackVotes(caux, S, ns);
			}
		}

		// Writes the insert-column lines and the position line, updates the counters and appends
		// the consensus symbols; bases is left sorted.
		void toStream(
			std::ostream & out, uint64_t const pos, std::string const & refname, int const refbase,
			ConsensusAux & caux, ConsensusAccuracy * acc, std::string * consensus)
		{
			LineText & line = caux.line;
			line.clear();
			if (!inserts.empty())
				insertColumnsToLine(line, pos, refname, caux, acc, consensus);

			std::sort(bases.begin(), bases.end());
			char S[256];
			putLineStart(line, refname, pos, 0);
			uint64_t const ns = putRunsAndVote(bases, caux, S, 0);
			char const cons = getConsensusBase(caux, S, ns);
			line.put('\t');
			if (refbase != -1)
				line.put(static_cast<char>(refbase));
			line.put('\t');
			line.put(cons);
			line.put('\n');

			if (acc)
			{
				if (cons == '*')
				{
					acc->deletions += 1;
					acc->histogram(0);
				}
				else if (refbase != -1)
				{
					bool const acgt = cons == 'A' || cons == 'C' || cons == 'G' || cons == 'T' || cons == 'a' || cons == 'c' || cons == 'g' || cons == 't';
					if (acgt && refbase == cons)
						acc->matches += 1;
					else
						acc->mismatches += 1;
					acc->histogram(bases.size());
				}
				acc->refbasesprocessed += 1;
			}
			if (consensus && cons != '*')
				consensus->push_back(cons);
			takeBackVotes(caux, S, ns);
			assert(caux.votesAreZero());
			out.write(line.data(), static_cast<std::streamsize>(line.size()));
		}
	};

	// The open pile-up of one reference. Entries of positions [lo, hi) sit in a ring of slots,
	// each present or not; lo only grows, so only the window of overlapping reads is held. The
	// ring grows up to maxslots; an entry further ahead (after a long deletion or reference skip)
	// waits in an ordered map instead, so that a read spanning a whole chromosome costs one map
	// entry rather than a slot per position. A position is in the ring or in the map, never both.
	struct PileUpWindow
	{
		struct Slot
		{
			HeapEntry entry;
			bool present = false;
		};

		static constexpr uint64_t maxslots = 1ull << 16;
		std::vector<Slot> slots;
		std::map<uint64_t, HeapEntry> far;
		uint64_t lo = 0;
		uint64_t hi = 0;

		PileUpWindow() : slots(1024) {}

		void restart(uint64_t const pos)
		{
			assert(empty());
			lo = hi = pos;
		}

		bool empty() const { return lo == hi && far.empty(); }
		uint64_t mask() const { return slots.size() - 1; }

		void grow(uint64_t const need)
		{
			uint64_t n = slots.size();
			while (n < need)
				n *= 2;
			std::vector<Slot> nslots(n);
			for (uint64_t p = lo; p < hi; ++p)
				std::swap(nslots[p & (n - 1)], slots[p & mask()]);
			slots.swap(nslots);
		}

		HeapEntry & at(uint64_t const p)
		{
			assert(p >= lo);
			if (!far.empty() && p >= far.begin()->first)
			{
				auto const it = far.find(p);
				if (it != far.end())
					return it->second;
			}
			if (p - lo >= slots.size())
			{
				if (p - lo >= maxslots)
					return far[p];
				grow(p - lo + 1);
			}
			Slot & S = slots[p & mask()];
			S.present = true;
			hi = std::max(hi, p + 1);
			return S.entry;
		}

		template<typename F>
		void flushFarBelow(uint64_t const limit, F && f)
		{
			while (!far.empty() && far.begin()->first < limit)
			{
				f(far.begin()->first, far.begin()->second);
				far.erase(far.begin());
			}
		}

		// calls f(p, entry) for every present position below limit in ascending order, then
		// drops them; afterwards lo is at least limit
		template<typename F>
		void flushBelow(uint64_t const limit, F && f)
		{
			uint64_t const e = std::min(limit, hi);
			for (; lo < e; ++lo)
			{
				Slot & S = slots[lo & mask()];
				if (S.present)
				{
					flushFarBelow(lo, f);
					f(lo, S.entry);
					S.entry.reset();
					S.present = false;
				}
			}
			flushFarBelow(limit, f);
			if (lo < limit)
				lo = hi = limit;
		}

		template<typename F>
		void flushAll(F && f)
		{
			flushBelow(far.empty() ? hi : std::max(hi, far.rbegin()->first + 1), f);
		}
	};

	struct Settings
	{
		int verbose;
		std::string reference;
		std::string outputprefix;
		double mult[5]; // amult, cmult, gmult, tmult, padmult
	};

	// weight = floor(0.5 + multiplier / maxmult × 65536); negative, non-finite or all-zero
	// multipliers leave the weights undefined and are refused
	void fillWeights(Settings const & S, ConsensusAux & caux)
	{
		static char const * const names[5] = { "amult", "cmult", "gmult", "tmult", "padmult" };
		double maxmult = 0;
		for (unsigned int i = 0; i < 5; ++i)
		{
			if (!std::isfinite(S.mult[i]) || S.mult[i] < 0)
				throwMessage(std::string("the multiplier ") + names[i] + " must be a finite number of at least 0");
			maxmult = std::max(maxmult, S.mult[i]);
		}
		if (maxmult <= 0)
			throwMessage("at least one of amult, cmult, gmult, tmult and padmult must be above 0");

		static char const * const syms[5] = { "Aa", "Cc", "Gg", "Tt", "*" };
		for (unsigned int i = 0; i < 5; ++i)
		{
			uint64_t const w = static_cast<uint64_t>(std::floor(0.5 + S.mult[i] / maxmult * 65536.0));
			for (char const * c = syms[i]; *c; ++c)
				caux.M[static_cast<uint8_t>(*c)] = w;
		}
	}

	void checkOutputName(std::string const & name)
	{
		if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
			throwMessage("reference name " + name + " contains \"/\" or \"..\": refusing to build a consensus file name from it");
	}

	void writeConsensusFile(std::string const & prefix, std::string const & name, std::string const & text)
	{
		std::string const fn = prefix + "_" + name;
		std::shared_ptr<std::ostream> out = tarvic::aio::OutputStreamFactoryContainer::constructStream(fn);
		*out << '>' << name << '\n';
		out->write(text.data(), static_cast<std::streamsize>(text.size()));
		*out << '\n';
		out->flush();
		if (!*out)
			throwMessage("failed to write consensus file " + fn);
	}

	void checkStdout()
	{
		if (!std::cout)
			throwMessage("failed to write to standard output");
	}

	// The state of the run between records: the current reference, the loaded FASTA sequence,
	// the accuracy counters and the consensus text.
	struct PileAccord
	{
		Settings const & settings;
		tarvic::alnio::BamHeader const & header;
		ConsensusAux caux;
		PileUpWindow pile;
		int64_t curid = -1;
		std::string curname = "*";
		uint64_t lastpos = 0;

		tarvic::fastx::FastAIndex::unique_ptr_type fai;
		std::shared_ptr<std::istream> fasta;
		int64_t loadedid = -1;
		tarvic::autoarray::AutoArray<char> refseq;
		std::map<int64_t, ConsensusAccuracy> accuracy;
		ConsensusAccuracy * acc = nullptr;

		std::unique_ptr<std::string> consensus;
		int64_t consensusid = -1;
		std::string consensusname;
		uint64_t written = 0;

		PileAccord(Settings const & rsettings, tarvic::alnio::BamHeader const & rheader) : settings(rsettings), header(rheader)
		{
			fillWeights(settings, caux);
			if (!settings.reference.empty())
			{
				fai = tarvic::fastx::FastAIndex::load(settings.reference + ".fai");
				fasta = tarvic::aio::InputStreamFactoryContainer::constructStream(settings.reference);
			}
		}

		void finishConsensus()
		{
			if (consensus)
			{
				writeConsensusFile(settings.outputprefix, consensusname, *consensus);
				consensus.reset();
			}
		}

		void writePosition(uint64_t const p, HeapEntry & E)
		{
			if (!settings.outputprefix.empty() && consensusid != curid)
			{
				finishConsensus();
				consensus = std::make_unique<std::string>();
				consensusid = curid;
				consensusname = curname;
			}
			if (fai && loadedid != curid)
			{
				int64_t const seqid = static_cast<int64_t>(fai->getSequenceIdByName(curname));
				refseq = fai->readSequence(*fasta, seqid);
				loadedid = curid;
				auto it = accuracy.find(curid);
				if (it == accuracy.end())
					it = accuracy.emplace(curid, ConsensusAccuracy(refseq.size())).first;
				acc = &it->second;
			}
			int const refbase = (fai && p < refseq.size()) ? static_cast<int>(static_cast<signed char>(refseq[p])) : -1;
			E.toStream(std::cout, p, curname, refbase, caux, acc, consensus.get());
			if ((++written & 0xFFFF) == 0)
				checkStdout();
		}

		void flushBelow(uint64_t const limit)
		{
			pile.flushBelow(limit, [this](uint64_t const p, HeapEntry & E) { writePosition(p, E); });
		}

		void flushAll()
		{
			pile.flushAll([this](uint64_t const p, HeapEntry & E) { writePosition(p, E); });
		}

		// flush, and the reference and order checks, for a used record at (refid, pos)
		void startRecord(tarvic::alnio::BamAlignment const & algn)
		{
			int64_t const refid = algn.getRefID();
			int64_t const pos = algn.getPos();
			if (refid < 0 || refid >= static_cast<int64_t>(header.getNumRef()) || pos < 0)
				throwMessage(std::string("mapped record ") + algn.getName() + " has no valid reference position (reference id "
					+ std::to_string(refid) + ", position " + std::to_string(pos) + ")");
			if (refid == curid)
			{
				if (static_cast<uint64_t>(pos) < lastpos)
					throwMessage(std::string("the input is not sorted by coordinate: record ") + algn.getName() + " at position "
						+ std::to_string(pos) + " of " + curname + " comes after a record at position " + std::to_string(lastpos));
				flushBelow(static_cast<uint64_t>(pos));
			}
			else
			{
				if (refid < curid)
					throwMessage(std::string("the input is not sorted by coordinate: record ") + algn.getName() + " on reference "
						+ header.getRefIDName(refid) + " comes after records on reference " + curname);
				flushAll();
				curid = refid;
				curname = header.getRefIDName(refid);
				if (!settings.outputprefix.empty())
					checkOutputName(curname);
				pile.restart(static_cast<uint64_t>(pos));
			}
			lastpos = static_cast<uint64_t>(pos);
		}

		void finish()
		{
			flushAll();
			finishConsensus();
			std::cout.flush();
			checkStdout();
		}
	};

	// Walks the CIGAR of one used record and adds its bases, deletions and insertions to the
	// pile-up. The buffers are reused from record to record.
	struct RecordPiler
	{
		tarvic::autoarray::AutoArray<tarvic::alnio::BamAlignmentDecoderBase::cigar_operation> cigar;
		tarvic::autoarray::AutoArray<char> read;
		tarvic::autoarray::AutoArray<char> qual;
		std::vector<BaseEntry> pending;

		static void attach(PileUpWindow & pile, uint64_t const p, std::vector<BaseEntry> & pending)
		{
			if (!pending.empty())
			{
				pile.at(p).inserts.push_back(std::move(pending));
				pending.clear();
			}
		}

		void add(tarvic::alnio::BamAlignment const & algn, PileUpWindow & pile)
		{
			uint64_t const ncigar = algn.getCigarOperations(cigar);
			uint64_t const lseq = algn.decodeRead(read);
			algn.decodeQual(qual);

			uint64_t qlen = 0;
			for (uint64_t i = 0; i < ncigar; ++i)
				switch (cigar[i].first)
				{
					case tarvic::alnio::TARVIC_ALNIO_CMATCH:
					case tarvic::alnio::TARVIC_ALNIO_CINS:
					case tarvic::alnio::TARVIC_ALNIO_CSOFT_CLIP:
					case tarvic::alnio::TARVIC_ALNIO_CEQUAL:
					case tarvic::alnio::TARVIC_ALNIO_CDIFF:
						qlen += static_cast<uint64_t>(cigar[i].second);
						break;
					default:
						break;
				}
			if (qlen != lseq)
				throwMessage(std::string("record ") + algn.getName() + ": its CIGAR " + algn.getCigarString() + " covers "
					+ std::to_string(qlen) + " read bases, but its sequence has " + std::to_string(lseq));

			uint64_t readpos = 0;
			uint64_t refpos = static_cast<uint64_t>(algn.getPos());
			pending.clear();
			for (uint64_t i = 0; i < ncigar; ++i)
			{
				uint64_t const len = static_cast<uint64_t>(cigar[i].second);
				switch (cigar[i].first)
				{
					case tarvic::alnio::TARVIC_ALNIO_CMATCH:
					case tarvic::alnio::TARVIC_ALNIO_CEQUAL:
					case tarvic::alnio::TARVIC_ALNIO_CDIFF:
						attach(pile, refpos, pending);
						for (uint64_t j = 0; j < len; ++j, ++readpos, ++refpos)
							pile.at(refpos).bases.emplace_back(read[readpos], static_cast<uint8_t>(qual[readpos]));
						break;
					case tarvic::alnio::TARVIC_ALNIO_CINS:
						for (uint64_t j = 0; j < len; ++j, ++readpos)
							pending.emplace_back(read[readpos], static_cast<uint8_t>(qual[readpos]));
						break;
					case tarvic::alnio::TARVIC_ALNIO_CDEL:
						attach(pile, refpos, pending);
						for (uint64_t j = 0; j < len; ++j, ++refpos)
							pile.at(refpos).bases.emplace_back('*', 0);
						break;
					case tarvic::alnio::TARVIC_ALNIO_CREF_SKIP:
						attach(pile, refpos, pending);
						refpos += len;
						break;
					case tarvic::alnio::TARVIC_ALNIO_CSOFT_CLIP:
						readpos += len;
						break;
					case tarvic::alnio::TARVIC_ALNIO_CPAD:
						for (uint64_t j = 0; j < len; ++j)
							pending.emplace_back('*', 0);
						break;
					default:
						break;
				}
			}
			if (!pending.empty())
			{
				HeapEntry & E = pile.at(refpos);
				E.inserts.push_back(std::move(pending));
				E.trailinginserts += 1;
				pending.clear();
			}
			assert(readpos == lseq);
		}
	};

	void printHistogram(std::ostream & err, std::string const & name, tarvic::util::Histogram const & H)
	{
		std::map<uint64_t, uint64_t> const M = H.get();
		uint64_t total = 0;
		double sum = 0;
		for (auto const & P : M)
		{
			total += P.second;
			sum += static_cast<double>(P.first) * static_cast<double>(P.second);
		}
		double const dtotal = static_cast<double>(total);
		uint64_t cum = 0;
		for (auto const & P : M)
		{
			cum += P.second;
			err << "H[" << name << "," << P.first << ",+]" << "\t" << P.second << "\t" << P.second / dtotal << "\t" << cum << "\t" << cum / dtotal << "\n";
		}
		cum = 0;
		for (auto it = M.rbegin(); it != M.rend(); ++it)
		{
			cum += it->second;
			err << "H[" << name << "," << it->first << ",-]" << "\t" << it->second << "\t" << it->second / dtotal << "\t" << cum << "\t" << cum / dtotal << "\n";
		}
		err << "H[" << name << ",avg]\t" << sum / dtotal << "\n";
	}

	void printAccuracy(std::ostream & err, tarvic::alnio::BamHeader const & header, std::map<int64_t, ConsensusAccuracy> const & accuracy)
	{
		ConsensusAccuracy total;
		for (auto const & P : accuracy)
		{
			std::string const name = header.getRefIDName(P.first);
			err << name << "\t" << P.second << "\n";
			printHistogram(err, name, P.second.histogram);
			total += P.second;
		}
		if (!accuracy.empty())
		{
			err << "all\t" << total << "\n";
			printHistogram(err, "all", total.histogram);
		}
		err.flush();
	}

	int pileaccord2(tarvic::util::ArgInfo const & arginfo)
	{
		Settings settings;
		settings.verbose = arginfo.getValue<int>("verbose", 1);
		settings.reference = arginfo.getUnparsedValue("reference", "");
		settings.outputprefix = arginfo.getUnparsedValue("outputprefix", "");
		settings.mult[0] = arginfo.getValue<double>("amult", 1);
		settings.mult[1] = arginfo.getValue<double>("cmult", 1);
		settings.mult[2] = arginfo.getValue<double>("gmult", 1);
		settings.mult[3] = arginfo.getValue<double>("tmult", 1);
		settings.mult[4] = arginfo.getValue<double>("padmult", 1);

		std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> wrapper(
			tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(arginfo, false, nullptr, std::cin));
		tarvic::alnio::BamAlignmentDecoder & decoder = wrapper->getDecoder();
		tarvic::alnio::BamHeader const & header = decoder.getHeader();
		tarvic::alnio::BamAlignment const & algn = decoder.getAlignment();

		PileAccord state(settings, header);
		RecordPiler piler;
		uint64_t c = 0;

		while (decoder.readAlignment())
		{
			if (algn.isMapped() && !algn.isQCFail() && algn.getLseq() > 0)
			{
				state.startRecord(algn);
				piler.add(algn, state.pile);
			}
			if (settings.verbose && ((++c) & ((1ull << 20) - 1)) == 0)
				std::cerr << "[V] " << c << std::endl;
		}

		state.finish();
		printAccuracy(std::cerr, header, state.accuracy);
		return 0;
	}

	orvane::KeyValueProgram::entries_type entries()
	{
		return {
			{ "verbose=<[1]>", "print progress report" },
			{ "disablevalidation=<[0]>", "disable input validation (default is 0)" },
			{ "inputformat=<[bam]>", "input format (" + tarvic::alnio::BamMultiAlignmentDecoderFactory::getValidInputFormats() + ")" },
			{ "I=<[stdin]>", "input filename (standard input if unset)" },
			{ "inputthreads=<[1]>", "input helper threads (for inputformat=bam only, default: 1)" },
			{ "reference=<>", "reference FastA (.fai file required, for cram i/o only)" },
			{ "range=<>", "coordinate range to be processed (for coordinate sorted indexed BAM input only)" },
		};
	}
}

int main(int argc, char * argv[])
{
	std::ios::sync_with_stdio(false);
	// keys read beside the help table's: the consensus files and the vote weights, and the rest of
	// the input factory's
	std::vector<std::string> morekeys = orvane::KeyValueProgram::getInputKeys();
	for (char const * k : { "outputprefix", "amult", "cmult", "gmult", "tmult", "padmult" })
		morekeys.push_back(k);
	return orvane::KeyValueProgram::run(argc, argv, entries, pileaccord2, morekeys);
}
