/*
 * FastAStreamSet: the records of a FASTA text, one FastAStream per record.
 *
 * getNextStream(P) gives true with P.first the record's name (the identifier line after '>',
 * description and a trailing carriage return included) and P.second a new stream over its bases,
 * or false at the end of the input. All streams share the set's parser: read each stream to its
 * end before asking for the next one (else the next call throws "FastAStreamSet::getNextStream():
 * unexpected line type"), and let no stream outlive the set.
 */
#ifndef TARVIC_FASTX_FASTASTREAMSET_HPP
#define TARVIC_FASTX_FASTASTREAMSET_HPP

#include <tarvic/fastx/FastALineParser.hpp>
#include <tarvic/fastx/FastAStream.hpp>

#include <istream>
#include <memory>
#include <string>
#include <utility>

namespace tarvic
{
	namespace fastx
	{
		struct FastAStreamSet
		{
			private:
			FastALineParser parser;

			public:
			explicit FastAStreamSet(std::istream & in) : parser(in) {}

			bool getNextStream(std::pair<std::string, FastAStream::shared_ptr_type> & P);
		};
	}
}
#endif
