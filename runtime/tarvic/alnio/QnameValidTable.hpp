/*
 * qnameValidTable: the SAM QNAME character class as a table of 256 entries,
 * true for the bytes 0x21 to 0x7E except '@' (0x40).
 */
#ifndef TARVIC_ALNIO_QNAMEVALIDTABLE_HPP
#define TARVIC_ALNIO_QNAMEVALIDTABLE_HPP

namespace tarvic
{
	namespace alnio
	{
		extern bool const qnameValidTable[256];
	}
}
#endif
