/*
 * StrCmpNum: numeric-aware comparison of names. It orders references in header merges and read
 * names in the mate collation.
 *
 * Both strings are walked together. Where both hold a digit, the maximal digit runs starting
 * there compare by their decimal value (the smaller number is smaller); equal numbers go on
 * after both runs. Other bytes compare by unsigned value. A string that ends first is smaller.
 * When everything compared equal, the strings are compared again as plain unsigned bytes, so
 * only identical strings give 0 and "chr01" comes before "chr1", while "chr2" comes before
 * "chr10". Digit runs of any length compare correctly (no fixed-width number is built).
 *
 * strcmpnum returns a negative value, 0 or a positive value. The (a, ae, b, be) forms take byte
 * ranges, the (a, b) forms NUL-terminated strings. strcmpnumSkipPrefix(a, b) gives the sign of
 * strcmpnum(a, b), skipping the names' common prefix first. A digit is a byte that digit_table
 * marks (exactly '0' to '9').
 */
#ifndef TARVIC_ALNIO_STRCMPNUM_HPP
#define TARVIC_ALNIO_STRCMPNUM_HPP

#include <cstdint>
#include <cstring>

namespace tarvic
{
	namespace alnio
	{
		struct StrCmpNum
		{
			// process-wide table, defined in the runtime library
			static bool const digit_table[256];

			static int strcmpnum(uint8_t const * a, uint8_t const * const ae, uint8_t const * b, uint8_t const * const be)
			{
				uint8_t const * const a0 = a;
				uint8_t const * const b0 = b;

				while (a != ae && b != be)
				{
					if (digit_table[*a] && digit_table[*b])
					{
						// skip leading zeros, then the longer significant run is the larger
						// number; equal lengths compare digit by digit
						while (a != ae && *a == '0')
							++a;
						while (b != be && *b == '0')
							++b;
						uint8_t const * as = a;
						uint8_t const * bs = b;
						while (a != ae && digit_table[*a])
							++a;
						while (b != be && digit_table[*b])
							++b;
						uint64_t const al = a - as;
						uint64_t const bl = b - bs;
						if (al != bl)
							return (al < bl) ? -1 : 1;
						for (; as != a; ++as, ++bs)
							if (*as != *bs)
								return (*as < *bs) ? -1 : 1;
					}
					else if (*a != *b)
						return (*a < *b) ? -1 : 1;
					else
					{
						++a;
						++b;
					}
				}

				if (a != ae)
					return 1;
				if (b != be)
					return -1;

				// equal by value: decide by plain bytes
				uint64_t const al = ae - a0;
				uint64_t const bl = be - b0;
				uint64_t const l = (al < bl) ? al : bl;
				int const c = l ? std::memcmp(a0, b0, l) : 0;
				if (c)
					return (c < 0) ? -1 : 1;
				if (al != bl)
					return (al < bl) ? -1 : 1;
				return 0;
			}

			static int strcmpnum(char const * a, char const * ae, char const * b, char const * be)
			{
				return strcmpnum(
					reinterpret_cast<uint8_t const *>(a), reinterpret_cast<uint8_t const *>(ae),
					reinterpret_cast<uint8_t const *>(b), reinterpret_cast<uint8_t const *>(be));
			}

			static int strcmpnum(uint8_t const * a, uint8_t const * b)
			{
				return strcmpnum(reinterpret_cast<char const *>(a), reinterpret_cast<char const *>(b));
			}

			static int strcmpnum(char const * a, char const * b)
			{
				return strcmpnum(a, a + std::strlen(a), b, b + std::strlen(b));
			}

			// strcmpnum(a, b) of NUL-terminated names, quicker for names that share a long prefix
			// (the read names of one run): up to the first byte that differs, backed up to the
			// start of the digit run holding it, both names agree token for token, so the
			// comparison (tie rule included) can start there; equal names cost one scan.
			static int strcmpnumSkipPrefix(char const * a, char const * b)
			{
				uint64_t p = 0;
				while (a[p] == b[p])
				{
					if (!a[p])
						return 0;
					++p;
				}
				while (p && digit_table[static_cast<uint8_t>(a[p - 1])])
					--p;
				return strcmpnum(a + p, b + p);
			}
		};
	}
}
#endif
