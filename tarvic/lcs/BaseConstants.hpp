/*
 * BaseConstants: scope of the edit-script step codes.
 *
 * A step says how one column of an alignment of string a (the reference side) with string b
 * (the read or contig side) is formed: StepMatch and StepMismatch advance both strings,
 * StepInsertion only b (a base present only in b), StepDeletion only a. StepReserved advances
 * neither and is never produced here; every query treats it as a non-match that consumes
 * nothing. The type has a fixed 32-bit representation, so any stored value is a valid object.
 */
#ifndef TARVIC_LCS_BASECONSTANTS_HPP
#define TARVIC_LCS_BASECONSTANTS_HPP

#include <cstdint>

namespace tarvic
{
	namespace lcs
	{
		struct BaseConstants
		{
			enum step_type : uint32_t
			{
				StepMatch = 0,
				StepMismatch = 1,
				StepInsertion = 2,
				StepDeletion = 3,
				StepReserved = 4
			};

			virtual ~BaseConstants() {}

			static bool advancesA(step_type const s) { return s == StepMatch || s == StepMismatch || s == StepDeletion; }
			static bool advancesB(step_type const s) { return s == StepMatch || s == StepMismatch || s == StepInsertion; }
		};
	}
}
#endif
