// featcover: read depth over the exons (or CDS parts) of a GTF annotation, per reference of a
// coordinate-sorted, indexed alignment file, with depth distribution, threshold, GC-bucket and
// sliding-window statistics, and summary lines over the whole run.
//
// Usage: featcover [options] <anno.gtf> <ref.fa>
//
// Every mapped alignment counts over its whole reference span (matches, deletions and skips).
// References run in parallel, one per loop iteration (longest first), each read through the
// index; each iteration collects its text and counts privately and hands them over once, so
// standard output and the statistics on standard error do not depend on the thread schedule.
// The packed reference (<ref.fa>.fabp) and the annotation cache (<anno.gtf>.feature_cache) are
// left beside the inputs for later runs; the packed reference is rebuilt when it is older than
// the FASTA file. Depth intervals go to temporary files (prefix -T), removed when done, at exit
// and on fatal signals.
#include <orvane/DepthInterval.hpp>
#include <orvane/DepthIntervalGetter.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/aio/SerialisedPeeker.hpp>
#include <tarvic/aio/StreamLock.hpp>
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastABPGenerator.hpp>
#include <tarvic/fastx/FastaBPDecoder.hpp>
#include <tarvic/fastx/GCContent.hpp>
#include <tarvic/gtf/BAMGTFMap.hpp>
#include <tarvic/gtf/GTFData.hpp>
#include <tarvic/gtf/ChromosomeExons.hpp>
#include <tarvic/math/IntegerInterval.hpp>
#include <tarvic/parallel/NumCpus.hpp>
#include <tarvic/parallel/ScopeStdMutex.hpp>
#include <tarvic/parallel/StdMutex.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>
#include <tarvic/util/FiniteSizeHeap.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <tarvic/util/MemUsage.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
	typedef tarvic::math::IntegerInterval<int64_t> closed_interval;
	typedef std::map<std::pair<uint64_t, uint64_t>, uint64_t> pair_count_map;
	typedef std::map<uint64_t, uint64_t> count_map;

	// depth thresholds of the [H], [HGC], [SUM_H] and [SUM_HGC] lines
	uint64_t const print[] = {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
	uint64_t const print_n = sizeof(print) / sizeof(print[0]);
	uint64_t const print_max = 100;
	double const Pfrac = 0.999;
	double const thresfrac = 0.999;
	uint64_t const gcWindowSize = 200;

	// Process-wide statistics over all references: (GC bucket, depth) -> positions, depth ->
	// positions, GC bucket -> positions up to the reference's 0.999 depth quantile and the sum
	// of their depths. Each has its own lock; a reference adds its counts once per table.
	tarvic::parallel::StdMutex GPGClock;
	pair_count_map GPGC;
	tarvic::parallel::StdMutex GPlock;
	count_map GP;
	tarvic::parallel::StdMutex GKGClock;
	count_map GKGC;
	tarvic::parallel::StdMutex GKSlock;
	count_map GKS;

	template<typename map_type>
	void addCounts(tarvic::parallel::StdMutex & lock, map_type & global, map_type const & local)
	{
		tarvic::parallel::ScopeStdMutex slock(lock);
		for (auto const & P : local)
			global[P.first] += P.second;
	}

	[[noreturn]] void fail(std::string const & message)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << message << std::endl;
		se.finish();
		throw se;
	}

	double fraction(uint64_t const a, uint64_t const b) { return static_cast<double>(a) / static_cast<double>(b); }
	double fractionOrOne(double const a, uint64_t const b) { return b ? a / static_cast<double>(b) : 1.0; }

	// the multiple of 5 nearest to 100 * the window's GC fraction, halves rounding up
	uint64_t gcBucket(tarvic::fastx::GCContent const & gc)
	{
		return 5 * static_cast<uint64_t>(0.5 + (100.0 * gc.getFrac()) / 5.0);
	}

	// Writes the threshold lines "prefix>=t\tremaining/total\tfraction" for every threshold t not
	// yet written (index k) that depth d reaches; d = largest value writes all that are left.
	void thresholdLines(std::ostream & err, std::string const & prefix, uint64_t & k, uint64_t const d,
		uint64_t const remaining, uint64_t const total)
	{
		for (; k < print_n && d >= print[k]; ++k)
			err << prefix << ">=" << print[k] << "\t" << remaining << "/" << total << "\t" << fraction(remaining, total) << "\n";
	}

	// The sequence of a packed reference file and its GC buckets.
	struct ReferenceSequence
	{
		tarvic::autoarray::AutoArray<char> seq;

		ReferenceSequence(std::string const & fabpname, uint64_t const refid, std::string const & refname)
		{
			tarvic::aio::InputStreamInstance in(fabpname);
			tarvic::fastx::FastaBPDecoder const decoder(in, false);
			std::string const name = decoder.getShortName(in, refid);
			if (name != refname)
				fail("[E] featcover: sequence " + std::to_string(refid) + " of " + fabpname + " is " + name
					+ ", but reference " + std::to_string(refid) + " of the alignment header is " + refname
					+ " (the FASTA file does not belong to the alignment input)");
			seq = decoder.decodeSequence(in, refid);
		}

		tarvic::fastx::GCContent window() const { return tarvic::fastx::GCContent(seq.begin(), seq.begin() + seq.size(), gcWindowSize); }

		uint64_t bucketAt(tarvic::fastx::GCContent & gc, uint64_t const p, std::string const & refname) const
		{
			if (p >= seq.size())
				fail("[E] featcover: exon position " + std::to_string(p) + " of reference " + refname
					+ " lies past the end of its sequence (length " + std::to_string(seq.size()) + ") in the FASTA file");
			while (gc.midPos() < p)
				gc.nextPos();
			return gcBucket(gc);
		}
	};

	// One reference's statistics pass over its depth file (exon pieces in position order).
	struct ReferenceStatistics
	{
		std::string const & depthfn;
		uint64_t const numsamples;
		std::ostream & out;
		std::ostream & err;
		uint64_t R;
		std::string NR;
		std::string prefix;
		ReferenceSequence ref;
		uint64_t L = 0;
		uint64_t q = std::numeric_limits<uint64_t>::max();
		// per depth up to print_max (slot print_max: that depth and more), position counts
		std::vector<std::pair<uint64_t, uint64_t> > DM;

		ReferenceStatistics(std::string const & rdepthfn, uint64_t const rnumsamples, tarvic::alnio::BamHeader const & header,
			std::ostream & rout, std::ostream & rerr, std::string const & fabpname, uint64_t const rR)
		: depthfn(rdepthfn), numsamples(rnumsamples), out(rout), err(rerr), R(rR), NR(header.getRefIDName(static_cast<int64_t>(rR))),
		  prefix(std::to_string(R) + "\t" + NR + "\t"), ref(fabpname, R, NR)
		{
		}

		// Positions per depth in ascending depth order: a table for the common small depths and an
		// ordered map for the rest. A depth is present once it has been counted, even with no positions.
		struct DepthCounts
		{
			static uint64_t const direct = 4096;
			std::vector<uint64_t> small;
			std::vector<bool> seen;
			std::map<uint64_t, uint64_t> large;

			void add(uint64_t const depth, uint64_t const positions)
			{
				if (depth < direct)
				{
					if (small.size() <= depth)
					{
						small.resize(depth + 1, 0);
						seen.resize(depth + 1, false);
					}
					small[depth] += positions;
					seen[depth] = true;
				}
				else
					large[depth] += positions;
			}

			// f(depth, positions) for every present depth, ascending
			template<typename function_type>
			void each(function_type f) const
			{
				for (uint64_t d = 0; d < small.size(); ++d)
					if (seen[d])
						f(d, small[d]);
				for (auto const & P : large)
					f(P.first, P.second);
			}
		};

		struct Bucket
		{
			uint64_t positions = 0;
			DepthCounts depths;
		};

		// positions per GC bucket and depth, and per depth over all buckets
		std::map<uint64_t, Bucket> buckets;
		DepthCounts depths;

		// One pass over the depth file: L, the per-depth counts and the per-bucket counts. The
		// bucket of consecutive positions changes rarely, so a bucket's counts take a whole run
		// of positions of one bucket within a record at once.
		void countPositions()
		{
			tarvic::fastx::GCContent gc = ref.window();
			tarvic::aio::SerialisedPeeker<orvane::DepthInterval> peeker(depthfn);
			orvane::DepthInterval D;
			while (peeker.getNext(D))
			{
				L += D.to - D.from;
				depths.add(D.depth, D.to - D.from);
				uint64_t p = D.from;
				while (p < D.to)
				{
					uint64_t const b = ref.bucketAt(gc, p, NR);
					uint64_t e = p + 1;
					while (e < D.to && ref.bucketAt(gc, e, NR) == b)
						++e;
					Bucket & B = buckets[b];
					B.positions += e - p;
					B.depths.add(D.depth, e - p);
					p = e;
				}
			}
		}

		// phase 1: [PGC] and [HGC] lines per GC bucket
		void bucketDepths()
		{
			countPositions();
			pair_count_map local;
			for (auto const & P : buckets)
			{
				uint64_t const b = P.first;
				uint64_t const S = P.second.positions;
				uint64_t remaining = S;
				uint64_t k = 0;
				std::string const hprefix = "[HGC]\t" + prefix + std::to_string(b) + "\t";
				P.second.depths.each([&](uint64_t const d, uint64_t const c)
				{
					err << "[PGC]\t" << prefix << b << "\t" << d << "\t" << c << "/" << S << "\t" << fraction(c, S) << "\n";
					local[std::make_pair(b, d)] += c;
					thresholdLines(err, hprefix, k, d, remaining, S);
					remaining -= c;
				});
				thresholdLines(err, hprefix, k, std::numeric_limits<uint64_t>::max(), remaining, S);
			}
			addCounts(GPGClock, GPGC, local);
		}

		void countDepth(uint64_t const depth, uint64_t const positions)
		{
			uint64_t const slot = std::min(depth, print_max);
			if (DM.size() <= slot)
				DM.resize(slot + 1, std::make_pair(0, 0));
			DM[slot].first = slot;
			DM[slot].second += positions;
		}

		// phase 2: [P] lines, the 0.999 quantile q and the per-depth table DM
		void depthDistribution()
		{
			count_map local;
			uint64_t C = 0;
			depths.each([&](uint64_t const d, uint64_t const a)
			{
				countDepth(d, a);
				if (!a)
					return;
				local[d] += a;
				double const before = fraction(C, L);
				C += a;
				double const after = fraction(C, L);
				if (before <= Pfrac)
					err << "[P]\t" << prefix << d << "\t" << a << "/" << L << "\t" << fraction(a, L) << "\t" << after << "\n";
				if (q == std::numeric_limits<uint64_t>::max() && after >= thresfrac)
					q = d;
			});
			addCounts(GPlock, GP, local);
		}

		// phase 3: [KGC] and [KGCMEAN] lines over the positions of depth at most q
		void gcStatistics()
		{
			count_map KGC;
			count_map KS;
			for (auto const & P : buckets)
			{
				uint64_t const b = P.first;
				P.second.depths.each([&](uint64_t const d, uint64_t const c)
				{
					if (d > q || !c)
						return;
					KGC[b] += c;
					KS[b] += c * d;
				});
			}
			uint64_t K = 0;
			for (auto const & P : KGC)
				K += P.second;
			addCounts(GKGClock, GKGC, KGC);
			addCounts(GKSlock, GKS, KS);
			for (auto const & P : KGC)
				err << "[KGC]\t" << prefix << P.first << "\t" << P.second << "\t" << fraction(P.second, K) << "\n";
			for (auto const & P : KGC)
				err << "[KGCMEAN]\t" << prefix << P.first << "\t" << fraction(KS[P.first], P.second) << "\n";
		}

		// phase 4: [H] lines
		void thresholds()
		{
			uint64_t remaining = L;
			uint64_t k = 0;
			std::string const hprefix = "[H]\t" + prefix;
			for (uint64_t i = 0; i < DM.size() && k < print_n; ++i)
			{
				thresholdLines(err, hprefix, k, DM[i].first, remaining, L);
				remaining -= DM[i].second;
			}
			thresholdLines(err, hprefix, k, std::numeric_limits<uint64_t>::max(), remaining, L);
		}

		// The depths of the sliding window as a multiset: a Fenwick tree of counts over the ranks
		// of the reference's distinct depths (all known from the counting pass), giving the least,
		// the greatest and the depth of any rank in logarithmic time without allocating.
		struct DepthWindow
		{
			std::vector<uint64_t> values;
			std::vector<uint64_t> smallRank;
			std::vector<uint64_t> tree;
			uint64_t top = 1;
			uint64_t n = 0;

			explicit DepthWindow(DepthCounts const & counts)
			{
				counts.each([&](uint64_t const d, uint64_t) { values.push_back(d); });
				smallRank.assign(counts.small.size(), 0);
				for (uint64_t i = 0; i < values.size() && values[i] < counts.small.size(); ++i)
					smallRank[values[i]] = i;
				tree.assign(values.size() + 1, 0);
				while (2 * top <= values.size())
					top *= 2;
			}

			uint64_t rank(uint64_t const d) const
			{
				if (d < smallRank.size())
					return smallRank[d];
				return static_cast<uint64_t>(std::lower_bound(values.begin(), values.end(), d) - values.begin());
			}

			void change(uint64_t const d, int64_t const delta)
			{
				for (uint64_t i = rank(d) + 1; i < tree.size(); i += i & (~i + 1))
					tree[i] += static_cast<uint64_t>(delta);
				n += static_cast<uint64_t>(delta);
			}

			void insert(uint64_t const d) { change(d, 1); }
			void erase(uint64_t const d) { change(d, -1); }
			uint64_t size() const { return n; }

			// the depth of rank k (0-based) in ascending order, k < size()
			uint64_t at(uint64_t k) const
			{
				uint64_t pos = 0;
				for (uint64_t step = top; step; step >>= 1)
					if (pos + step < tree.size() && tree[pos + step] <= k)
					{
						pos += step;
						k -= tree[pos];
					}
				return values[pos];
			}
		};

		// phase 4: the sliding-window depth profile on out
		void windows()
		{
			uint64_t const ws = (2 * L + numsamples - 1) / numsamples;
			uint64_t const shift = (ws + 1) / 2;
			err << "[V] using windowsize=" << ws << " shift=" << shift << " for refid=" << R << " of length " << L << "\n";

			tarvic::aio::SerialisedPeeker<orvane::DepthInterval> peeker(depthfn);
			std::deque<uint64_t> window;
			DepthWindow sorted(depths);
			orvane::DepthInterval D;
			while (peeker.peekNext(D))
			{
				orvane::DepthIntervalGetter getter(peeker);
				uint64_t const G = getter.refid;
				uint64_t v, p;
				while (window.size() < ws && getter.getNext(v, p))
				{
					window.push_back(v);
					sorted.insert(v);
				}
				uint64_t sum = 0;
				for (uint64_t const d : window)
					sum += d;
				for (uint64_t w = 0; !window.empty();)
				{
					uint64_t const median = sorted.at(sorted.size() / 2);
					double const mean = static_cast<double>(sum) / static_cast<double>(window.size());
					out << G << "\t" << w << "\t" << sorted.at(0) << "\t" << mean << "\t" << median << "\t" << sorted.at(sorted.size() - 1) << "\n";
					uint64_t taken = 0;
					for (; taken < shift && getter.getNext(v, p); ++taken)
					{
						uint64_t const o = window.front();
						window.pop_front();
						sorted.erase(o);
						sum -= o;
						window.push_back(v);
						sum += v;
						sorted.insert(v);
					}
					if (!taken)
						break;
					++w;
				}
			}
			out.flush();
		}
	};

	void handleFile(std::string const & depthfn, uint64_t const numsamples, tarvic::alnio::BamHeader const & header,
		std::ostream & out, std::ostream & err, std::string const & fabpname)
	{
		orvane::DepthInterval first;
		{
			tarvic::aio::SerialisedPeeker<orvane::DepthInterval> peeker(depthfn);
			if (!peeker.peekNext(first))
				return;
		}
		ReferenceStatistics S(depthfn, numsamples, header, out, err, fabpname, first.refid);
		S.bucketDepths();
		S.depthDistribution();
		S.gcStatistics();
		S.thresholds();
		S.windows();
	}

	// The exons of the annotation that meet a half-open interval of a reference, clipped to it
	// (or, in CDS mode, their CDS parts), merged where they overlap or touch. Without CDS mode the
	// exons of the chromosome are merged once into sorted disjoint intervals: the clipped union
	// is the same as merging the clipped exons. The queries of one object come in position order
	// (one object for the alignments, one for the depth intervals), so a query walks on from
	// where the previous one started, bisecting only past a long stretch or when a query goes
	// back; they number two per alignment and stay cheap. CDS mode searches the chromosome's
	// interval set of all exons (both strands), built on first use by the thread that owns this
	// object, so the sets of the references are built in parallel and only for the references
	// that run. The arrays are reused by every search of one thread.
	struct ExonSearch
	{
		typedef tarvic::gtf::ChromosomeExons::range_set_type range_set_type;

		tarvic::gtf::BAMGTFMap const & map;
		tarvic::gtf::ChromosomeExons const & chrexons;
		tarvic::gtf::GTFData const & gtf;
		tarvic::autoarray::AutoArray<tarvic::gtf::Exon const *> results;
		tarvic::autoarray::AutoArray<range_set_type::SearchTodoElement> todo;
		std::vector<closed_interval> pieces;
		// the merged exons of chromosome mergedChr; the first of them that ends at or after
		// lastFrom, the previous query's start
		int64_t mergedChr = -1;
		std::vector<closed_interval> merged;
		uint64_t cursor = 0;
		int64_t lastFrom = std::numeric_limits<int64_t>::min();
		// the interval set of chromosome setChr
		int64_t setChr = -1;
		std::unique_ptr<range_set_type> set;

		ExonSearch(tarvic::gtf::BAMGTFMap const & rmap, tarvic::gtf::ChromosomeExons const & rchrexons, tarvic::gtf::GTFData const & rgtf)
		: map(rmap), chrexons(rchrexons), gtf(rgtf)
		{
		}

		int64_t chromosome(int64_t const refid) const
		{
			return (refid >= 0 && static_cast<uint64_t>(refid) < map.bamtogtf.size()) ? map.bamtogtf[refid] : -1;
		}

		void mergeChromosome(int64_t const g)
		{
			merged.clear();
			// the merge sorts them; empty exons have no position
			for (tarvic::gtf::Exon const * x = chrexons.begin(g); x != chrexons.end(g); ++x)
				if (x->getFrom() < x->getTo())
					merged.push_back(x->getInterval());
			merged = closed_interval::mergeTouchingOrOverlapping(merged);
			mergedChr = g;
			cursor = 0;
			lastFrom = std::numeric_limits<int64_t>::min();
		}

		// moves cursor to the first merged exon that ends at or after from
		void seek(int64_t const from)
		{
			auto const endsBefore = [](closed_interval const & M, int64_t const f) { return M.to < f; };
			uint64_t const walk = 8;
			if (from < lastFrom)
				cursor = static_cast<uint64_t>(std::lower_bound(merged.begin(), merged.end(), from, endsBefore) - merged.begin());
			else
			{
				uint64_t const stop = std::min<uint64_t>(merged.size(), cursor + walk);
				while (cursor < stop && merged[cursor].to < from)
					++cursor;
				if (cursor == stop && cursor < merged.size())
					cursor = static_cast<uint64_t>(std::lower_bound(merged.begin() + static_cast<int64_t>(cursor), merged.end(), from, endsBefore) - merged.begin());
			}
			lastFrom = from;
		}

		void searchMerged(int64_t const g, closed_interval const & Q)
		{
			if (g != mergedChr)
				mergeChromosome(g);
			seek(Q.from);
			for (uint64_t i = cursor; i < merged.size() && merged[i].from <= Q.to; ++i)
				pieces.push_back(Q.intersection(merged[i]));
		}

		void searchCDS(int64_t const g, uint64_t const from, uint64_t const to, closed_interval const & Q)
		{
			if (g != setChr)
			{
				set = chrexons.allSet(g);
				setChr = g;
			}
			uint64_t const n = set->search(tarvic::gtf::Exon(from, to), results, todo);
			for (uint64_t i = 0; i < n; ++i)
			{
				tarvic::gtf::Exon const & x = *results[i];
				if (Q.intersection(x.getInterval()).isEmpty())
					continue;
				for (uint64_t c = x.cds_start; c < x.cds_end; ++c)
				{
					tarvic::gtf::CDS const & C = gtf.ACDS[c];
					closed_interval const Y = Q.intersection(closed_interval(static_cast<int64_t>(C.getFrom()), static_cast<int64_t>(C.getTo()) - 1));
					if (!Y.isEmpty())
						pieces.push_back(Y);
				}
			}
			if (pieces.size() > 1)
				pieces = closed_interval::mergeTouchingOrOverlapping(pieces);
		}

		// Fills pieces; false when the reference has no annotation chromosome.
		bool search(int64_t const refid, uint64_t const from, uint64_t const to, bool const cds)
		{
			pieces.clear();
			int64_t const g = chromosome(refid);
			if (g < 0)
				return false;
			if (!(from < to))
				return true;
			closed_interval const Q(static_cast<int64_t>(from), static_cast<int64_t>(to) - 1);
			if (cds)
				searchCDS(g, from, to, Q);
			else
				searchMerged(g, Q);
			return true;
		}
	};

	struct DepthIntervalHandler
	{
		virtual ~DepthIntervalHandler() {}
		virtual void operator()(orvane::DepthInterval const & D) = 0;
	};

	// Joins neighbouring intervals of equal depth and passes on those within [mindepth, maxdepth].
	struct IntervalHandler
	{
		int64_t const mindepth;
		int64_t const maxdepth;
		bool const binary;
		orvane::DepthInterval pending;
		bool havePending = false;
		tarvic::alnio::BamHeader const & header;
		DepthIntervalHandler & handler;

		IntervalHandler(int64_t const rmindepth, int64_t const rmaxdepth, bool const rbinary, tarvic::alnio::BamHeader const & rheader, DepthIntervalHandler & rhandler)
		: mindepth(rmindepth), maxdepth(rmaxdepth), binary(rbinary), pending(0, 0, 0, 0), header(rheader), handler(rhandler)
		{
		}

		void handleRaw(orvane::DepthInterval const & D)
		{
			int64_t const depth = static_cast<int64_t>(D.depth);
			if (mindepth <= depth && depth <= maxdepth)
				handler(D);
		}

		void handle(orvane::DepthInterval const & D)
		{
			if (!havePending)
			{
				pending = D;
				havePending = true;
			}
			else if (D.refid == pending.refid && D.depth == pending.depth)
			{
				if (D.from != pending.to)
					fail("[E] featcover: depth interval " + std::to_string(D.from) + "-" + std::to_string(D.to)
						+ " does not follow " + std::to_string(pending.from) + "-" + std::to_string(pending.to));
				pending.to = D.to;
			}
			else
			{
				handleRaw(pending);
				pending = D;
			}
		}

		void finish()
		{
			if (havePending)
				handleRaw(pending);
			havePending = false;
		}
	};

	// Clips depth intervals to the exons (or CDS parts), writes the pieces to the depth file and,
	// when flushed, runs the statistics pass over it.
	struct ExonHandler : public DepthIntervalHandler
	{
		std::string const & depthfn;
		uint64_t const numsamples;
		std::unique_ptr<tarvic::aio::OutputStreamInstance> output;
		int64_t currentRefId = -1;
		tarvic::alnio::BamHeader const & header;
		ExonSearch & exons;
		bool const cds;
		std::ostream & out;
		std::ostream & err;
		std::string const & fabpname;

		ExonHandler(std::string const & rdepthfn, uint64_t const rnumsamples, tarvic::alnio::BamHeader const & rheader, ExonSearch & rexons,
			bool const rcds, std::ostream & rout, std::ostream & rerr, std::string const & rfabpname)
		: depthfn(rdepthfn), numsamples(rnumsamples), header(rheader), exons(rexons), cds(rcds), out(rout), err(rerr), fabpname(rfabpname)
		{
		}

		void operator()(orvane::DepthInterval const & D) override
		{
			if (static_cast<int64_t>(D.refid) != currentRefId)
				flush();
			if (!exons.search(static_cast<int64_t>(D.refid), D.from, D.to, cds))
				return;
			for (closed_interval const & M : exons.pieces)
			{
				if (!output)
				{
					output.reset(new tarvic::aio::OutputStreamInstance(depthfn));
					currentRefId = static_cast<int64_t>(D.refid);
				}
				orvane::DepthInterval(D.refid, M.from, M.from + M.diameter(), D.depth).serialise(*output);
			}
		}

		void flush()
		{
			if (!output)
				return;
			output->flush();
			if (!*output)
				fail("[E] featcover: failed to write " + depthfn);
			output.reset();
			handleFile(depthfn, numsamples, header, out, err, fabpname);
		}
	};

	// The depth along a reference from the alignments' reference intervals in position order:
	// contiguous intervals from 0 to the reference's length, passed to the interval handler.
	struct DepthSweep
	{
		tarvic::util::FiniteSizeHeap<uint64_t> heap;
		uint64_t depth = 0;
		uint64_t prevpos = 0;
		int64_t prevref;
		uint64_t laststart = 0;
		tarvic::alnio::BamHeader const & header;
		IntervalHandler & handler;

		DepthSweep(int64_t const refid, tarvic::alnio::BamHeader const & rheader, IntervalHandler & rhandler)
		: heap(0), prevref(refid), header(rheader), handler(rhandler)
		{
		}

		void popEnd()
		{
			uint64_t const x = heap.top();
			heap.popvoid();
			if (x > prevpos)
				handler.handle(orvane::DepthInterval(prevref, prevpos, x, depth));
			depth -= 1;
			prevpos = x;
		}

		void closeReference()
		{
			uint64_t const L = static_cast<uint64_t>(header.getRefIDLength(prevref));
			if (L > prevpos)
				handler.handle(orvane::DepthInterval(prevref, prevpos, L, 0));
			prevpos = 0;
		}

		// false when the alignment starts before the previous one of the same reference
		bool add(int64_t const r, uint64_t const s, uint64_t const e)
		{
			if (r < prevref || (r == prevref && s < laststart))
				return false;
			while (!heap.empty() && (r != prevref || heap.top() <= s))
				popEnd();
			if (r != prevref && prevref >= 0)
				closeReference();
			if (s > prevpos)
				handler.handle(orvane::DepthInterval(r, prevpos, s, depth));
			depth += 1;
			prevpos = s;
			laststart = s;
			heap.pushBump(e);
			prevref = r;
			return true;
		}

		void finish()
		{
			while (!heap.empty())
				popEnd();
			if (prevref >= 0)
				closeReference();
		}
	};

	struct Options
	{
		int64_t mindepth;
		int64_t maxdepth;
		int binary;
		int verbose;
		std::string tmpprefix;
		bool cds;
		uint64_t numsamples;
		uint64_t threads;
		std::string sequence;
		std::string gtfname;
		std::string fastaname;
		std::string fabpname;
	};

	int64_t signedDepthOption(tarvic::util::ArgParser const & arg, std::string const & key, uint64_t const def)
	{
		uint64_t const v = arg.getParsedArgOrDefault<uint64_t>(key, def);
		if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
			fail("[E] featcover: " + key + "=" + arg[key] + " is beyond the largest depth " + std::to_string(std::numeric_limits<int64_t>::max()));
		return static_cast<int64_t>(v);
	}

	Options readOptions(tarvic::util::ArgParser const & arg, std::string const & progname)
	{
		Options O;
		O.mindepth = signedDepthOption(arg, "mindepth", 0);
		O.maxdepth = signedDepthOption(arg, "maxdepth", static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
		O.binary = arg.getParsedArgOrDefault<int>("binary", 0);
		O.verbose = arg.getParsedArgOrDefault<int>("verbose", 1);
		O.tmpprefix = arg("T", tarvic::util::ArgInfo::getDefaultTmpFileName(progname));
		O.cds = arg.argPresent("cds");
		int const numsamples = arg.getParsedArgOrDefault<int>("numsamples", 1024);
		if (numsamples < 1)
			fail("[E] featcover: numsamples must be at least 1, not " + std::to_string(numsamples));
		O.numsamples = static_cast<uint64_t>(numsamples);
		O.threads = arg.getParsedArgOrDefault<uint64_t>("threads", 1);
		if (!O.threads)
			O.threads = tarvic::parallel::NumCpus::getNumLogicalProcessors();
		if (O.threads > static_cast<uint64_t>(std::numeric_limits<int>::max()))
			fail("[E] featcover: threads=" + arg["threads"] + " is too large");
		O.sequence = arg("sequence", ".*");
		if (O.sequence.empty())
			O.sequence = ".*";
		O.gtfname = arg[0];
		O.fastaname = arg[1];
		O.fabpname = O.fastaname + ".fabp";
		return O;
	}

	// What one reference's iteration hands over: its on-target counts and its output texts.
	struct ReferenceResult
	{
		double fcovered = 0;
		uint64_t anycovered = 0;
		uint64_t aligned = 0;
		std::string out;
		std::string err;
	};

	struct Run
	{
		tarvic::util::ArgParser const & arg;
		Options const & O;
		tarvic::alnio::BamHeader const & header;
		tarvic::gtf::GTFData const & gtf;
		tarvic::gtf::BAMGTFMap const & map;
		tarvic::gtf::ChromosomeExons const & chrexons;
		std::string inputName;

		tarvic::parallel::StdMutex resultlock;
		std::map<int64_t, ReferenceResult> results;
		std::atomic<uint64_t> failed{0};

		Run(tarvic::util::ArgParser const & rarg, Options const & rO, tarvic::alnio::BamHeader const & rheader, tarvic::gtf::GTFData const & rgtf,
			tarvic::gtf::BAMGTFMap const & rmap, tarvic::gtf::ChromosomeExons const & rchrexons)
		: arg(rarg), O(rO), header(rheader), gtf(rgtf), map(rmap), chrexons(rchrexons)
		{
			std::vector<std::string> const inputs = arg("I");
			for (uint64_t i = 0; i < inputs.size(); ++i)
				inputName += (i ? "," : "") + inputs[i];
			if (inputName.empty())
				inputName = "-";
		}

		std::string referenceText(int64_t const R) const
		{
			std::ostringstream ostr;
			ostr << R << "(" << header.getRefIDName(R) << ")" << " of length " << header.getRefIDLength(R);
			return ostr.str();
		}

		static void errLine(std::string const & line)
		{
			tarvic::parallel::ScopeStdMutex slock(tarvic::aio::StreamLock::cerrlock);
			std::cerr << line << std::endl;
		}

		[[noreturn]] void throwUnsorted(tarvic::alnio::BamAlignment const & algn, tarvic::alnio::BamHeader const & dheader, uint64_t const laststart) const
		{
			fail("[E] featcover: the alignment input " + inputName + " is not sorted by position: alignment " + algn.getName()
				+ " at " + dheader.getRefIDName(algn.getRefID()) + ":" + std::to_string(algn.getPos() + 1)
				+ " comes after one at position " + std::to_string(laststart + 1));
		}

		// on-target counts of one mapped alignment, closed reference interval I
		static void onTarget(ReferenceResult & res, ExonSearch & exons, int64_t const r, closed_interval const & I)
		{
			uint64_t const diam = I.diameter();
			uint64_t covered = 0;
			bool any = false;
			if (exons.search(r, static_cast<uint64_t>(I.from), static_cast<uint64_t>(I.from) + diam, false))
			{
				any = !exons.pieces.empty();
				for (closed_interval const & P : exons.pieces)
					covered += P.diameter();
			}
			res.fcovered += diam ? fraction(covered, diam) : 1.0;
			res.anycovered += any ? 1 : 0;
			res.aligned += 1;
		}

		void processReference(int64_t const R)
		{
			errLine("[V] processing " + referenceText(R));
			tarvic::util::ArgParser rarg(arg);
			rarg.eraseArg("range");
			rarg.replaceArg("ranges", header.getRefIDName(R));
			std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> wrapper(
				tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(rarg, false, nullptr, std::cin));
			tarvic::alnio::BamAlignmentDecoder & decoder = wrapper->getDecoder();
			tarvic::alnio::BamHeader const & dheader = decoder.getHeader();
			tarvic::alnio::BamAlignment const & algn = decoder.getAlignment();

			std::string const depthfn = O.tmpprefix + "_difile_" + std::to_string(R);
			tarvic::util::TempFileRemovalContainer::addTempFile(depthfn);

			ReferenceResult res;
			std::ostringstream out;
			std::ostringstream err;
			// the depth intervals' searches and the alignments' on-target searches, each in position order
			ExonSearch exons(map, chrexons, gtf);
			ExonSearch alignmentExons(map, chrexons, gtf);
			ExonHandler exonHandler(depthfn, O.numsamples, dheader, exons, O.cds, out, err, O.fabpname);
			IntervalHandler intervalHandler(O.mindepth, O.maxdepth, O.binary != 0, dheader, exonHandler);
			DepthSweep sweep(R, dheader, intervalHandler);

			uint64_t c = 0;
			while (decoder.readAlignment())
			{
				if (algn.isMapped())
				{
					int64_t const r = algn.getRefID();
					closed_interval const I = algn.getReferenceInterval();
					onTarget(res, alignmentExons, r, I);
					if (!I.isEmpty() && !sweep.add(r, static_cast<uint64_t>(I.from), static_cast<uint64_t>(I.from) + I.diameter()))
						throwUnsorted(algn, dheader, sweep.laststart);
				}
				c += 1;
				if (O.verbose && (c & ((1ull << 17) - 1)) == 0)
				{
					std::ostringstream line;
					line << "[V] " << c << "\t" << algn.getRefID() << "(" << dheader.getRefIDName(algn.getRefID()) << ")" << ":" << algn.getPos()
						<< "/" << dheader.getRefIDLength(algn.getRefID()) << "\t" << tarvic::util::MemUsage();
					errLine(line.str());
				}
			}
			sweep.finish();
			intervalHandler.finish();
			exonHandler.flush();

			res.out = out.str();
			res.err = err.str();
			{
				tarvic::parallel::ScopeStdMutex slock(resultlock);
				results[R] = std::move(res);
			}
			tarvic::aio::FileRemoval::removeFile(depthfn);
			errLine("[V] processed " + referenceText(R));
		}

		void runLoop(std::vector<std::pair<uint64_t, int64_t> > const & work)
		{
			int64_t const n = static_cast<int64_t>(work.size());
			#pragma omp parallel for num_threads(static_cast<int>(O.threads)) schedule(dynamic, 1)
			for (int64_t i = 0; i < n; ++i)
			{
				try
				{
					processReference(work[i].second);
				}
				catch (std::exception const & ex)
				{
					errLine(ex.what());
					failed = 1;
				}
			}
		}
	};

	void writeSummary(std::ostream & out)
	{
		uint64_t T = 0;
		for (auto const & P : GP)
			T += P.second;
		uint64_t c = 0;
		for (auto const & P : GP)
		{
			double const b = fraction(c, T);
			c += P.second;
			double const a = fraction(c, T);
			if (b <= Pfrac)
				out << "[SUM_P]\t" << P.first << "\t" << P.second << "/" << T << "\t" << fraction(P.second, T) << "\t" << a << "\n";
		}

		uint64_t K = 0;
		for (auto const & P : GKGC)
			K += P.second;
		for (auto const & P : GKGC)
			out << "[SUM_KGC]\t" << P.first << "\t" << P.second << "\t" << fraction(P.second, K) << "\n";
		for (auto const & P : GKGC)
			out << "[SUM_KGCMEAN]\t" << P.first << "\t" << fraction(GKS[P.first], P.second) << "\n";

		uint64_t remaining = T;
		uint64_t j = 0;
		for (auto const & P : GP)
		{
			thresholdLines(out, "[SUM_H]\t", j, P.first, remaining, T);
			remaining -= P.second;
		}
		thresholdLines(out, "[SUM_H]\t", j, std::numeric_limits<uint64_t>::max(), remaining, T);

		for (auto it = GPGC.begin(); it != GPGC.end();)
		{
			uint64_t const g = it->first.first;
			auto end = it;
			uint64_t S = 0;
			for (; end != GPGC.end() && end->first.first == g; ++end)
				S += end->second;
			uint64_t rem = S;
			uint64_t k = 0;
			std::string const hprefix = "[SUM_HGC]\t" + std::to_string(g) + "\t";
			for (; it != end; ++it)
			{
				out << "[SUM_PGC]\t" << g << "\t" << it->first.second << "\t" << it->second << "/" << S << "\t" << fraction(it->second, S) << "\n";
				thresholdLines(out, hprefix, k, it->first.second, rem, S);
				rem -= it->second;
			}
			thresholdLines(out, hprefix, k, std::numeric_limits<uint64_t>::max(), rem, S);
		}
	}

	void checkStream(std::ostream & out, char const * name)
	{
		out.flush();
		if (!out)
			fail(std::string("[E] featcover: failed to write to ") + name);
	}

	void ensurePackedReference(Options const & O)
	{
		if (tarvic::util::GetFileSize::fileExists(O.fabpname) && !tarvic::util::GetFileSize::isOlder(O.fabpname, O.fastaname))
		{
			if (O.verbose)
				std::cerr << "[V] using packed reference " << O.fabpname << std::endl;
			return;
		}
		tarvic::fastx::FastABPGenerator::fastAFileToFastaBPFile(O.fastaname, O.fabpname, &std::cerr, 64 * 1024);
	}

	void featcover(tarvic::util::ArgParser const & arg, std::string const & progname)
	{
		Options const O = readOptions(arg, progname);
		std::regex const sequence(O.sequence, std::regex::ECMAScript);

		ensurePackedReference(O);
		tarvic::gtf::GTFData::unique_ptr_type const gtf(tarvic::gtf::GTFData::obtain(O.gtfname, O.verbose));
		std::shared_ptr<tarvic::alnio::BamHeader> const header(tarvic::alnio::BamMultiAlignmentDecoderFactory::constructHeader(arg));
		tarvic::gtf::BAMGTFMap const map(*header, *gtf);
		// the exons per chromosome, checked against the reference lengths; each iteration builds
		// the search structures of its own reference from them
		tarvic::gtf::ChromosomeExons const chrexons(*gtf, map, *header);

		std::vector<std::pair<uint64_t, int64_t> > work;
		for (int64_t i = 0; i < static_cast<int64_t>(header->getNumRef()); ++i)
			if (std::regex_match(std::string(header->getRefIDName(i)), sequence))
				work.push_back(std::make_pair(static_cast<uint64_t>(header->getRefIDLength(i)), i));
		std::sort(work.rbegin(), work.rend());

		Run run(arg, O, *header, *gtf, map, chrexons);
		run.runLoop(work);
		if (run.failed)
			fail("[E] parallel loop failed");

		uint64_t A = 0;
		double F = 0;
		uint64_t N = 0;
		for (auto const & P : run.results)
		{
			ReferenceResult const & res = P.second;
			std::cout << res.out;
			std::cerr << res.err;
			std::cerr << "[ON_TARGET]\t" << P.first << "\t" << header->getRefIDName(P.first) << "\t"
				<< res.anycovered << "/" << res.aligned << "\t" << fractionOrOne(static_cast<double>(res.anycovered), res.aligned) << "\t"
				<< res.fcovered << "/" << res.aligned << "\t" << fractionOrOne(res.fcovered, res.aligned) << "\n";
			A += res.anycovered;
			F += res.fcovered;
			N += res.aligned;
		}
		std::cerr << "[SUM_ON_TARGET]\t" << A << "/" << N << "\t" << fractionOrOne(static_cast<double>(A), N) << "\t"
			<< F << "/" << N << "\t" << fractionOrOne(F, N) << "\n";
		writeSummary(std::cerr);
		checkStream(std::cout, "standard output");
		checkStream(std::cerr, "standard error");
	}
}

int main(int argc, char * argv[])
{
	try
	{
		typedef tarvic::util::ArgParser::ArgumentDefinition D;
		std::vector<D> definitions = tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions();
		definitions.push_back(D("", "mindepth", true));
		definitions.push_back(D("", "maxdepth", true));
		definitions.push_back(D("", "binary", true));
		definitions.push_back(D("v", "verbose", true));
		definitions.push_back(D("T", "", true));
		definitions.push_back(D("", "cds", false));
		definitions.push_back(D("", "numsamples", true));
		definitions.push_back(D("t", "threads", true));
		definitions.push_back(D("s", "sequence", true));
		tarvic::util::ArgParser const arg(argc, argv, definitions);
		if (arg.size() < 2)
		{
			std::cerr << "[E] usage: " << argv[0] << " <anno.gtf> <ref.fa>" << std::endl;
			return 1;
		}
		featcover(arg, argv[0]);
		return 0;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
