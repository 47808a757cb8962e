/*
 * DecimalNumberParser: parses a decimal number that is exactly a character range into an
 * integer type of 1, 2, 4 or 8 bytes, detecting overflow for that exact type without wider
 * arithmetic (by digit count, then prefix and last digit against the type's extreme).
 *
 * parseUnsignedNumber<N>(a, e): digits only. parseSignedNumber<N>(a, e): an optional leading
 * '+' or '-', then digits. Leading zeros are skipped, so 00000255 fits an unsigned byte.
 * Every failure throws a TarvicException "DecimalNumberParser: cannot parse <text><reason>\n",
 * the text being the whole range as given.
 */
#ifndef TARVIC_MATH_DECIMALNUMBERPARSER_HPP
#define TARVIC_MATH_DECIMALNUMBERPARSER_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/math/DecimalNumberParserBase.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace tarvic
{
	namespace math
	{
		struct DecimalNumberParser : public DecimalNumberParserBase
		{
			private:
			template<typename iterator>
			[[noreturn]] static void fail(iterator a, iterator e, char const * reason)
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << "DecimalNumberParser: cannot parse " << std::string(a, e) << reason << "\n";
				lme.finish();
				throw lme;
			}

			bool isDigit(char const c) const { return D[c]; }

			template<typename iterator>
			bool allDigits(iterator a, iterator const e) const
			{
				for (; a != e; ++a)
					if (!isDigit(*a))
						return false;
				return true;
			}

			// The digits c..e of a number that is not negative, with a as the whole text for
			// messages: maxDigits is the length of the largest value, prefixMax and lastMax its
			// value without the last digit and its last digit. Shorter numbers cannot overflow.
			template<typename N, typename iterator>
			N parseMagnitude(iterator const a, iterator const e, iterator const c, uint64_t const maxDigits,
				uint64_t const prefixMax, uint64_t const lastMax, char const * tooLong, char const * divReason, char const * modReason) const
			{
				uint64_t const n = static_cast<uint64_t>(e - c);

				if (n < maxDigits)
				{
					N v = 0;
					for (iterator p = c; p != e; ++p)
					{
						if (!isDigit(*p))
							fail(a, e, " (invalid characters)");
						v = static_cast<N>(v * 10 + static_cast<N>(*p - '0'));
					}
					return v;
				}

				if (n != maxDigits)
					fail(a, e, tooLong);

				if (!allDigits(c, e))
					fail(a, e, " (invalid characters)");

				N v = 0;
				iterator const last = e - 1;
				for (iterator p = c; p != last; ++p)
					v = static_cast<N>(v * 10 + static_cast<N>(*p - '0'));
				N const lastDigit = static_cast<N>(*last - '0');

				if (static_cast<uint64_t>(v) >= prefixMax)
				{
					if (static_cast<uint64_t>(v) > prefixMax)
						fail(a, e, divReason);
					else if (static_cast<uint64_t>(lastDigit) > lastMax)
						fail(a, e, modReason);
				}

				return static_cast<N>(v * 10 + lastDigit);
			}

			public:
			template<typename N, typename iterator>
			N parseUnsignedNumber(iterator const a, iterator const e) const
			{
				static_assert(std::is_unsigned_v<N> && (sizeof(N) == 1 || sizeof(N) == 2 || sizeof(N) == 4 || sizeof(N) == 8),
					"unsigned target of 1, 2, 4 or 8 bytes");
				constexpr unsigned int k = sizeof(N);

				if (a == e)
					fail(a, e, " (unexpected EOS)");

				iterator c = a;
				while (e - c >= 2 && *c == '0')
					++c;

				return parseMagnitude<N>(a, e, c, unsignedDigits[k], unsignedPrefixMax[k], unsignedLastMax[k],
					" (number out of range for type, number is too long)", " (number out of range for type, div)", " (number out of range for type, mod)");
			}

			template<typename N, typename iterator>
			N parseSignedNumber(iterator const a, iterator const e) const
			{
				static_assert(std::is_signed_v<N> && std::is_integral_v<N> && (sizeof(N) == 1 || sizeof(N) == 2 || sizeof(N) == 4 || sizeof(N) == 8),
					"signed target of 1, 2, 4 or 8 bytes");
				constexpr unsigned int k = sizeof(N);

				iterator c = a;
				bool negative = false;
				if (c != e && signTable[static_cast<uint8_t>(*c)])
				{
					negative = negativeSignTable[static_cast<uint8_t>(*c)] != 0;
					++c;
				}

				if (c == e)
					fail(a, e, " (unexpected EOS)");

				while (e - c >= 2 && *c == '0')
					++c;

				uint64_t const n = static_cast<uint64_t>(e - c);

				if (!negative)
					return parseMagnitude<N>(a, e, c, signedDigits[k], static_cast<uint64_t>(idiv10[k]), static_cast<uint64_t>(signedLastMax[k]),
						" (too long for type)", " (number out range for type, div)", " (number out range for type, mod)");
				else
				{
					if (n < negativeDigits[k])
					{
						if (!allDigits(c, e))
							fail(a, e, " (invalid characters)");
						N v = static_cast<N>('0' - *c);
						for (iterator p = c + 1; p != e; ++p)
							v = static_cast<N>(v * 10 - static_cast<N>(*p - '0'));
						return v;
					}

					if (n != negativeDigits[k])
						fail(a, e, " (too long for type)");

					if (!allDigits(c, e))
						fail(a, e, " (invalid characters)");

					N v = static_cast<N>('0' - *c);
					iterator const last = e - 1;
					for (iterator p = c + 1; p != last; ++p)
						v = static_cast<N>(v * 10 - static_cast<N>(*p - '0'));
					N const lastDigit = static_cast<N>(*last - '0');

					if (v <= indiv10[k])
					{
						if (v < indiv10[k])
						{
							tarvic::exception::TarvicException lme;
							lme.getStream() << "DecimalNumberParser: cannot parse " << std::string(a, e)
								<< " (number out range for type, prefix " << static_cast<int64_t>(v)
								<< " min " << indiv10[k] << ")" << "\n";
							lme.finish();
							throw lme;
						}
						else if (lastDigit > negativeLastMax[k])
							fail(a, e, " (number out range for type)");
					}

					return static_cast<N>(v * 10 - lastDigit);
				}
			}
		};
	}
}
#endif
