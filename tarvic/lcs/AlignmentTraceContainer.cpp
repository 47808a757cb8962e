/*
 * The range queries here walk the steps once from front to back, counting edits, measuring how
 * much of each string is used, or rendering symbols. They touch no container state, and an empty
 * range gives zeros or an empty string.
 */
#include <tarvic/lcs/AlignmentTraceContainer.hpp>

namespace tarvic
{
	namespace lcs
	{
		AlignmentStatistics AlignmentTraceContainer::getAlignmentStatistics(step_type const * first, step_type const * last)
		{
			AlignmentStatistics S;
			for (; first != last; ++first)
				switch (*first)
				{
					case StepMatch: S.matches += 1; break;
					case StepMismatch: S.mismatches += 1; break;
					case StepInsertion: S.insertions += 1; break;
					case StepDeletion: S.deletions += 1; break;
					default: break;
				}
			return S;
		}

		std::pair<uint64_t, uint64_t> AlignmentTraceContainer::getStringLengthUsed(step_type const * first, step_type const * last)
		{
			uint64_t a = 0, b = 0;
			for (; first != last; ++first)
			{
				a += advancesA(*first);
				b += advancesB(*first);
			}
			return std::make_pair(a, b);
		}

		std::pair<uint64_t, uint64_t> AlignmentTraceContainer::advanceMaxA(step_type const * first, step_type const * last, uint64_t const n)
		{
			step_type const * p = first;
			uint64_t a = 0;
			while (a < n && p != last)
				a += advancesA(*(p++));
			// Also runs when n is 0, so leading insertions are taken. For "+II-" and n = 1 the
			// result is (1, 3); the step after that is never an insertion, so a caller can resume
			// there.
			while (p != last && *p == StepInsertion)
				++p;
			return std::make_pair(a, static_cast<uint64_t>(p - first));
		}

		char AlignmentTraceContainer::stepToChar(step_type const s)
		{
			switch (s)
			{
				case StepMatch: return '+';
				case StepMismatch: return '-';
				case StepInsertion: return 'I';
				case StepDeletion: return 'D';
				case StepReserved: return 'R';
				default: return '?';
			}
		}

		std::string AlignmentTraceContainer::traceToString(step_type const * first, step_type const * last)
		{
			std::string s;
			s.reserve(static_cast<uint64_t>(last - first));
			for (; first != last; ++first)
				s.push_back(stepToChar(*first));
			return s;
		}
	}
}
