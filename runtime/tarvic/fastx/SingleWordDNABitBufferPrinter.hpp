/*
 * Text form of a SingleWordDNABitBuffer for messages: its k bases as digits 0 to 3, the oldest
 * base first (the highest two of the low 2k bits), nothing else.
 */
#ifndef TARVIC_FASTX_SINGLEWORDDNABITBUFFERPRINTER_HPP
#define TARVIC_FASTX_SINGLEWORDDNABITBUFFERPRINTER_HPP

#include <ostream>

namespace tarvic
{
	namespace fastx
	{
		struct SingleWordDNABitBuffer;
		std::ostream & operator<<(std::ostream & out, SingleWordDNABitBuffer const & B);
	}
}
#endif
