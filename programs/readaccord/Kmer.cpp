/*
 * Prints k-mer values for diagnostics and answers the graph builder's questions about one k-mer's
 * pending occurrences. Queries that need an order sort a copy made by killOrdered, so the heap
 * keeps its own layout and can go on being flushed. Results go into the caller's array from index
 * o on, and the returned value is the next free index, which lets several calls fill one array in
 * a row.
 */
#include <Kmer.hpp>

#include <algorithm>

namespace accord
{
	std::ostream & operator<<(std::ostream & out, KmerCoordinate const & c)
	{
		return out << "[(" << c.refStart.first << "," << c.refStart.second << "),(" << c.refEnd.first << "," << c.refEnd.second << "))";
	}

	std::ostream & operator<<(std::ostream & out, KmerPos const & p)
	{
		return out << "KmerPos(" << p.ref << ",," << p.readpos << "," << p.readid << ")";
	}

	std::string printKmer(uint64_t const code, unsigned const k)
	{
		std::string s(k, 'A');
		// The lowest two bits hold the last base, so the string is filled from its end: code 6
		// with k = 3 gives G, then C, then A, and reads ACG.
		for (unsigned i = 0; i < k; ++i)
			s[k - 1 - i] = "ACGT"[(code >> (2 * i)) & 3];
		return s;
	}

	void KmerInfo::killOrdered(std::vector<KmerPos> & V) const
	{
		V.assign(killHeap.begin(), killHeap.end());
		std::sort(V.begin(), V.end(), KmerPosKillHeapComparator());
	}

	uint64_t KmerInfo::getRefMatches(KmerPosArray & out, KmerPos const & p, uint64_t o) const
	{
		for (KmerPos const * q = killHeap.begin(); q != killHeap.end(); ++q)
			if (q->ref == p.ref)
				out.push(o, *q);
		return o;
	}

	uint64_t KmerInfo::countFreq(KmerFreqArray & out, uint64_t o) const
	{
		thread_local std::vector<KmerPos> V;
		killOrdered(V);
		for (uint64_t i = 0; i < V.size();)
		{
			// Kill order puts equal coordinates side by side, so one run makes one record: ends 5,
			// 5, 9 with equal starts give counts 2 and 1.
			uint64_t j = i + 1;
			while (j < V.size() && V[j].ref == V[i].ref)
				++j;
			out.push(o, KmerFreq(k, kcode, V[i], j - i));
			i = j;
		}
		return o;
	}

	uint64_t KmerInfo::mergeReadPos(KmerPos const * pa, KmerPos const * pe, KmerInfo const & next, KmerPosArray & out,
		int64_t const shift, uint64_t o)
	{
		// scratch vectors reused from call to call (the program is single-threaded)
		thread_local std::vector<KmerPos> A, B, C, matched, X, Y;
		KmerPosKillHeapReadComparator const readOrder;
		KmerPosKillHeapComparator const killOrder;

		// read-wise match: both sides in read order
		A.assign(pa, pe);
		std::sort(A.begin(), A.end(), readOrder);
		next.killOrdered(C); // next's occurrences in kill order, for both steps
		B = C;
		std::sort(B.begin(), B.end(), readOrder);
		matched.clear();
		for (uint64_t i = 0, j = 0; i < A.size() && j < B.size();)
		{
			KmerPos const & a = A[i];
			KmerPos const & b = B[j];
			if (a.readid < b.readid) ++i;
			else if (b.readid < a.readid) ++j;
			else
			{
				// Adding the same shift to each position keeps read order, so within a read the
				// smaller side can be passed for good; with shift 1, read position 10 pairs with
				// 11. The sum is signed so that a negative shift does not wrap.
				int64_t const d = static_cast<int64_t>(a.readpos) + shift;
				int64_t const bp = static_cast<int64_t>(b.readpos);
				if (d < bp) ++i;
				else if (bp < d) ++j;
				else
				{
					out.push(o, b);
					matched.push_back(b);
					++i;
					++j;
				}
			}
		}

		// coordinate completion: the matched occurrences and all of next, both in kill order,
		// walked together by coordinate
		std::stable_sort(matched.begin(), matched.end(), killOrder);
		uint64_t i = 0, j = 0;
		while (i < matched.size() && j < C.size())
		{
			KmerCoordinate const & mc = matched[i].ref;
			KmerCoordinate const & cc = C[j].ref;
			if (mc < cc) ++i;
			else if (cc < mc) ++j;
			else
			{
				KmerCoordinate const c = mc;
				X.clear();
				Y.clear();
				while (i < matched.size() && matched[i].ref == c) X.push_back(matched[i++]);
				while (j < C.size() && C[j].ref == c) Y.push_back(C[j++]);
				std::sort(X.begin(), X.end(), readOrder);
				std::sort(Y.begin(), Y.end(), readOrder);
				uint64_t x = 0, y = 0;
				while (y < Y.size())
				{
					if (x == X.size()) out.push(o, Y[y++]);
					else if (X[x].readid < Y[y].readid) ++x;
					else if (Y[y].readid < X[x].readid) out.push(o, Y[y++]);
					else { ++x; ++y; }
				}
			}
		}
		return o;
	}
}
