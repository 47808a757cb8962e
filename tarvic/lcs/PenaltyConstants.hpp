// PenaltyConstants: the base of the edit-script container; it adds nothing to BaseConstants.
#ifndef TARVIC_LCS_PENALTYCONSTANTS_HPP
#define TARVIC_LCS_PENALTYCONSTANTS_HPP

#include <tarvic/lcs/BaseConstants.hpp>

namespace tarvic
{
	namespace lcs
	{
		struct PenaltyConstants : public BaseConstants
		{
			virtual ~PenaltyConstants() {}
		};
	}
}
#endif
