// readaccord: consensus contigs from the k-mers of coordinate-sorted read alignments.
//
// The reads are walked along each reference in windows of 1000 positions that start 500 apart.
// Every k-mer of an admitted read is filed under its code with the reference coordinate where it
// lies (position and, for inserted bases, a negative offset); a window links k-mers that follow
// each other in the same read, collapses unbranched stretches into chains and reads one
// consensus per connected component along the heaviest chains. At the end of a reference the
// parts of all its windows are merged into disjoint contigs, aligned back to the reference and
// written as alignment records with MD and NM. Each window with chains also leaves two DOT
// drawings of its graph in the current directory (rendered to SVG by the outside "dot").
#include <tarvic/alnio/BamAlignmentDecoderInfo.hpp>
#include <tarvic/alnio/BamAlignmentEncoderBase.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/alnio/BamFlagBase.hpp>
#include <tarvic/alnio/BamMultiAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/CigarStringParser.hpp>
#include <tarvic/alnio/MdStringComputationContext.hpp>
#include <tarvic/alnio/ProgramHeaderLineSet.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastAIndex.hpp>
#include <tarvic/fastx/FastAIndexGenerator.hpp>
#include <tarvic/lcs/NP.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/ArgParser.hpp>
#include <tarvic/util/MemUsage.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Main hands the parsed options to readaccord, which filters and normalises the records and gives
// each admitted one to a Driver. The Driver owns the state shared by all steps: the pending k-mers
// in a KmerStore, the loaded reference sequence, and the parts found so far on the current
// reference. Windows that a new read can no longer reach are turned into a WindowGraph, whose
// parts are collected until the reference changes; mergeConsensus then writes them. The input must
// be sorted by coordinate, because a window is processed once and its k-mers are dropped soon
// after. Errors are thrown through fail and end the run in main.
extern char ** environ;

namespace
{
	// Callers rely on this not returning: the code after a failed check assumes the check held.
	// The exception travels up to main, which prints its text and returns 1.
	[[noreturn]] void fail(std::string const & msg)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << msg << std::endl;
		se.finish();
		throw se;
	}

	// The step is half the length, so neighbouring windows share 500 positions and a link cut by
	// the border of one window lies inside the next. Position 700 belongs to the windows [0,1000)
	// and [500,1500); positions below 500 belong to the first window alone.
	int64_t const windowLength = 1000;
	int64_t const windowStep = 500;

	// (position, offset) of a read base on the reference; inserted bases have negative offsets
	typedef std::pair<int64_t, int64_t> RefPoint;

	// Half-open interval of a k-mer on the reference: refStart is the coordinate of its first
	// base, refEnd that of the read base just after its last one. Because offsets take part in the
	// comparison, k-mers that differ only within an insertion stay distinct.
	struct KmerCoordinate
	{
		RefPoint refStart{0, 0};
		RefPoint refEnd{0, 0};
		bool operator<(KmerCoordinate const & o) const
		{
			if (refStart != o.refStart) return refStart < o.refStart;
			return refEnd < o.refEnd;
		}
		bool operator==(KmerCoordinate const & o) const { return refStart == o.refStart && refEnd == o.refEnd; }
		bool operator!=(KmerCoordinate const & o) const { return !(*this == o); }
		// Compares the ends first, unlike operator<, so that the smallest element is the
		// occurrence that expires first. Ties are settled by the start, hence neighbours that
		// compare equal have the same whole coordinate and can be grouped after sorting.
		static bool killLess(KmerCoordinate const & a, KmerCoordinate const & b)
		{
			if (a.refEnd != b.refEnd) return a.refEnd < b.refEnd;
			return a.refStart < b.refStart;
		}
	};

	std::ostream & operator<<(std::ostream & out, KmerCoordinate const & c)
	{
		return out << "[(" << c.refStart.first << "," << c.refStart.second << "),(" << c.refEnd.first << "," << c.refEnd.second << "))";
	}

	// One occurrence of a k-mer. The read position counts from the first base of the sequence in
	// the record, soft clips included, and readid is the running number of the record in the
	// input; the two together tell whether two k-mers follow each other in one read.
	struct KmerPos
	{
		KmerCoordinate ref;
		uint64_t readpos = 0;
		uint64_t readid = 0;
	};

	bool killOrder(KmerPos const & a, KmerPos const & b) { return KmerCoordinate::killLess(a.ref, b.ref); }

	// Each base takes two bits and the last base sits in the lowest two, so the string is filled
	// from its end. With k = 3 the code 27 (binary 01 10 11) gives CGT.
	std::string printKmer(uint64_t const code, unsigned const k)
	{
		std::string s(k, 'A');
		for (unsigned i = 0; i < k; ++i)
			s[k - 1 - i] = "ACGT"[(code >> (2 * i)) & 3];
		return s;
	}

	// every pending occurrence of every k-mer, with the heap of their reference ends
	struct KmerStore
	{
		unsigned k;
		// Keeps the lowest 2k bits of a code, for example 63 for k = 3. For k = 32 the mask has to
		// be written out as all ones, since shifting a 64-bit value by 64 is undefined.
		uint64_t mask;
		// A code has an entry here just while it has at least one occurrence. The ordered map also
		// makes the order in which links are collected independent of hashing.
		std::map<uint64_t, std::vector<KmerPos>> occ;
		// Numbers of codes with exactly one and with two or more pending occurrences; add and
		// handleKMEnd adjust them whenever a list crosses between these sizes.
		uint64_t numSingle = 0;
		uint64_t numMulti = 0;
		typedef std::pair<int64_t, uint64_t> end_entry;
		// Min-heap (through std::greater) of reference end position and code, with one entry for
		// each stored occurrence. The entry does not say which occurrence it stands for;
		// handleKMEnd finds that out from the ends.
		std::priority_queue<end_entry, std::vector<end_entry>, std::greater<end_entry>> endHeap;

		explicit KmerStore(unsigned rk) : k(rk), mask(rk >= 32 ? ~0ull : ((1ull << (2 * rk)) - 1)) {}

		void add(uint64_t const code, KmerPos const & p)
		{
			std::vector<KmerPos> & V = occ[code];
			V.push_back(p);
			if (V.size() == 1) ++numSingle;
			else if (V.size() == 2) { --numSingle; ++numMulti; }
			// This push must stay paired with the push_back above: handleKMEnd removes one
			// occurrence per heap entry and looks up the code without testing whether it exists.
			endHeap.push(end_entry(p.ref.refEnd.first, code));
		}

		// drops every occurrence whose reference end position is at most bound
		void handleKMEnd(int64_t const bound)
		{
			while (!endHeap.empty() && endHeap.top().first <= bound)
			{
				uint64_t const code = endHeap.top().second;
				endHeap.pop();
				auto it = occ.find(code);
				std::vector<KmerPos> & V = it->second;
				// The heap yields the ends of a code in ascending order, and killOrder compares
				// end positions first, so the smallest occurrence in the list has the same end
				// position as the popped entry. Removing any other one would leave heap and lists
				// out of step.
				auto m = std::min_element(V.begin(), V.end(), killOrder);
				V.erase(m);
				// After the erase a size of one means the code had two occurrences before. An
				// emptied list is removed together with its map entry, and V must not be used
				// after that.
				if (V.size() == 1) { --numMulti; ++numSingle; }
				else if (V.empty()) { --numSingle; occ.erase(it); }
			}
		}
		// Appends a base and lets the oldest one fall out through the mask. With k = 3, CGT (27)
		// followed by A gives 108, masked to 44, which is GTA.
		uint64_t nextCode(uint64_t const code, uint64_t const base) const { return ((code << 2) | base) & mask; }
	};

	// A consensus for the half-open reference interval [from, to). The consensus may be longer or
	// shorter than the interval where the reads have insertions or deletions, so letters cannot be
	// located by subtracting positions; extract aligns first.
	struct ConsensusPart
	{
		uint64_t from = 0;
		uint64_t to = 0;
		std::string consensus;
		bool operator<(ConsensusPart const & o) const { return from < o.from; }
		uint64_t diameter() const { return to - from; }
	};

	typedef tarvic::lcs::AlignmentTraceContainer::step_type step_type;

	// the consensus letters of part that align to the closed reference interval [s, t]
	std::string extract(ConsensusPart const & part, std::string const & ref, uint64_t const s, uint64_t const t)
	{
		// The part is aligned to its own stretch of the reference and the trace is cut twice:
		// first at the steps that lead up to s, then at those that cover t - s + 1 further
		// reference positions. For a part starting at 100 with s = 120 and t = 139, that is 20
		// positions skipped and 20 taken. The consensus letters used by each stretch of steps give
		// the start and the length of the substring.
		tarvic::lcs::NP np;
		np.np(ref.begin() + part.from, ref.begin() + part.to, part.consensus.begin(), part.consensus.end());
		step_type const * b = np.traceBegin;
		step_type const * e = np.traceEnd;
		std::pair<uint64_t, uint64_t> const w1 = tarvic::lcs::AlignmentTraceContainer::advanceMaxA(b, e, s - part.from);
		uint64_t const b1 = tarvic::lcs::AlignmentTraceContainer::getStringLengthUsed(b, b + w1.second).second;
		std::pair<uint64_t, uint64_t> const w2 = tarvic::lcs::AlignmentTraceContainer::advanceMaxA(b + w1.second, e, t - s + 1);
		uint64_t const b2 = tarvic::lcs::AlignmentTraceContainer::getStringLengthUsed(b + w1.second, b + w1.second + w2.second).second;
		return part.consensus.substr(b1, b2);
	}

	// disjoint parts sorted by start: longer parts claim their interval first
	std::vector<ConsensusPart> mergeParts(std::vector<ConsensusPart> parts, std::string const & ref)
	{
		// Ties keep their incoming order, which makes the result reproducible. For example [0,900)
		// is placed before [500,1300); the second then keeps just [900,1300), and since the two
		// pieces touch they leave this function as one part [0,1300).
		std::stable_sort(parts.begin(), parts.end(), [](ConsensusPart const & a, ConsensusPart const & b) { return a.diameter() > b.diameter(); });
		std::map<uint64_t, uint64_t> claimed; // from -> to, half-open, disjoint
		std::vector<ConsensusPart> result;
		for (ConsensusPart const & P : parts)
		{
			// The ends of a part come from k-mer coordinates and nothing before this point ensures
			// that they span at least one position; an empty or reversed interval has nothing to
			// claim.
			if (P.to <= P.from)
				continue;
			if (P.to > ref.size())
				fail("[E] RangeSet<>::insert(): interval [" + std::to_string(P.from) + "," + std::to_string(P.to - 1) + "] is outside the reference");
			std::vector<std::pair<uint64_t, uint64_t>> pieces;
			// First position of P that is neither claimed by an earlier part nor already put into
			// a piece. The loop moves it to the right past each claimed interval and records the
			// gap in front of that interval.
			uint64_t c = P.from;
			// The last interval starting at or before P.from may reach into P, so the scan begins
			// there and not at the first later start.
			auto it = claimed.upper_bound(P.from);
			if (it != claimed.begin()) --it;
			for (; it != claimed.end() && it->first < P.to; ++it)
			{
				// Happens for the interval stepped back to when it ends at or before P.from.
				if (it->second <= c) continue;
				if (it->first > c) pieces.emplace_back(c, it->first);
				c = std::max(c, it->second);
			}
			if (c < P.to) pieces.emplace_back(c, P.to);
			// The pieces are entered after the scan has ended, so the loop above does not come
			// across intervals that belong to P itself.
			for (auto const & pc : pieces)
			{
				claimed[pc.first] = pc.second;
				result.push_back(ConsensusPart{pc.first, pc.second, extract(P, ref, pc.first, pc.second - 1)});
			}
		}
		std::stable_sort(result.begin(), result.end());
		// The pieces are disjoint and sorted, so an end equal to the next start means that no
		// reference position lies between them and their letters can simply be appended.
		std::vector<ConsensusPart> joined;
		for (ConsensusPart & P : result)
		{
			if (!joined.empty() && joined.back().to == P.from)
			{
				joined.back().to = P.to;
				joined.back().consensus += P.consensus;
			}
			else
				joined.push_back(std::move(P));
		}
		return joined;
	}
}

