#include <tarvic/fastx/FastALineParser.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <cstring>

namespace
{
	uint64_t const readAheadSize = 256 * 1024;
}

tarvic::fastx::FastALineParser::FastALineParser(std::istream & rin)
: Pistr(), in(rin), spaceTable(), mapTable(), linebuffer(), idbuffer(), idlen(-1),
  putbackflag(false), putbackline(), readahead(readAheadSize, false), readp(nullptr), reade(nullptr), readeof(false)
{
	for (unsigned int b = 0; b < 256; ++b)
		compactTable[b] = spaceTable.spaceFlags[b] ? 0 : mapTable[static_cast<uint8_t>(b)];

	// discard everything before the first '>'
	while (fillReadAhead())
	{
		char const * const gt = static_cast<char const *>(std::memchr(readp, '>', reade - readp));
		if (gt)
		{
			readp = gt;
			break;
		}
		readp = reade;
	}
}

// Makes sure [readp, reade) is not empty unless the input has ended; returns whether it holds data.
bool tarvic::fastx::FastALineParser::fillReadAhead()
{
	if (readp != reade)
		return true;
	if (readeof)
		return false;

	std::streambuf * const sb = in.rdbuf();
	if (!sb || in.bad())
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "FastALineParser: failed to read input" << std::endl;
		lme.finish();
		throw lme;
	}
	// a read error of a stream opened by name throws here, naming the file
	std::streamsize const r = sb->sgetn(readahead.begin(), static_cast<std::streamsize>(readahead.size()));
	readp = readahead.begin();
	reade = readp + std::max<std::streamsize>(r, 0);
	if (r <= 0)
		readeof = true;
	return readp != reade;
}

// Appends [a, e) to the line buffer behind its first len bytes, compacting and mapping the
// bytes of a base line on the way.
void tarvic::fastx::FastALineParser::appendLine(uint64_t & len, char const * a, char const * e, bool const compact)
{
	uint64_t const n = e - a;
	if (!n)
		return;
	if (len + n > linebuffer.size())
	{
		uint64_t newsize = std::max<uint64_t>(linebuffer.size(), 1);
		while (newsize < len + n)
			newsize *= 2;
		linebuffer.resize(newsize);
	}
	char * const out = linebuffer.begin() + len;
	if (!compact)
	{
		std::memcpy(out, a, n);
		len += n;
		return;
	}
	// map first, then drop the white space when there was any (rare inside a line but for a
	// carriage return at its end)
	uint8_t const * const ua = reinterpret_cast<uint8_t const *>(a);
	uint8_t * const uout = reinterpret_cast<uint8_t *>(out);
	uint8_t least = 0xFF;
	for (uint64_t i = 0; i < n; ++i)
	{
		uint8_t const v = compactTable[ua[i]];
		uout[i] = v;
		least = std::min(least, v);
	}
	uint64_t o = n;
	if (least == 0)
	{
		o = 0;
		for (uint64_t i = 0; i < n; ++i)
		{
			uint8_t const v = uout[i];
			uout[o] = v;
			o += (v != 0);
		}
	}
	len += o;
}

bool tarvic::fastx::FastALineParser::getNextLine(FastALineParserLineInfo & info)
{
	if (putbackflag)
	{
		putbackflag = false;
		info = putbackline;
		return info.linetype != FastALineParserLineInfo::line_type_eof;
	}

	enum { mode_leading, mode_identifier, mode_base } mode = mode_leading;
	uint64_t len = 0;
	bool sawnl = false;

	while (!sawnl && fillReadAhead())
	{
		char const * const nl = static_cast<char const *>(std::memchr(readp, '\n', reade - readp));
		char const * const stop = nl ? nl : reade;
		char const * p = readp;

		if (mode == mode_leading)
		{
			while (p != stop && spaceTable.spaceFlags[static_cast<uint8_t>(*p)])
				++p;
			if (p != stop)
			{
				if (*p == '>')
				{
					mode = mode_identifier;
					++p;
				}
				else
					mode = mode_base;
			}
		}
		if (mode != mode_leading)
			appendLine(len, p, stop, mode == mode_base);

		if (nl)
		{
			sawnl = true;
			readp = nl + 1;
		}
		else
			readp = reade;
	}

	info.line = linebuffer.begin();
	info.linelen = len;

	if (mode == mode_leading && !sawnl)
	{
		info.linetype = FastALineParserLineInfo::line_type_eof;
		info.line = nullptr;
		return false;
	}
	if (mode == mode_identifier)
	{
		info.linetype = FastALineParserLineInfo::line_type_identifier;
		if (idbuffer.size() < len)
			idbuffer.resize(len);
		if (len)
			std::memcpy(idbuffer.begin(), linebuffer.begin(), len);
		idlen = static_cast<int64_t>(len);
	}
	else
		info.linetype = FastALineParserLineInfo::line_type_base;
	return true;
}

void tarvic::fastx::FastALineParser::putback(FastALineParserLineInfo const & info)
{
	putbackflag = true;
	putbackline = info;
}

std::string tarvic::fastx::FastALineParser::getIdentifier() const
{
	if (idlen < 0)
		return std::string();
	return std::string(idbuffer.begin(), idbuffer.begin() + idlen);
}
