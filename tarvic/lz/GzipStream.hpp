/*
 * GzipStream: reads a gzip file of one or more concatenated members (RFC 1952) as one byte
 * sequence. read(p, n) returns the bytes delivered (fewer than n only at the end); gcount() is
 * the count of the last read. An empty input is no data. Every header is checked (a bad one,
 * also after the first member, is an error), every member's trailer CRC-32 and length are
 * checked, and a member cut short is an error: all are TarvicExceptions.
 */
#ifndef TARVIC_LZ_GZIPSTREAM_HPP
#define TARVIC_LZ_GZIPSTREAM_HPP

#include <tarvic/lz/StreamWrapper.hpp>
#include <tarvic/lz/GzipSingleStream.hpp>
#include <cstdint>
#include <istream>

namespace tarvic
{
	namespace lz
	{
		struct GzipStream
		{
			StreamWrapper<std::istream> wrapper;
			GzipSingleStream single;
			uint64_t gcnt;
			uint64_t totalcnt;
			bool eof;

			GzipStream(std::istream & in);

			uint64_t read(char * p, uint64_t n);
			uint64_t gcount() const { return gcnt; }
			uint64_t total() const { return totalcnt; }
		};
	}
}
#endif
