/*
 * Takes one identifier line from the shared parser as the name; the base lines after it stay
 * unread until the returned stream is read.
 */
#include <tarvic/fastx/FastAStreamSet.hpp>
#include <tarvic/exception/TarvicException.hpp>

bool tarvic::fastx::FastAStreamSet::getNextStream(std::pair<std::string, FastAStream::shared_ptr_type> & P)
{
	FastALineParserLineInfo info;
	if (!parser.getNextLine(info))
		return false;

	if (info.linetype != FastALineParserLineInfo::line_type_identifier)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "FastAStreamSet::getNextStream(): unexpected line type" << std::endl;
		lme.finish();
		throw lme;
	}

	P.first = std::string(info.line, info.line + info.linelen);
	// With no pushback space, unget cannot reach back past a refill.
	P.second = std::make_shared<FastAStream>(parser, 64 * 1024, 0);
	return true;
}
