#include <tarvic/alnio/MdStringComputationContext.hpp>

#include <cstring>

namespace tarvic
{
	namespace alnio
	{
		MdStringComputationContext::MdStringComputationContext()
		: cigarOps(), mdText(), auxFilter(), nm(0), mdDiffers(false), nmDiffers(false), anyDiffers(false), hadOldTags(false)
		{
			std::memset(readCodes, 4, sizeof(readCodes));
			std::memset(refCodes, 5, sizeof(refCodes));
			char const * bases = "ACGT";
			for (unsigned int i = 0; i < 4; ++i)
			{
				uint8_t const u = static_cast<uint8_t>(bases[i]);
				uint8_t const l = static_cast<uint8_t>(u + ('a' - 'A'));
				readCodes[u] = readCodes[l] = refCodes[u] = refCodes[l] = static_cast<uint8_t>(i);
			}
			auxFilter.set("MD");
			auxFilter.set("NM");
		}
	}
}