namespace
{
	// A vertex of the window graph: a k-mer at one coordinate. The same k-mer at two places of the
	// window gives two vertices, which keeps repeats apart.
	struct BranchPoint
	{
		uint64_t kcode = 0;
		KmerCoordinate ref;
		bool operator<(BranchPoint const & o) const { return kcode != o.kcode ? kcode < o.kcode : ref < o.ref; }
		bool operator==(BranchPoint const & o) const { return kcode == o.kcode && ref == o.ref; }
	};

	std::ostream & operator<<(std::ostream & out, BranchPoint const & p) { return out << "(" << p.ref << ")"; }

	// An edge between two k-mers that follow each other. fromFreq counts the occurrences of the
	// first k-mer at its coordinate, linkFreq the supporting occurrences of the second at its own.
	// The order looks at the start vertex alone, which buildChains uses to search with a key whose
	// other fields are unset.
	struct KmerLink
	{
		uint64_t fromCode, toCode;
		KmerCoordinate fromRef, toRef;
		uint64_t fromFreq, linkFreq;
		BranchPoint getFrom() const { return BranchPoint{fromCode, fromRef}; }
		BranchPoint getTo() const { return BranchPoint{toCode, toRef}; }
		bool operator<(KmerLink const & o) const { return getFrom() < o.getFrom(); }
	};

	// A chain of linkCount links that replaces an unbranched stretch; linkLow and linkHigh are its
	// half-open range in chainLinks. A chain of n links passes n + 1 k-mers, hence the divisor of
	// getWeight. With a fromFreq of 5 and link frequencies 4 and 3, the mean weight is 12 / 3 = 4,
	// the from weight 9 / 2 = 4.5 and the to weight 7 / 2 = 3.5. The last two need at least one
	// link, which buildChains ensures.
	struct BranchLink
	{
		BranchPoint from, to;
		uint64_t weightSum = 0, fromWeightSum = 0, toWeightSum = 0, linkCount = 0, linkLow = 0, linkHigh = 0;
		double getWeight() const { return double(weightSum) / double(linkCount + 1); }
		double getFromWeight() const { return double(fromWeightSum) / double(linkCount); }
		double getToWeight() const { return double(toWeightSum) / double(linkCount); }
		bool operator<(BranchLink const & o) const
		{
			if (from < o.from) return true;
			if (o.from < from) return false;
			return getWeight() < o.getWeight();
		}
	};

	// Leaves the weight out, so that equal_range with a key holding just the two vertices finds
	// all parallel chains between them.
	bool fromToLess(BranchLink const & a, BranchLink const & b)
	{
		if (a.from < b.from) return true;
		if (b.from < a.from) return false;
		return a.to < b.to;
	}

	// Pads to six digits, so 42 becomes 000042. Longer numbers are not cut, and negative ones are
	// written without padding.
	std::string zfill(int64_t const v)
	{
		std::ostringstream o;
		if (v < 0) o << v; else o << std::setw(6) << std::setfill('0') << v;
		return o.str();
	}

