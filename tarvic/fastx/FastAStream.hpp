/*
 * FastAStream: a std::istream over the bases of one FASTA record (FastAStreamWrapper).
 *
 * The buffer base comes first, so that it exists before the std::istream part is given it. The
 * stream throws on badbit, so a read error of the underlying input reaches the reader as the
 * error it is and is never taken for the end of the record.
 */
#ifndef TARVIC_FASTX_FASTASTREAM_HPP
#define TARVIC_FASTX_FASTASTREAM_HPP

#include <tarvic/fastx/FastAStreamWrapper.hpp>

#include <istream>
#include <memory>

namespace tarvic
{
	namespace fastx
	{
		struct FastAStream : public FastAStreamWrapper, public std::istream
		{
			typedef FastAStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			FastAStream(FastALineParser & parser, uint64_t const buffersize, uint64_t const pushbackspace)
			: FastAStreamWrapper(parser, buffersize, pushbackspace), std::istream(static_cast<std::streambuf *>(this))
			{
				exceptions(std::ios::badbit);
			}
			~FastAStream() override {}
		};
	}
}
#endif
