/*
 * SamCharacterTables: 256-entry tables over byte values for the character classes of the SAM
 * format (SAMv1): the first and the later characters of a reference name (RNAME, RNEXT), the
 * sequence letters, the quality characters, the printable characters of a Z value and the
 * upper-case hexadecimal digits of an H value. Each table marks a byte with 1 when it belongs to
 * the class. One shared instance: SamCharacterTables::get().
 */
#ifndef TARVIC_ALNIO_SAMCHARACTERTABLES_HPP
#define TARVIC_ALNIO_SAMCHARACTERTABLES_HPP

#include <cstdint>

namespace tarvic
{
	namespace alnio
	{
		struct SamCharacterTables
		{
			// [0-9A-Za-z!#$%&+./:;?@^_|~-]
			uint8_t rnameFirst[256];
			// [0-9A-Za-z!#$%&*+./:;=?@^_|~-]
			uint8_t rnameOther[256];
			// [A-Za-z=.]
			uint8_t seq[256];
			// 0x21 to 0x7E
			uint8_t qual[256];
			// 0x20 to 0x7E
			uint8_t zchar[256];
			// [0-9A-F]
			uint8_t hex[256];

			SamCharacterTables();

			static SamCharacterTables const & get();
		};
	}
}
#endif
