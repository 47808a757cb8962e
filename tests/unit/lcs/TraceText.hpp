// Edit scripts from their text form ("+-ID", R for the reserved value) for the tests.
#ifndef ORVANE_TESTS_LCS_TRACETEXT_HPP
#define ORVANE_TESTS_LCS_TRACETEXT_HPP

#include <tarvic/lcs/AlignmentTraceContainer.hpp>

#include <string>

namespace orvanetest
{
	inline tarvic::lcs::BaseConstants::step_type stepFromChar(char const c)
	{
		typedef tarvic::lcs::BaseConstants B;
		switch (c)
		{
			case '+': return B::StepMatch;
			case '-': return B::StepMismatch;
			case 'I': return B::StepInsertion;
			case 'D': return B::StepDeletion;
			default: return B::StepReserved;
		}
	}

	// stores the script written from its back, as producers do
	inline void setTrace(tarvic::lcs::AlignmentTraceContainer & T, std::string const & text)
	{
		if (T.capacity() < text.size())
			T.resize(text.size());
		T.reset();
		for (auto it = text.rbegin(); it != text.rend(); ++it)
			T.push_front(stepFromChar(*it));
	}
}
#endif
