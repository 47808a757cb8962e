/*
 * OptNameReader: reads a file of OptName records (optical-name or mate-CIGAR records, sorted by
 * rank) with one record of look-ahead.
 *
 * peekNext(out) -> false at the end of the file; otherwise copies the next record into out and
 * keeps it buffered. getNext(out) does the same and drops the buffered record. Opening errors
 * and a file that ends inside a record throw a TarvicException.
 */
#ifndef TARVIC_ALNIO_OPTNAMEREADER_HPP
#define TARVIC_ALNIO_OPTNAMEREADER_HPP

#include <tarvic/alnio/OptName.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct OptNameReader
		{
			typedef OptNameReader this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			tarvic::aio::InputStreamInstance ISI;
			OptName next;
			bool hasNext;

			explicit OptNameReader(std::string const & filename) : ISI(filename), next(), hasNext(false) {}

			bool peekNext(OptName & out)
			{
				if (!hasNext && ISI.peek() != std::istream::traits_type::eof())
				{
					next.deserialise(ISI);
					hasNext = true;
				}
				if (hasNext)
				{
					out = next;
					return true;
				}
				return false;
			}

			bool getNext(OptName & out)
			{
				bool const ok = peekNext(out);
				hasNext = false;
				return ok;
			}
		};
	}
}
#endif
