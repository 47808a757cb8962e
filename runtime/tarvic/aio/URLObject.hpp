/*
 * URLObject: a stream name split into protocol, parameters and the rest.
 *
 * A name of the form word[parameters]:rest, where word is one or more lower-case letters and the
 * bracketed parameters are optional, gives protocol = word, parameters = the text inside the
 * brackets (empty when absent), rest = everything after that colon. Any other name gives an
 * empty protocol and parameters, and the whole name as the rest.
 */
#ifndef TARVIC_AIO_URLOBJECT_HPP
#define TARVIC_AIO_URLOBJECT_HPP

#include <string>

namespace tarvic
{
	namespace aio
	{
		struct URLObject
		{
			std::string protocol;
			std::string parameters;
			std::string rest;

			URLObject(std::string const & name);
		};
	}
}
#endif
