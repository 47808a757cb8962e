/*
 * Construction consumes the header lines through the line buffer, and each later read parses one
 * body line from that same buffer straight into the inherited alignment record.
 */
#include <tarvic/alnio/SamDecoder.hpp>

#include <string>

tarvic::alnio::SamDecoder::SamDecoder(std::istream & rin, bool const rputrank)
: BamAlignmentDecoder(rputrank), PISI(), in(rin), lb(in, 64 * 1024), Pheader(readSamHeader(lb)), header(Pheader.get()),
  samdata(*header, &alignment)
{
}

// Members initialise in declaration order: the input must be owned before in binds to it, and the
// header must be parsed before samdata indexes its names.
tarvic::alnio::SamDecoder::SamDecoder(std::unique_ptr<tarvic::aio::InputStreamInstance> & rPISI, bool const rputrank)
: BamAlignmentDecoder(rputrank), PISI(std::move(rPISI)), in(*PISI), lb(in, 64 * 1024), Pheader(readSamHeader(lb)), header(Pheader.get()),
  samdata(*header, &alignment)
{
}

std::unique_ptr<tarvic::alnio::BamHeader> tarvic::alnio::SamDecoder::readSamHeader(tarvic::util::LineBuffer & lb)
{
	std::string text;
	char const * a = nullptr;
	char const * e = nullptr;
	while (lb.getline(a, e))
	{
		if (a != e && *a == '@')
		{
			// a CRLF line end: the carriage return is not part of the header text
			text.append(a, (e[-1] == '\r') ? e - 1 : e);
			text.push_back('\n');
		}
		else
		{
			// getline has already consumed this line, so without the putback the first alignment
			// would be lost.
			lb.putback(a);
			break;
		}
	}
	return std::unique_ptr<BamHeader>(new BamHeader(text));
}

bool tarvic::alnio::SamDecoder::readAlignmentInternal(bool const delayPutRank)
{
	char const * a = nullptr;
	char const * e = nullptr;
	if (!lb.getline(a, e))
		return false;
	samdata.parseSamLine(a, e);
	if (!delayPutRank)
		putRank();
	return true;
}
