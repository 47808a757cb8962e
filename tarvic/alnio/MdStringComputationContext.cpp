#include <tarvic/alnio/MdStringComputationContext.hpp>

#include <tarvic/fastx/DNABaseCodes.hpp>

namespace tarvic
{
	namespace alnio
	{
		MdStringComputationContext::MdStringComputationContext()
		: cigarOps(), mdText(), auxFilter(), nm(0), mdDiffers(false), nmDiffers(false), anyDiffers(false), hadOldTags(false)
		{
			// A, C, G, T in either case are 0 to 3; other bytes 4 on the read side, 5 on the
			// reference side, so that two of them never match
			for (unsigned int c = 0; c < 256; ++c)
			{
				uint8_t const code = tarvic::fastx::mapChar(static_cast<char>(c));
				readCodes[c] = code;
				refCodes[c] = (code < 4) ? code : 5;
			}
			auxFilter.set("MD");
			auxFilter.set("NM");
		}
	}
}