	// writes text to name in the current directory (no symbolic link followed, truncated), then
	// runs "dot -Tsvg" with the file as standard input and base.svg as standard output
	bool writeAndDraw(std::string const & base, std::string const & text)
	{
		std::string const dotName = base + ".dot";
		std::string const svgName = base + ".svg";
		int const fd = ::open(dotName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
		if (fd < 0)
			fail("[E] cannot open " + dotName + ": " + std::strerror(errno));
		char const * p = text.data();
		uint64_t n = text.size();
		while (n)
		{
			// A write may take just a part of the text, so the loop moves on by what was accepted
			// and tries again when interrupted by a signal. A result of zero counts as failure
			// too, as the loop might otherwise not end.
			ssize_t const w = ::write(fd, p, n);
			if (w < 0 && errno == EINTR) continue;
			if (w <= 0) { ::close(fd); fail("[E] cannot write " + dotName); }
			p += w; n -= w;
		}
		// Some file systems report a failed write as late as the close, so its result is checked
		// as well.
		if (::close(fd) != 0)
			fail("[E] cannot write " + dotName);

		// Serves the error message alone. The program is started directly and not through a shell;
		// the redirections are done by the two file actions below.
		std::string const command = "dot -Tsvg <" + dotName + " >" + svgName;
		posix_spawn_file_actions_t fa;
		posix_spawn_file_actions_init(&fa);
		posix_spawn_file_actions_addopen(&fa, 0, dotName.c_str(), O_RDONLY | O_NOFOLLOW, 0);
		posix_spawn_file_actions_addopen(&fa, 1, svgName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
		char arg0[] = "dot";
		char arg1[] = "-Tsvg";
		char * argv[] = {arg0, arg1, nullptr};
		pid_t pid;
		// The return value is an error number and errno is not used. A nonzero value means that
		// there is no child to wait for; the file actions are released in both cases.
		int r = posix_spawnp(&pid, "dot", &fa, nullptr, argv, environ);
		posix_spawn_file_actions_destroy(&fa);
		bool ok = false;
		if (r == 0)
		{
			int status = 0;
			while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
			ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
		}
		// A drawing that cannot be made does not stop the run: the DOT file stays and the caller
		// gets false. Failing to write the DOT file itself, by contrast, throws.
		if (!ok)
			std::cerr << "[E] failed to run " << command << std::endl;
		return ok;
	}

	// Holds the graph of one window and is used once. collectLinks fills links, buildChains turns
	// them into the other lists, and the two dumps and extractParts need those lists complete. The
	// store is read but not changed, since the next window overlaps this one.
	struct WindowGraph
	{
		unsigned k;
		int64_t refid, from, to;
		// Refers to the counter of the Driver, which runs on over all windows and references. Each
		// dump takes one number, so the two drawings of a window get different names.
		uint64_t & dotCounter;
		std::vector<KmerLink> links;
		std::vector<BranchLink> chains;
		// Copies of the links in the order in which the chains run through them. Chains point into
		// this list by index, so it must not be sorted or shortened once chains exist.
		std::vector<KmerLink> chainLinks;
		std::vector<BranchPoint> vertices;
		// Sorted distinct targets of all links; dominatorDump takes a vertex missing here as one
		// without an incoming link.
		std::vector<BranchPoint> linkEnds;

		std::string baseName(char const * prefix, uint64_t const c) const
		{
			return std::string(prefix) + "_" + zfill(refid) + "_" + zfill(from) + "_" + zfill(to) + "_" + zfill(static_cast<int64_t>(c));
		}

		uint64_t vertexId(BranchPoint const & p) const
		{
			// Number of a vertex counted from 1, as 0 is kept for the virtual root. It is valid
			// just for points contained in vertices and after buildChains has sorted that list;
			// another point would silently get the number of its successor.
			return static_cast<uint64_t>(std::lower_bound(vertices.begin(), vertices.end(), p) - vertices.begin()) + 1;
		}

		void collectLinks(KmerStore const & store)
		{
			for (auto const & E : store.occ)
			{
				// A k-mer needs two pending occurrences to enter the graph, which keeps out those
				// seen once.
				if (E.second.size() < 2) continue;
				// Sorted as a copy, because the store is constant here and its lists are still
				// needed by later windows. After sorting, occurrences with equal coordinates are
				// neighbours, and each such group becomes the start of links.
				std::vector<KmerPos> V = E.second;
				std::stable_sort(V.begin(), V.end(), killOrder);
				for (uint64_t i = 0; i < V.size();)
				{
					uint64_t j = i + 1;
					while (j < V.size() && V[j].ref == V[i].ref) ++j;
					addLinksFrom(store, E.first, V.data() + i, V.data() + j);
					i = j;
				}
			}
		}

		// links from the occurrences [a, e) of code (one coordinate) to each following k-mer
		void addLinksFrom(KmerStore const & store, uint64_t const code, KmerPos const * a, KmerPos const * e)
		{
			KmerCoordinate const A = a->ref;
			// Support of the start vertex: the occurrences of this k-mer at exactly the coordinate
			// A, whether or not the read goes on to the next k-mer.
			uint64_t const nm = e - a;
			for (uint64_t b = 0; b < 4; ++b)
			{
				uint64_t const next = store.nextCode(code, b);
				auto it = store.occ.find(next);
				if (it == store.occ.end() || it->second.size() < 2) continue;
				std::vector<KmerPos> const & N = it->second;
				// occurrences of next one read base after one of [a, e) in the same read
				std::vector<KmerPos> R;
				// These occurrences prove that the link exists. The break adds each of them once
				// at most.
				for (KmerPos const & y : N)
					for (KmerPos const * x = a; x != e; ++x)
						if (x->readid == y.readid && x->readpos + 1 == y.readpos) { R.push_back(y); break; }
				// other reads with next at one of those coordinates
				uint64_t const nr = R.size();
				// The coordinates found above now also collect occurrences from reads that lack
				// the k-mer before, for example because of a sequencing error there. If two of
				// three reads at A go on to the next k-mer at B, and a fourth read has it at B
				// too, then fromFreq is 3 and linkFreq is 3. nr keeps the comparison to the proven
				// occurrences while R grows.
				for (KmerPos const & y : N)
				{
					bool atCoord = false, sameRead = false;
					for (uint64_t i = 0; i < nr; ++i)
					{
						if (R[i].ref == y.ref) { atCoord = true; if (R[i].readid == y.readid) sameRead = true; }
					}
					if (atCoord && !sameRead) R.push_back(y);
				}
				std::stable_sort(R.begin(), R.end(), killOrder);
				for (uint64_t i = 0; i < R.size();)
				{
					uint64_t j = i + 1;
					while (j < R.size() && R[j].ref == R[i].ref) ++j;
					KmerCoordinate const B = R[i].ref;
					// The store also holds k-mers that start before the window and k-mers that lie
					// beyond it, so the window is applied here: the first k-mer must not start
					// before from and the second must start before to.
					if (A.refStart.first >= from && B.refStart.first < to)
						links.push_back(KmerLink{code, next, A, B, nm, j - i});
					i = j;
				}
			}
		}

		void buildChains()
		{
			// The sorting by start vertex is needed for the binary search that follows a chain
			// further down; it must come before anything is read from links.
			std::stable_sort(links.begin(), links.end());
			std::vector<BranchPoint> starts, ends;
			for (KmerLink const & L : links) { starts.push_back(L.getFrom()); ends.push_back(L.getTo()); }
			std::sort(starts.begin(), starts.end());
			std::sort(ends.begin(), ends.end());
			std::vector<BranchPoint> branch;
			// Both lists still contain repetitions at this point: a start listed twice has several
			// outgoing links, an end listed twice several incoming ones. The repetitions may be
			// removed only after the branching vertices have been taken from them.
			for (uint64_t i = 0; i + 1 < starts.size(); ++i) if (starts[i] == starts[i + 1]) branch.push_back(starts[i]);
			for (uint64_t i = 0; i + 1 < ends.size(); ++i) if (ends[i] == ends[i + 1]) branch.push_back(ends[i]);
			std::sort(branch.begin(), branch.end());
			branch.erase(std::unique(branch.begin(), branch.end()), branch.end());
			starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
			ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
			linkEnds = ends;
			auto has = [](std::vector<BranchPoint> const & V, BranchPoint const & p) { return std::binary_search(V.begin(), V.end(), p); };

			for (KmerLink const & L : links)
			{
				// A chain begins at a branching vertex or at one that nothing leads to. For the
				// links A-B, B-C, C-D and C-E, C branches and the chains are A to C, C to D and C
				// to E. A ring without any branching vertex has no such beginning and gives no
				// chain.
				if (!(has(branch, L.getFrom()) || !has(ends, L.getFrom())))
					continue;
				BranchLink C;
				C.from = L.getFrom();
				C.linkLow = chainLinks.size();
				C.weightSum = C.fromWeightSum = L.fromFreq;
				KmerLink const * cur = &L;
				while (true)
				{
					chainLinks.push_back(*cur);
					C.linkCount += 1;
					C.weightSum += cur->linkFreq;
					C.toWeightSum += cur->linkFreq;
					BranchPoint const t = cur->getTo();
					// Inner vertices have exactly one link in and one out, so the walk cannot
					// enter the same inner vertex twice and ends at a branching vertex or at one
					// without a further link.
					if (has(branch, t) || !has(starts, t))
					{
						C.to = t;
						break;
					}
					// The support of the inner vertex just passed, counted as the start weight of
					// the next link; the last vertex is left out because the loop has ended by
					// then.
					C.fromWeightSum += cur->linkFreq;
					// Just the start vertex matters to the order of links. t is a known start and
					// does not branch, so exactly one link matches and the search cannot run to
					// the end of the list.
					KmerLink key{}; key.fromCode = t.kcode; key.fromRef = t.ref;
					cur = &*std::lower_bound(links.begin(), links.end(), key);
				}
				C.linkHigh = chainLinks.size();
				chains.push_back(C);
			}
			std::stable_sort(chains.begin(), chains.end());
			// Only the two ends of each chain become vertices; k-mers inside a chain are reachable
			// through its range in chainLinks.
			for (BranchLink const & C : chains) { vertices.push_back(C.from); vertices.push_back(C.to); }
			std::sort(vertices.begin(), vertices.end());
			vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
		}

		void chainDump()
		{
			uint64_t const c = dotCounter++;
			std::ostringstream out;
			out << "digraph dot_" << c << "\n{\n";
			for (BranchLink const & C : chains)
				out << "\t\"" << C.from << "\" -> \"" << C.to << "\"[label=\"" << C.linkCount << "," << C.getWeight() << "\"];\n";
			out << "}\n";
			writeAndDraw(baseName("dot", c), out.str());
		}

		void dominatorDump();
		std::vector<ConsensusPart> extractParts();
	};
}

// The chain graph in topological order from a virtual root 0 (edges to every vertex without an
// incoming link), each vertex labelled with its immediate dominator.
void WindowGraph::dominatorDump()
{
	uint64_t const c = dotCounter++;
	uint64_t const nv = vertices.size() + 1;
	std::vector<std::vector<uint64_t>> G(nv);
	// Parallel chains between the same two vertices put the same number into the list more than
	// once.
	for (BranchLink const & C : chains)
		G[vertexId(C.from)].push_back(vertexId(C.to));
	for (uint64_t v = 1; v < nv; ++v)
		if (!std::binary_search(linkEnds.begin(), linkEnds.end(), vertices[v - 1]))
			G[0].push_back(v);
	for (auto & L : G) std::sort(L.begin(), L.end());

	// Kahn's order from the root
	std::vector<uint64_t> indeg(nv, 0), rank(nv, 0), vertexOfRank;
	for (auto const & L : G) for (uint64_t x : L) indeg[x] += 1;
	// Nothing points to the virtual root, so it is the one vertex that is ready at the start.
	std::vector<uint64_t> ready{0};
	while (!ready.empty())
	{
		// Descending order puts the smallest number at the back, so among ready vertices the
		// lowest one is taken and the output is the same in each run.
		std::sort(ready.begin(), ready.end(), std::greater<uint64_t>());
		uint64_t const v = ready.back();
		ready.pop_back();
		rank[v] = vertexOfRank.size();
		vertexOfRank.push_back(v);
		uint64_t prev = std::numeric_limits<uint64_t>::max();
		for (uint64_t x : G[v])
		{
			if (--indeg[x] == 0 && x != prev) ready.push_back(x);
			prev = x;
		}
	}
	// False when some vertex was not placed in the order. The graph is then still written, but in
	// the order of the vertex numbers and without labels or dominators.
	bool const sorted = vertexOfRank.size() == nv;
	if (!sorted)
		std::cerr << "[W] topological sorting failed" << std::endl;

	std::ostringstream out;
	out << std::fixed << std::setprecision(1);
	out << "digraph dot_" << c << "\n{\n";
	std::vector<uint64_t> order;
	if (sorted)
	{
		// Predecessors and dominators are kept as ranks, not as vertex numbers. Each edge goes
		// from a lower to a higher rank, so the dominators of all predecessors are known when a
		// vertex is reached.
		std::vector<std::vector<uint64_t>> pred(nv), dom(nv);
		for (uint64_t u = 0; u < nv; ++u)
			for (uint64_t x : G[u]) pred[rank[x]].push_back(rank[u]);
		dom[0] = {0};
		for (uint64_t r = 1; r < nv; ++r)
		{
			if (pred[r].empty()) { dom[r] = {r}; continue; }
			// A vertex is dominated by itself and by whatever dominates all of its predecessors.
			// If 1 leads to 2 and 3 and both lead to 4, the sets {0,1,2} and {0,1,3} leave {0,1},
			// and adding 4 gives {0,1,4}. The rank added last is the greatest, so the sets stay
			// sorted as set_intersection requires.
			std::vector<uint64_t> I = dom[pred[r][0]];
			for (uint64_t i = 1; i < pred[r].size(); ++i)
			{
				std::vector<uint64_t> J;
				std::set_intersection(I.begin(), I.end(), dom[pred[r][i]].begin(), dom[pred[r][i]].end(), std::back_inserter(J));
				I.swap(J);
			}
			I.push_back(r);
			dom[r] = I;
		}
		for (uint64_t r = 1; r < nv; ++r)
		{
			uint64_t const v = vertexOfRank[r];
			// The entry before the vertex itself is its nearest dominator, 1 in the case of
			// {0,1,4}. The stored ranks are turned back into vertex numbers here.
			uint64_t const idom = vertexOfRank[dom[r].size() > 1 ? dom[r][dom[r].size() - 2] : r];
			out << v << "[ label=\"" << vertices[v - 1] << "(" << v << ")";
			if (idom != v) out << "(" << idom << ")";
			out << "\"];\n";
			order.push_back(v);
		}
	}
	else
		for (uint64_t v = 1; v < nv; ++v) order.push_back(v);

	std::vector<BranchLink> byFromTo = chains;
	std::stable_sort(byFromTo.begin(), byFromTo.end(), fromToLess);
	for (uint64_t u : order)
	{
		std::vector<uint64_t> succ = G[u];
		// equal_range below already returns all parallel chains of a pair, so each successor may
		// be visited just once or their lines would be repeated.
		succ.erase(std::unique(succ.begin(), succ.end()), succ.end());
		for (uint64_t x : succ)
		{
			BranchLink key; key.from = vertices[u - 1]; key.to = vertices[x - 1];
			auto const R = std::equal_range(byFromTo.begin(), byFromTo.end(), key, fromToLess);
			for (auto it = R.first; it != R.second; ++it)
				out << u << " -> " << x << "[label=\"" << it->getWeight() << "," << it->getFromWeight() << "," << it->getToWeight() << "\"];\n";
		}
	}
	out << "}\n";
	std::string const base = baseName("topdot", c);
	if (writeAndDraw(base, out.str()))
		std::cerr << "[V] produced " << base << std::endl;
}

// One consensus per connected component of the chain graph, grown from the best-supported chain
// along the heaviest neighbouring chains.
std::vector<ConsensusPart> WindowGraph::extractParts()
{
	uint64_t const nv = vertices.size() + 1;
	std::vector<std::vector<uint64_t>> out(nv), in(nv); // chain indices
	std::vector<std::vector<uint64_t>> adj(nv);
	// Chains are listed by number at both of their ends, for growing the path in either direction;
	// adj ignores the direction, since components are formed without regard to it.
	for (uint64_t i = 0; i < chains.size(); ++i)
	{
		uint64_t const f = vertexId(chains[i].from), t = vertexId(chains[i].to);
		out[f].push_back(i); in[t].push_back(i);
		adj[f].push_back(t); adj[t].push_back(f);
	}
	std::vector<ConsensusPart> parts;
	std::vector<bool> seen(nv, false);
	for (uint64_t s = 1; s < nv; ++s)
	{
		if (seen[s]) continue;
		std::vector<uint64_t> comp{s};
		seen[s] = true;
		// comp is both the result and the queue of the search. It grows during the loop, which is
		// why it is walked by index and not by iterator.
		for (uint64_t i = 0; i < comp.size(); ++i)
			for (uint64_t x : adj[comp[i]])
				if (!seen[x]) { seen[x] = true; comp.push_back(x); }
		std::sort(comp.begin(), comp.end());

		// The seed is the chain holding the highest single k-mer or link frequency of the
		// component, which need not be the chain with the highest mean weight. The strict
		// comparisons keep the first chain among equals.
		uint64_t best = 0, seed = std::numeric_limits<uint64_t>::max();
		for (uint64_t v : comp)
			for (uint64_t ci : out[v])
				for (uint64_t l = chains[ci].linkLow; l < chains[ci].linkHigh; ++l)
				{
					if (chainLinks[l].fromFreq > best) { best = chainLinks[l].fromFreq; seed = ci; }
					if (chainLinks[l].linkFreq > best) { best = chainLinks[l].linkFreq; seed = ci; }
				}
		if (seed == std::numeric_limits<uint64_t>::max()) continue;

		// Vertices already used by the path. Stopping at a repeated one ends the growth in cyclic
		// graphs, where it could otherwise go on for ever.
		std::set<BranchPoint> onPath{chains[seed].from, chains[seed].to};
		std::vector<uint64_t> path{seed};
		// Returns the highest possible number when there is no candidate, and the first one among
		// equal weights. If the heaviest chain leads back to the path, the growth stops; lighter
		// ones are not tried instead.
		auto heaviest = [&](std::vector<uint64_t> const & cand) {
			uint64_t b = std::numeric_limits<uint64_t>::max();
			double w = std::numeric_limits<double>::lowest();
			for (uint64_t ci : cand)
				if (chains[ci].getWeight() > w) { w = chains[ci].getWeight(); b = ci; }
			return b;
		};
		for (uint64_t cur = seed;;)
		{
			uint64_t const b = heaviest(in[vertexId(chains[cur].from)]);
			if (b == std::numeric_limits<uint64_t>::max() || onPath.count(chains[b].from)) break;
			onPath.insert(chains[b].from);
			path.push_back(b);
			cur = b;
		}
		// The chains before the seed were collected from right to left. After the reversal the
		// seed is the last entry, so the forward growth can append directly behind it.
		std::reverse(path.begin(), path.end());
		for (uint64_t cur = seed;;)
		{
			uint64_t const b = heaviest(out[vertexId(chains[cur].to)]);
			if (b == std::numeric_limits<uint64_t>::max() || onPath.count(chains[b].to)) break;
			onPath.insert(chains[b].to);
			path.push_back(b);
			cur = b;
		}

		ConsensusPart P;
		// The first k-mer is written in full and each link then adds the last base of its target,
		// so the length is k plus the number of links: k = 32 and 10 links give 42 letters. Each
		// chain starts at the vertex where the one before ended, so nothing is written twice.
		P.consensus = printKmer(chainLinks[chains[path.front()].linkLow].fromCode, k);
		for (uint64_t ci : path)
			for (uint64_t l = chains[ci].linkLow; l < chains[ci].linkHigh; ++l)
				P.consensus.push_back("ACGT"[chainLinks[l].toCode & 3]);
		P.from = static_cast<uint64_t>(chains[path.front()].from.ref.refStart.first);
		// The end coordinate belongs to the base after the last k-mer, which makes its position
		// the exclusive end of the interval.
		P.to = static_cast<uint64_t>(chains[path.back()].to.ref.refEnd.first);
		parts.push_back(P);
	}
	return parts;
}

namespace
{
	struct RefEntry
	{
		uint64_t id;
		std::string seq;
		std::string fullname;
	};

	// The FASTA index and long-names file beside the FASTA file (made when missing or older),
	// checked against the alignment header; sequences are read on demand, one at a time.
	struct ReferenceCache
	{
		// A reference and not a copy: the string given to the constructor must outlive the cache.
		std::string const & fastaFileName;
		std::unique_ptr<tarvic::fastx::FastAIndex> index;
		std::vector<std::string> fullnames;

		ReferenceCache(std::string const & fn, std::string const & tmpPrefix, tarvic::alnio::BamHeader const & header) : fastaFileName(fn)
		{
			std::string const fai = fn + ".fai";
			std::string const longnames = fn + ".fai.longnames";
			tarvic::fastx::FastAIndexGenerator::generate(fn, fai, 0, longnames, tmpPrefix);
			index = tarvic::fastx::FastAIndex::load(fai);
			uint64_t const n = index->size();
			// Records name a reference by its number and the same number selects the FASTA
			// sequence, so count, order, names and lengths must all agree before any read is used.
			if (n != header.getNumRef())
				fail("[E] number of sequences in FastA " + std::to_string(n) + " does not match number of sequences in BAM file " + std::to_string(header.getNumRef()));
			for (uint64_t i = 0; i < n; ++i)
			{
				std::string const iname = (*index)[i].name;
				std::string const hname = header.getRefIDName(static_cast<int64_t>(i));
				if (iname != hname)
					fail("[E] name mismatch " + iname + " != " + hname);
				if ((*index)[i].length != static_cast<uint64_t>(header.getRefIDLength(static_cast<int64_t>(i))))
					fail("[E] length mismatch " + iname + " != " + hname);
			}
			std::cerr << "[V] loading names...";
			std::ifstream in(longnames);
			if (!in)
				fail("[E] cannot open " + longnames);
			std::string line;
			while (std::getline(in, line))
				if (!line.empty())
					fullnames.push_back(line);
			if (in.bad())
				fail("[E] cannot read " + longnames);
			// Names are looked up by sequence number, so a missing or additional line would shift
			// them; the count is the check against that.
			if (fullnames.size() != n)
				fail("[E] " + longnames + " holds " + std::to_string(fullnames.size()) + " names for " + std::to_string(n) + " sequences");
			std::cerr << "done." << std::endl;
		}

		std::unique_ptr<RefEntry> get(uint64_t const id)
		{
			std::ifstream in(fastaFileName, std::ios::binary);
			if (!in)
				fail("[E] cannot open " + fastaFileName);
			tarvic::autoarray::AutoArray<char> const A = index->readSequence(in, static_cast<int64_t>(id));
			// The sequence starts out as N throughout, so the switch below has to write just the
			// four bases, in upper case; any other letter remains N.
			std::unique_ptr<RefEntry> E(new RefEntry{id, std::string(A.size(), 'N'), fullnames.at(id)});
			for (uint64_t i = 0; i < A.size(); ++i)
			{
				switch (A[i])
				{
					case 'A': case 'a': E->seq[i] = 'A'; break;
					case 'C': case 'c': E->seq[i] = 'C'; break;
					case 'G': case 'g': E->seq[i] = 'G'; break;
					case 'T': case 't': E->seq[i] = 'T'; break;
					default: break;
				}
			}
			std::cerr << "[V] reference cache loading " << E->fullname << std::endl;
			return E;
		}

		void put(std::unique_ptr<RefEntry> & E)
		{
			std::cerr << "[V] reference cache deallocating " << E->fullname << std::endl;
			// Leaves the pointer of the caller empty, which makes Driver::window load the sequence
			// of the next reference.
			E.reset();
		}
	};

	std::string cigarText(tarvic::lcs::AlignmentTraceContainer const & trace)
	{
		std::string s;
		step_type const * p = trace.traceBegin;
		while (p != trace.traceEnd)
		{
			// Equal neighbouring steps are joined into one operation, so three matches, a mismatch
			// and two matches become 3=1X2=.
			step_type const * q = p;
			while (q != trace.traceEnd && *q == *p) ++q;
			char op = '=';
			switch (*p)
			{
				case tarvic::lcs::AlignmentTraceContainer::StepMatch: op = '='; break;
				case tarvic::lcs::AlignmentTraceContainer::StepMismatch: op = 'X'; break;
				case tarvic::lcs::AlignmentTraceContainer::StepInsertion: op = 'I'; break;
				case tarvic::lcs::AlignmentTraceContainer::StepDeletion: op = 'D'; break;
				default: break;
			}
			s += std::to_string(q - p);
			s += op;
			p = q;
		}
		return s;
	}

	// merges the parts of one reference and writes one contig record per merged part
	void mergeConsensus(std::vector<ConsensusPart> & parts, int64_t const refId, std::string const & refSeq, std::string const & fullName,
		tarvic::alnio::BamHeader const & header, int const verbose, tarvic::alnio::BamBlockWriterBase & writer)
	{
		if (verbose > 1)
			std::cerr << "[mergeConsensus] " << refId << " " << parts.size() << std::endl;
		// The parts were already made disjoint within each window, but windows overlap by half, so
		// the same stretch is usually covered by parts of two of them. This second merge resolves
		// that over the whole reference.
		std::vector<ConsensusPart> const merged = mergeParts(parts, refSeq);
		tarvic::lcs::NP np;
		tarvic::alnio::BamAlignmentEncoderBase::buffer_type buffer;
		tarvic::alnio::BamSeqEncodeTable const seqenc;
		tarvic::alnio::MdStringComputationContext context;
		std::string const refName = header.getRefIDName(refId);
		for (uint64_t i = 0; i < merged.size(); ++i)
		{
			ConsensusPart const & P = merged[i];
			if (verbose > 1)
				std::cerr << refId << "\t" << refSeq.size() << "\t" << fullName << "\tConsensusPart(" << P.from << "," << P.to << "," << P.consensus << ")" << std::endl;
			// A merged part can consist of pieces cut from several alignments, so it is aligned
			// anew; the trace left in np provides the CIGAR of the record.
			np.np(refSeq.begin() + P.from, refSeq.begin() + P.to, P.consensus.begin(), P.consensus.end());
			std::string const name = "contig_" + std::to_string(refId) + "_" + refName + "_" + std::to_string(i) + "_" + std::to_string(P.from) + "_" + std::to_string(P.to);
			// BAM stores the length of the name, with its closing null, in one byte, which leaves
			// 254 characters. The reference name is part of the contig name, so its length and
			// letters matter here.
			if (name.size() > 254 || name.find('@') != std::string::npos)
				fail("[E] contig name " + name + " cannot be stored in a BAM record (too long or holding '@')");
			tarvic::alnio::BamAlignmentEncoderBase::encodeAlignment(buffer, seqenc, name, static_cast<int32_t>(refId),
				static_cast<int32_t>(P.from), 255, 0, cigarText(np), -1, -1, static_cast<uint32_t>(P.consensus.size()), P.consensus, "*");
			// Works on the encoded record, so it must follow encodeAlignment. The reference is
			// passed from P.from onwards, where the contig begins; the results are read from
			// context before the next contig reuses it.
			tarvic::alnio::BamAlignmentDecoderBase::calculateMd(buffer.begin(), buffer.length, context,
				refSeq.data() + P.from, refSeq.size() - P.from,
				tarvic::alnio::BamAlignmentDecoderBase::getSeq(buffer.begin()), P.consensus.size());
			std::string const md(context.mdText.begin());
			tarvic::alnio::BamAlignmentEncoderBase::putAuxString(buffer, "fn", name + " " + fullName);
			tarvic::alnio::BamAlignmentEncoderBase::putAuxString(buffer, "MD", md);
			tarvic::alnio::BamAlignmentEncoderBase::putAuxNumber(buffer, "NM", 'i', static_cast<int32_t>(context.nm));
			// Must be the same identifier as in the read group line that readaccord puts into the
			// output header.
			tarvic::alnio::BamAlignmentEncoderBase::putAuxString(buffer, "RG", "readaccord_RG");
			writer.writeBamBlock(buffer.begin(), buffer.length);
		}
		// Empties the list of the Driver, so that the next reference starts without parts.
		parts.clear();
	}
}

namespace
{
	typedef tarvic::alnio::BamAlignment BamAlignment;

	// All sequences in one string; sequence i lies between offsets[i] and offsets[i + 1], so there
	// is one more offset than there are sequences. If nothing was loaded, the single offset 0
	// makes each request in fill fail with a message.
	struct ReadsBam
	{
		std::string data;
		std::vector<uint64_t> offsets{0};

		// Reads the two numbers at the front of a name, separated by underscores: 12_13 and
		// 12_13_x both give 12 and 13. ok is false when there is no underscore or one of the
		// fields is not a number.
		static std::pair<uint64_t, uint64_t> nameNumbers(std::string const & name, bool & ok)
		{
			ok = false;
			std::string::size_type const u = name.find('_');
			if (u == std::string::npos) return {0, 0};
			std::string::size_type const v = name.find('_', u + 1);
			std::string const a = name.substr(0, u);
			std::string const b = name.substr(u + 1, v == std::string::npos ? std::string::npos : v - u - 1);
			uint64_t x = 0, y = 0;
			if (!tarvic::util::ArgParser::parseValue(a, x) || !tarvic::util::ArgParser::parseValue(b, y)) return {0, 0};
			ok = true;
			return {x, y};
		}

		void load(std::string const & fn)
		{
			tarvic::alnio::BamDecoder decoder(fn);
			BamAlignment const & algn = decoder.getAlignment();
			for (uint64_t i = 0; decoder.readAlignment(); ++i)
			{
				std::string const name = algn.getName();
				bool const r1 = algn.isRead1(), r2 = algn.isRead2();
				// Records have to alternate between first and second read, and empty sequences are
				// refused because fill could not replace anything with them.
				if ((i % 2 == 0 && !r1) || (i % 2 == 1 && !r2) || algn.getLseq() == 0)
					fail("[E] readsbam read type for " + name + " is invalid: readid=" + std::to_string(i) + " isRead1=" + std::to_string(int(r1))
						+ " isRead2=" + std::to_string(int(r2)) + " lseq=" + std::to_string(algn.getLseq()));
				bool ok;
				std::pair<uint64_t, uint64_t> const N = nameNumbers(name, ok);
				uint64_t const p = i / 2;
				// Ties the numbers in the name to the place in the file: record 5 is the second
				// read of pair 2, and its name must start with 4_5. This is what allows fill to
				// use those numbers directly as indexes.
				if (!ok || N.first != 2 * p || N.second != 2 * p + 1)
					fail("[E] readsbam read type for " + name + " is invalid (numbering wrong)");
				data += algn.getRead();
				offsets.push_back(data.size());
			}
			std::cerr << "[V] readsbam holds " << (offsets.size() - 1) << " sequences in " << (data.size() + 8 * offsets.size()) << " bytes" << std::endl;
		}

		// fills a mapped record stored without its sequence
		void fill(BamAlignment & algn, BamAlignment::D_array_type & B, tarvic::alnio::BamSeqEncodeTable const & seqenc) const
		{
			std::string const name = algn.getName();
			bool ok;
			std::pair<uint64_t, uint64_t> const N = nameNumbers(name, ok);
			if (!ok)
				fail("[E] cannot parse the read numbers of " + name);
			uint64_t idx;
			if (algn.isRead1()) idx = N.first;
			else if (algn.isRead2()) idx = N.second;
			else fail("[E] alignment has neither read1 nor read2 set " + name);
			if (idx + 1 >= offsets.size())
				fail("[E] data not in readsbam " + name);
			std::string s = data.substr(offsets[idx], offsets[idx + 1] - offsets[idx]);
			// The sequences are used in the orientation of the original read, while a record on
			// the reverse strand holds the reverse complement. ACCG therefore becomes CGGT.
			if (algn.isReverse())
			{
				std::reverse(s.begin(), s.end());
				for (char & c : s)
				{
					switch (c)
					{
						case 'A': case 'a': c = 'T'; break;
						case 'C': case 'c': c = 'G'; break;
						case 'G': case 'g': c = 'C'; break;
						case 'T': case 't': c = 'A'; break;
						default: c = 'N'; break;
					}
				}
			}
			// Hard-clipped bases are absent from the sequence of a record but present in the
			// stored read. They are cut after the reversal, since front and back refer to the
			// orientation of the alignment.
			uint64_t const fh = algn.getFrontHardClipping(), bh = algn.getBackHardClipping();
			if (fh + bh > s.size())
				fail("[E] hard clips of " + name + " are longer than its stored sequence");
			s = s.substr(fh, s.size() - fh - bh);
			std::string const q(s.size(), 'H');
			algn.replaceSequence(seqenc, s.data(), q.data(), s.size(), B);
		}
	};

	// Carries one reference at a time through the windows. cur is the start of the next window to
	// process, curRef is -1 until the first read is admitted, and store and parts contain data of
	// curRef alone. Records must be passed to admit in coordinate order, and finish must be called
	// after the last one, as the remaining windows are processed there.
	struct Driver
	{
		unsigned k;
		int verbose;
		uint64_t minlen;
		uint64_t exclude;
		tarvic::alnio::BamHeader const & header;
		ReferenceCache & cache;
		tarvic::alnio::BamBlockWriterBase & writer;
		KmerStore store;
		std::unique_ptr<RefEntry> RC;
		std::vector<ConsensusPart> parts;
		uint64_t dotCounter = 0;
		int64_t curRef = -1;
		int64_t cur = 0;
		int64_t lastPos = 0;
		std::vector<RefPoint> mapping;
		BamAlignment::cigar_pair_array_type ops;

		Driver(unsigned rk, int rv, uint64_t rm, uint64_t re, tarvic::alnio::BamHeader const & h, ReferenceCache & c, tarvic::alnio::BamBlockWriterBase & w)
		: k(rk), verbose(rv), minlen(rm), exclude(re), header(h), cache(c), writer(w), store(rk) {}

		void window()
		{
			// Loaded with the first window of a reference and kept until finishReference; merging
			// the parts of a window already needs the sequence.
			if (!RC)
				RC = cache.get(static_cast<uint64_t>(curRef));
			int64_t const to = cur + windowLength;
			// The top of the heap is the smallest end. If it lies beyond the window, no stored
			// k-mer ends within it and the graph is not built.
			if (!store.endHeap.empty() && store.endHeap.top().first <= to)
			{
				WindowGraph G{k, curRef, cur, to, dotCounter, {}, {}, {}, {}, {}};
				G.collectLinks(store);
				G.buildChains();
				if (!G.chains.empty())
					G.chainDump();
				std::vector<ConsensusPart> P = G.extractParts();
				if (!G.chains.empty())
					G.dominatorDump();
				P = mergeParts(P, RC->seq);
				parts.insert(parts.end(), P.begin(), P.end());
			}
			// The bound is the start of the next window, so k-mers reaching past it are kept for
			// that window. After the window at 0, those ending at 500 or before are gone.
			store.handleKMEnd(cur + windowStep);
		}

		void finishReference()
		{
			// Empties the store, so that k-mers of this reference cannot be linked with those of
			// the next one.
			store.handleKMEnd(std::numeric_limits<int64_t>::max());
			// Parts arise only in window, which has loaded the sequence by then, so RC is set
			// whenever the list is not empty.
			if (!parts.empty())
				mergeConsensus(parts, curRef, RC->seq, RC->fullname, header, verbose, writer);
			if (RC)
				cache.put(RC);
		}

		// reference coordinates of read positions [0, lseq] from the = X I D S H P operations
		void mapRead(BamAlignment const & algn)
		{
			uint64_t const lseq = algn.getLseq();
			// One entry more than there are bases, because the end of a k-mer is the coordinate of
			// the base after it, and the last k-mer may end with the read. Bases in a leading soft
			// clip keep -1.
			mapping.assign(lseq + 1, RefPoint(-1, -1));
			uint64_t const n = algn.getCigarOperations(ops);
			int64_t refpos = algn.getPos();
			uint64_t readpos = 0;
			for (uint64_t i = 0; i < n; ++i)
			{
				int const op = ops[i].first;
				int64_t const len = ops[i].second;
				// Operations 7 and 8 are = and X in BAM numbering, 1 is I, 2 is D and 4 is S. Of
				// two bases inserted before position 100, the first gets (100,-2) and the second
				// (100,-1), so they sort before the base at (100,0). M and N are refused below; H
				// and P consume no read base and have no effect here.
				if (op == 7 || op == 8)
					for (int64_t j = 0; j < len; ++j) mapping.at(readpos++) = RefPoint(refpos++, 0);
				else if (op == 1)
					for (int64_t j = 0; j < len; ++j) mapping.at(readpos++) = RefPoint(refpos, j - len);
				else if (op == 2)
					refpos += len;
				else if (op == 4)
				{
					// The first base of a trailing clip receives the position after the alignment,
					// because it serves as the end of the last k-mer in front of the clip.
					if (readpos != 0) mapping.at(readpos) = RefPoint(refpos, 0);
					readpos += len;
				}
				else if (op == 3 || op == 0)
					fail(std::string("[E] alignment ") + algn.getName() + " has a CIGAR operation readaccord cannot place (" + algn.getCigarString() + ")");
			}
			if (readpos != lseq)
				fail(std::string("[E] alignment ") + algn.getName() + " has a CIGAR that does not match its sequence length");
			// Without a trailing soft clip the extra entry is still unset and receives the
			// position after the last aligned base.
			if (mapping[lseq].first < 0)
				mapping[lseq] = RefPoint(refpos, 0);
		}

		void collect(BamAlignment const & algn, uint64_t const readid)
		{
			mapRead(algn);
			std::string const read = algn.getRead();
			uint64_t const fs = algn.getFrontSoftClipping(), bs = algn.getBackSoftClipping();
			uint64_t const clipped = read.size() - fs - bs;
			// Also keeps reads without a complete k-mer out of the store.
			if (clipped < k) return;
			uint64_t code = 0;
			for (uint64_t j = 0; j < clipped; ++j)
			{
				char const c = read[fs + j];
				// Whatever is not A, C or G is coded as T; readaccord therefore passes on only
				// records that checkReadACGT accepts.
				code = store.nextCode(code, c == 'A' ? 0 : c == 'C' ? 1 : c == 'G' ? 2 : 3);
				// The code contains k bases from here on. With a front clip of 5 and k = 32, the
				// first k-mer is complete at j = 31 and starts at read position 5.
				if (j + 1 >= k)
				{
					uint64_t const p = fs + j + 1 - k;
					KmerPos P;
					P.ref.refStart = mapping[p];
					P.ref.refEnd = mapping[p + k];
					P.readpos = p;
					P.readid = readid;
					store.add(code, P);
				}
			}
		}

		void admit(BamAlignment const & algn, uint64_t const readid)
		{
			int64_t const r = algn.getRefID();
			int64_t const s = algn.getPos();
			bool const changed = r != curRef;
			int64_t const prevLen = curRef < 0 ? -1 : header.getRefIDLength(curRef);
			if (verbose && (s >> 20) != (lastPos >> 20))
				std::cerr << "[V] " << r << ":" << header.getRefIDName(r) << ":" << s << " " << store.endHeap.size() << " "
					<< store.numSingle << " " << store.numMulti << "  " << tarvic::util::MemUsage() << std::endl;
			lastPos = s;
			// On the same reference a window is finished once its last position lies before s,
			// because later reads start at s or beyond. With cur = 0, a read at 999 still waits,
			// while one at 1000 runs the window and moves cur to 500. When the reference changes,
			// all windows up to the old length are run.
			while (curRef >= 0 && ((!changed && cur + windowLength - 1 < s) || (changed && cur <= prevLen)))
			{
				window();
				cur += windowStep;
			}
			// curRef still names the old reference here, which window and finishReference depend
			// on; it is replaced at the very end.
			if (changed && curRef >= 0)
				finishReference();
			// Must come after the loop and finishReference: the k-mers of a new reference would
			// otherwise get into the old windows or be thrown away with the old store.
			collect(algn, readid);
			if (changed) cur = 0;
			curRef = r;
		}

		void finish()
		{
			// No read was admitted, so there are neither windows nor contigs.
			if (curRef < 0) return;
			int64_t const len = header.getRefIDLength(curRef);
			for (; cur <= len; cur += windowStep)
				window();
			finishReference();
		}
	};
}

static uint32_t unsigned32(tarvic::util::ArgParser const & arg, std::string const & key, uint64_t const def)
{
	// Read as 64 bits and then checked, so that a value that is too large gives an error and is
	// not cut down to its lower half.
	uint64_t const v = arg.getParsedArgOrDefault<uint64_t>(key, def);
	if (v > std::numeric_limits<uint32_t>::max())
		fail("[E] value " + std::to_string(v) + " of " + key + " is out of range");
	return static_cast<uint32_t>(v);
}

static int readaccord(tarvic::util::ArgParser const & arg)
{
	if (!arg.uniqueArgPresent("reference"))
		fail("[E] required argument reference is missing");
	std::string const reference = arg["reference"];
	std::string const tmpPrefix = arg.uniqueArgPresent("tmpprefix") ? arg["tmpprefix"] : tarvic::util::ArgInfo::getDefaultTmpFileName(arg.programname);
	uint32_t const k = unsigned32(arg, "k", 32);
	uint32_t const verbose = unsigned32(arg, "verbose", 1);
	uint32_t const minlen = unsigned32(arg, "minlen", 50);
	int32_t const depththres = arg.getParsedArgOrDefault<int32_t>("depththres", 30);
	(void)depththres;
	uint64_t const exclude = tarvic::alnio::BamFlagBase::stringToFlags(arg.uniqueArgPresent("exclude") ? arg["exclude"] : std::string());
	// Two bits per base in a 64-bit code leave room for 32 bases.
	if (k > 32)
		fail("[E] k values larger than 32 are not supported");
	if (k == 0)
		fail("[E] k must be at least 1");

	ReadsBam readsbam;
	if (arg.uniqueArgPresent("readsbam"))
		readsbam.load(arg["readsbam"]);

	std::unique_ptr<tarvic::alnio::BamAlignmentDecoderWrapper> wrapper(
		tarvic::alnio::BamMultiAlignmentDecoderFactory::construct(arg, false, nullptr, std::cin));
	tarvic::alnio::BamAlignmentDecoder & decoder = wrapper->getDecoder();
	tarvic::alnio::BamHeader const & header = decoder.getHeader();
	BamAlignment & algn = decoder.getAlignment();

	// The header is built anew: just the reference lines are taken over, in their order, so the
	// reference numbers of the input stay valid for the contigs. Read groups and program lines of
	// the input are left out.
	std::string text = "@HD\tVN:1.4\tSO:unknown\n";
	{
		std::istringstream in(header.text);
		std::string line;
		while (std::getline(in, line))
			if (line.compare(0, 4, "@SQ\t") == 0)
				text += line + "\n";
	}
	text += "@RG\tID:readaccord_RG\tLB:readaccord_LG\tPL:readaccord_PL\tPU:readaccord_PU\tSM:readaccord_SM\n";
	text = tarvic::alnio::ProgramHeaderLineSet::addProgramLine(text, "readaccord", "readaccord", arg.cmdline, "", "2.0.185");
	tarvic::alnio::BamHeader const outHeader(text);

	// Set up before the writer, so a FASTA file that does not fit the alignments ends the run
	// before the output is opened.
	ReferenceCache cache(reference, tmpPrefix, header);
	std::cerr << "[V] using k=" << k << std::endl;
	std::unique_ptr<tarvic::alnio::BamBlockWriterBase> writer(tarvic::alnio::BamBlockWriterBaseFactory::construct(outHeader, arg, nullptr));

	Driver D(k, static_cast<int>(verbose), minlen, exclude, header, cache, *writer);
	tarvic::alnio::BamSeqEncodeTable const seqenc;
	BamAlignment::D_array_type B;
	BamAlignment::md_token_array_type T;
	BamAlignment::char_array_type R, S;
	BamAlignment::code_array_type O;
	BamAlignment::cigar_pair_array_type P;
	uint32_t prevRef = 0, prevPos = 0;
	uint64_t pastEnd = 0;
	for (uint64_t n = 0; decoder.readAlignment(); ++n)
	{
		if (!algn.checkReadACGT())
			continue;
		tarvic::math::IntegerInterval<int64_t> const I = algn.getReferenceInterval();
		// the flag mask and the least span decide before a sequence is filled or a CIGAR rewritten
		bool const wanted = algn.isMapped() && !(algn.getFlags() & exclude) && !I.isEmpty()
			&& static_cast<uint64_t>(I.to - I.from + 1) >= minlen && algn.getRefID() >= 0;
		// The sort check covers unwanted records as well, as long as they are mapped and passed
		// the first base check.
		if (algn.isMapped())
		{
			// The sequence is filled in before the CIGAR is normalised. mapRead later depends on
			// that normalisation, as it accepts = and X but refuses M.
			if (wanted && algn.getLseq() == 0)
				readsbam.fill(algn, B, seqenc);
			if (wanted)
				algn.ensureNormalizedCigar(T, R, S, O, P, B);
			// Converted to unsigned, so a reference number of -1 becomes the largest value and
			// sorts behind all real references.
			uint32_t const r = static_cast<uint32_t>(algn.getRefID()), p = static_cast<uint32_t>(algn.getPos());
			if (r < prevRef || (r == prevRef && p < prevPos))
				fail("[E] Input file is not sorted by coordinate.");
			prevRef = r;
			prevPos = p;
		}
		// The bases are checked a second time because fill may have given the record a sequence
		// that was not there at the first check.
		if (!wanted || !algn.checkReadACGT())
			continue;
		// I.to is inclusive, so on a reference of length 100 the last allowed value is 99. Letting
		// such a record through could produce a part that mergeParts refuses with an error.
		if (I.to >= header.getRefIDLength(algn.getRefID()))
		{
			pastEnd += 1;
			continue;
		}
		// n counts all decoded records, including those skipped above, so it is a unique read
		// number even when several records share a name.
		D.admit(algn, n);
	}
	// Processes the windows still open on the last reference and writes its contigs, so it must
	// come before the writer is flushed.
	D.finish();
	if (pastEnd)
		std::cerr << "[V] skipped " << pastEnd << " alignments reaching past the end of their reference" << std::endl;
	writer->flush();
	writer.reset();
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		typedef tarvic::util::ArgParser::ArgumentDefinition Def;
		std::vector<Def> own;
		own.push_back(Def("r", "reference", true));
		own.push_back(Def("T", "tmpprefix", true));
		own.push_back(Def("k", "", true));
		own.push_back(Def("v", "verbose", true));
		own.push_back(Def("", "minlen", true));
		own.push_back(Def("d", "depththres", true));
		own.push_back(Def("", "exclude", true));
		own.push_back(Def("", "readsbam", true));
		std::vector<Def> const io = tarvic::util::ArgParser::mergeFormat(
			tarvic::alnio::BamAlignmentDecoderInfo::getArgumentDefinitions(), tarvic::alnio::BamBlockWriterBaseFactory::getArgumentDefinitions());
		tarvic::util::ArgParser const arg(argc, argv, tarvic::util::ArgParser::mergeFormat(io, own));
		return readaccord(arg);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
