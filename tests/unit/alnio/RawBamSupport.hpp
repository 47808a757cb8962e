// Hand-built BAM files for the raw-decoder, salvage and numerical-index tests: a header, records
// and a BGZF layout with block boundaries wherever a test wants them (inside a length field,
// inside a record, at a record boundary, empty blocks), compressed with zlib independently of
// the library's writer.
#ifndef ORVANE_TESTS_ALNIO_RAWBAMSUPPORT_HPP
#define ORVANE_TESTS_ALNIO_RAWBAMSUPPORT_HPP

#include "RecordBuilder.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvanetest
{
	inline void putLE32(std::string & s, uint32_t const v)
	{
		for (int i = 0; i < 4; ++i)
			s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
	}

	// the uncompressed BAM header: magic, text, references
	inline std::string bamHeaderBytes(std::string const & text, std::vector<std::pair<std::string, uint32_t> > const & refs)
	{
		std::string s("BAM\1", 4);
		putLE32(s, static_cast<uint32_t>(text.size()));
		s += text;
		putLE32(s, static_cast<uint32_t>(refs.size()));
		for (auto const & R : refs)
		{
			putLE32(s, static_cast<uint32_t>(R.first.size() + 1));
			s += R.first;
			s.push_back('\0');
			putLE32(s, R.second);
		}
		return s;
	}

	// one record with its 4-byte length field
	inline std::string recordWithLength(RecordSpec const & spec)
	{
		tarvic::alnio::BamAlignment const A = buildRecord(spec);
		std::string s;
		putLE32(s, static_cast<uint32_t>(A.recordLength));
		s.append(reinterpret_cast<char const *>(A.data.begin()), A.recordLength);
		return s;
	}

	// one BGZF block holding data (at most 65536 bytes), raw deflate by zlib
	inline std::string bgzfBlock(std::string const & data, int const level = 6)
	{
		std::vector<unsigned char> out(compressBound(data.size()) + 64);
		z_stream zs{};
		if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
			throw std::runtime_error("deflateInit2 failed");
		zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
		zs.avail_in = static_cast<uInt>(data.size());
		zs.next_out = out.data();
		zs.avail_out = static_cast<uInt>(out.size());
		if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
			throw std::runtime_error("deflate failed");
		uint64_t const clen = zs.total_out;
		deflateEnd(&zs);
		uint64_t const bsize = clen + 18 + 8;
		if (bsize > 65536)
			throw std::runtime_error("block too large");
		std::string b;
		unsigned char const head[] = {31, 139, 8, 4, 0, 0, 0, 0, 0, 255, 6, 0, 'B', 'C', 2, 0};
		b.append(reinterpret_cast<char const *>(head), sizeof(head));
		b.push_back(static_cast<char>((bsize - 1) & 0xff));
		b.push_back(static_cast<char>(((bsize - 1) >> 8) & 0xff));
		b.append(reinterpret_cast<char const *>(out.data()), clen);
		putLE32(b, static_cast<uint32_t>(crc32(0, reinterpret_cast<Bytef const *>(data.data()), static_cast<uInt>(data.size()))));
		putLE32(b, static_cast<uint32_t>(data.size()));
		return b;
	}

	inline std::string bgzfEOF() { return bgzfBlock(std::string()); }

	// A BGZF file of an uncompressed byte stream cut at the given offsets (ascending; an offset
	// given twice makes an empty block there), ended by the end-of-file block. Keeps where each
	// block lies in the file and in the uncompressed stream.
	struct BgzfLayout
	{
		std::string file;
		std::vector<uint64_t> blockoffset; // file offset of each block (the end-of-file block last)
		std::vector<uint64_t> ustart;      // uncompressed start of each block
		std::vector<uint64_t> usize;       // uncompressed size of each block

		BgzfLayout(std::string const & data, std::vector<uint64_t> cuts, bool const eofblock = true)
		{
			cuts.push_back(data.size());
			uint64_t u = 0;
			for (uint64_t c : cuts)
			{
				if (c < u || c > data.size())
					throw std::runtime_error("bad cut");
				while (c - u > 65280)
				{
					add(data.substr(u, 65280), u);
					u += 65280;
				}
				add(data.substr(u, c - u), u);
				u = c;
			}
			if (eofblock)
				add(std::string(), data.size());
		}

		void add(std::string const & piece, uint64_t const u)
		{
			blockoffset.push_back(file.size());
			ustart.push_back(u);
			usize.push_back(piece.size());
			file += bgzfBlock(piece);
		}

		// the position of uncompressed offset u as a record start: the first non-empty block
		// that holds byte u
		std::pair<uint64_t, uint64_t> startOf(uint64_t const u) const
		{
			for (uint64_t i = 0; i < blockoffset.size(); ++i)
				if (usize[i] && ustart[i] <= u && u < ustart[i] + usize[i])
					return std::make_pair(blockoffset[i], u - ustart[i]);
			throw std::runtime_error("no block holds the offset");
		}

		// the position of uncompressed offset u as a record end: the block whose data ends at or
		// after u and begins before it
		std::pair<uint64_t, uint64_t> endOf(uint64_t const u) const
		{
			for (uint64_t i = 0; i < blockoffset.size(); ++i)
				if (usize[i] && ustart[i] < u && u <= ustart[i] + usize[i])
					return std::make_pair(blockoffset[i], u - ustart[i]);
			throw std::runtime_error("no block ends the offset");
		}

		// the form both (block, its size) and (empty block, 0) are taken to: (next non-empty
		// block, 0) (or the end-of-file block)
		std::pair<uint64_t, uint64_t> normal(std::pair<uint64_t, uint64_t> p) const
		{
			for (uint64_t i = 0; i < blockoffset.size(); ++i)
				if (blockoffset[i] == p.first)
				{
					if (p.second == usize[i] && i + 1 < blockoffset.size())
					{
						p = std::make_pair(blockoffset[i + 1], 0);
						continue;
					}
				}
			return p;
		}
	};
}
#endif
