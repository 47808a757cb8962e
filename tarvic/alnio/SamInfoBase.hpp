/*
 * SamInfoBase: the column primitives of the SAM line parser (SamInfo).
 *
 * A column is a half-open character range [a, e) of one line.
 * parseStringField(column, status): sets status to status_absent when the column is exactly "*",
 *   else status_present (the empty column included).
 * parseNumberField(column, name): an optional '-' or '+' then decimal digits as an int32. Throws a
 *   TarvicException "tarvic::alnio::SamInfoBase: unable to parse <column> as number for <name>\n"
 *   when no digit follows the optional sign, "... as number\n" for a character that is not a digit,
 *   and "... as number for <name> (out of range)\n" for a value outside the int32 range (values
 *   are never wrapped).
 */
#ifndef TARVIC_ALNIO_SAMINFOBASE_HPP
#define TARVIC_ALNIO_SAMINFOBASE_HPP

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct SamInfoBase
		{
			enum sam_info_base_field_status
			{
				status_absent = 0,
				status_present = 1
			};

			struct Column
			{
				char const * a;
				char const * e;

				uint64_t size() const { return static_cast<uint64_t>(e - a); }
			};

			static void parseStringField(Column const & column, sam_info_base_field_status & status)
			{
				status = (column.e - column.a == 1 && column.a[0] == '*') ? status_absent : status_present;
			}

			static int32_t parseNumberField(Column const & column, char const * name);

			[[noreturn]] static void throwNumber(Column const & column, char const * name, char const * suffix);
		};
	}
}
#endif
