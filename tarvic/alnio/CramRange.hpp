/*
 * CramRange: a named closed interval of reference positions, compared as given (no shift
 * between 0- and 1-based). An end of -1 stands for no end.
 *
 * CramRange(text): the name is the text before the last ":" (the whole text, start 0, no end,
 * when there is none); after it either a start ("100") or a start, "-" and an end
 * ("100-200"), digits only, an empty number being 0. A text that is not of this form throws a
 * TarvicException naming it.
 * intersect(A, B): the empty range (empty name, 0, -1) for different names or disjoint
 * intervals, else (name, the later start, the smaller end; no end counting as larger than
 * every position). empty(): end smaller than start.
 */
#ifndef TARVIC_ALNIO_CRAMRANGE_HPP
#define TARVIC_ALNIO_CRAMRANGE_HPP
#include <cstdint>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct CramRange
		{
			std::string rname;
			int64_t rangestart;
			int64_t rangeend;

			CramRange() : rname(), rangestart(0), rangeend(-1) {}
			CramRange(std::string const & name, int64_t const start, int64_t const end) : rname(name), rangestart(start), rangeend(end) {}
			explicit CramRange(std::string const & text);

			static CramRange intersect(CramRange const & A, CramRange const & B);
			CramRange intersect(CramRange const & B) const { return intersect(*this, B); }
			bool empty() const { return rangeend < rangestart; }
		};

		std::ostream & operator<<(std::ostream & out, CramRange const & R);
	}
}
#endif
