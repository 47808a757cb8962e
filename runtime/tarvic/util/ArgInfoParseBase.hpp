/*
 * ArgInfoParseBase: parsing of option values given as key=value words.
 *
 * parseArg<T>(text): formatted extraction of one T from the text; what follows the value is
 * ignored ("12abc" gives 12). For std::string this is the first blank-delimited word. Throws
 * "Unable to parse argument <text> as type <T>" when nothing can be extracted, when the number
 * does not fit T, or when an unsigned T is given a minus sign (stream extraction would wrap it).
 *
 * parseValueUnsignedNumeric<T>(key, text): a decimal number with an optional unit letter: K, M,
 * G, T, P, E for powers of 1000, k, m, g, t, p, e for powers of 1024. Throws when the text starts
 * with no digit, when the suffix is unknown, or when the product does not fit T.
 */
#ifndef TARVIC_UTIL_ARGINFOPARSEBASE_HPP
#define TARVIC_UTIL_ARGINFOPARSEBASE_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/demangle/DemangleName.hpp>
#include <cctype>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace tarvic
{
	namespace util
	{
		struct ArgInfoParseBase
		{
			template<typename type>
			static type parseArg(std::string const & arg)
			{
				if constexpr (std::is_integral<type>::value && std::is_unsigned<type>::value)
				{
					// stream extraction accepts "-5" for an unsigned type and wraps it
					std::string::size_type i = 0;
					while (i < arg.size() && std::isspace(static_cast<unsigned char>(arg[i])))
						++i;
					if (i < arg.size() && arg[i] == '-')
						throwParseFailure<type>(arg);
				}

				std::istringstream istr(arg);
				type v;
				istr >> v;

				if (!istr)
					throwParseFailure<type>(arg);

				return v;
			}

			template<typename type>
			static type parseValueUnsignedNumeric(std::string const & key, std::string const & value)
			{
				static_assert(std::is_unsigned<type>::value, "parseValueUnsignedNumeric needs an unsigned type");

				uint64_t n = 0;
				while (n < value.size() && value[n] >= '0' && value[n] <= '9')
					++n;

				if (n == 0)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Value " << value << " for key " << key << " is not a representation of an unsigned numerical value." << std::endl;
					se.finish();
					throw se;
				}

				if (n == value.size())
					return parseArg<type>(value);

				uint64_t mult = 0;
				if (n + 1 == value.size())
				{
					switch (value[n])
					{
						case 'K': mult = 1000ull; break;
						case 'M': mult = 1000ull * 1000ull; break;
						case 'G': mult = 1000ull * 1000ull * 1000ull; break;
						case 'T': mult = 1000ull * 1000ull * 1000ull * 1000ull; break;
						case 'P': mult = 1000ull * 1000ull * 1000ull * 1000ull * 1000ull; break;
						case 'E': mult = 1000ull * 1000ull * 1000ull * 1000ull * 1000ull * 1000ull; break;
						case 'k': mult = 1ull << 10; break;
						case 'm': mult = 1ull << 20; break;
						case 'g': mult = 1ull << 30; break;
						case 't': mult = 1ull << 40; break;
						case 'p': mult = 1ull << 50; break;
						case 'e': mult = 1ull << 60; break;
						default: break;
					}
				}

				if (!mult)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Value " << value << " for key " << key << " has unknown suffix " << value.substr(n) << std::endl;
					se.finish();
					throw se;
				}

				uint64_t const base = static_cast<uint64_t>(parseArg<type>(value.substr(0, n)));

				// the product must fit 64 bits and then the target type
				if (base != 0 && mult > std::numeric_limits<uint64_t>::max() / base)
					throwOutOfRange(key, value);
				uint64_t const prod = base * mult;
				if (prod > static_cast<uint64_t>(std::numeric_limits<type>::max()))
					throwOutOfRange(key, value);

				return static_cast<type>(prod);
			}

			private:
			template<typename type>
			[[noreturn]] static void throwParseFailure(std::string const & arg)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Unable to parse argument " << arg << " as type " << tarvic::demangle::demangleName(typeid(type).name()) << std::endl;
				se.finish();
				throw se;
			}

			[[noreturn]] static void throwOutOfRange(std::string const & key, std::string const & value)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "Value " << value << " for key " << key << " is out of range." << std::endl;
				se.finish();
				throw se;
			}
		};
	}
}
#endif
