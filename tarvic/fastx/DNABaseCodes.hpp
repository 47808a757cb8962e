/*
 * DNA base codes: A = 0, C = 1, G = 2, T = 3 (either case), 4 for any other byte.
 *
 * mapChar(byte): the code, 4 for anything but A, C, G, T in either case.
 * remapChar(code): 'A', 'C', 'G', 'T' for 0 to 3, 'N' for anything else.
 * invertUnmapped(byte): the upper-case complement base, 'N' for anything but A, C, G, T; the text
 * form complements every byte. reverseComplementUnmapped(text): the complement in reverse order.
 */
#ifndef TARVIC_FASTX_DNABASECODES_HPP
#define TARVIC_FASTX_DNABASECODES_HPP

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		inline uint8_t mapChar(char const c)
		{
			switch (c)
			{
				case 'A': case 'a': return 0;
				case 'C': case 'c': return 1;
				case 'G': case 'g': return 2;
				case 'T': case 't': return 3;
				default: return 4;
			}
		}

		inline char remapChar(uint64_t const code)
		{
			switch (code)
			{
				case 0: return 'A';
				case 1: return 'C';
				case 2: return 'G';
				case 3: return 'T';
				default: return 'N';
			}
		}

		inline char invertUnmapped(char const c)
		{
			switch (c)
			{
				case 'A': case 'a': return 'T';
				case 'C': case 'c': return 'G';
				case 'G': case 'g': return 'C';
				case 'T': case 't': return 'A';
				default: return 'N';
			}
		}

		inline std::string invertUnmapped(std::string s)
		{
			for (char & c : s)
				c = invertUnmapped(c);
			return s;
		}

		inline std::string reverseComplementUnmapped(std::string const & s)
		{
			return invertUnmapped(std::string(s.rbegin(), s.rend()));
		}
	}
}
#endif
