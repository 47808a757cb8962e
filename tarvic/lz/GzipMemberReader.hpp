/*
 * GzipMemberReader: reads a gzip file of one or more members (as GzipMemberWriter writes them)
 * from an istream (not owned) as one byte sequence, in large pieces. zlib checks every member's
 * header, CRC-32 and length; the input left over at the end of a member goes straight into the
 * next one, so many small members cost no more than one large one.
 *
 * read(p, n) delivers n bytes, fewer only at the end of the data, by when every member has been
 * checked to its trailer; after the end it keeps returning 0. An empty input is no data. Input that ends inside a member, a damaged
 * member, and anything after a member that is not another member are TarvicExceptions.
 */
#ifndef TARVIC_LZ_GZIPMEMBERREADER_HPP
#define TARVIC_LZ_GZIPMEMBERREADER_HPP

#include <tarvic/lz/ZlibInterface.hpp>
#include <cstdint>
#include <istream>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		struct GzipMemberReader
		{
			GzipMemberReader(std::istream & in, uint64_t inputsize = 64 * 1024);
			~GzipMemberReader();
			GzipMemberReader(GzipMemberReader const &) = delete;
			GzipMemberReader & operator=(GzipMemberReader const &) = delete;

			uint64_t read(char * p, uint64_t n);

			private:
			std::istream & in;
			ZlibInterface::unique_ptr_type zstream;
			std::vector<char> inbuf;
			bool inmember;
			bool ended;
		};
	}
}
#endif
