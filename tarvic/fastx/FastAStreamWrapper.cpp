/*
 * Serves one record's bases on demand: underflow saves a tail of delivered bytes for unget, then
 * has fillData copy parser lines in after it.
 */
#include <tarvic/fastx/FastAStreamWrapper.hpp>

#include <algorithm>
#include <cstring>

tarvic::fastx::FastAStreamWrapper::FastAStreamWrapper(FastALineParser & rparser, uint64_t const rbuffersize, uint64_t const rpushbackspace)
: parser(rparser), buffersize(std::max<uint64_t>(rbuffersize, 1)), pushbackspace(rpushbackspace),
  buffer(buffersize + pushbackspace, false), symsread(0)
{
	// All three pointers start equal, so the first read goes to underflow.
	char * const data = buffer.begin() + pushbackspace;
	setg(data, data, data);
}

// Fills up to buffersize bases from the parser into p; returns how many.
uint64_t tarvic::fastx::FastAStreamWrapper::fillData(char * const p)
{
	uint64_t filled = 0;
	FastALineParserLineInfo info;
	while (filled < buffersize && parser.getNextLine(info))
	{
		if (info.linetype == FastALineParserLineInfo::line_type_identifier)
		{
			// the next record's header
			parser.putback(info);
			break;
		}
		// With 10 bytes free and a line of 25, 10 are copied and 15 go back to the parser for the
		// next fill.
		uint64_t const use = std::min<uint64_t>(info.linelen, buffersize - filled);
		if (use)
			std::memcpy(p + filled, info.line, use);
		filled += use;
		if (use < info.linelen)
		{
			info.line += use;
			info.linelen -= use;
			parser.putback(info);
		}
	}
	return filled;
}

tarvic::fastx::FastAStreamWrapper::int_type tarvic::fastx::FastAStreamWrapper::underflow()
{
	if (gptr() < egptr())
		return traits_type::to_int_type(*gptr());

	char * const data = buffer.begin() + pushbackspace;
	// After 3 bases with pushbackspace 8, keep is 3. The ranges overlap when the last fill was
	// shorter than keep, hence memmove.
	uint64_t const keep = std::min<uint64_t>(gptr() - eback(), pushbackspace);
	if (keep)
		std::memmove(data - keep, gptr() - keep, keep);

	uint64_t const n = fillData(data);
	symsread += n;
	setg(data - keep, data, data + n);

	if (!n)
		return traits_type::eof();
	return traits_type::to_int_type(*gptr());
}
