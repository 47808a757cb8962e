/*
 * FastAStreamWrapper: a stream buffer that delivers the bases of one FASTA record, taken line by
 * line from a FastALineParser positioned after the record's identifier line.
 *
 * The record ends at the next identifier line, which is put back into the parser for the next
 * record, or at the end of the input. A base line that does not fit the buffer is put back with
 * the rest not yet delivered. Up to putbacksize bytes already delivered stay available to unget.
 * Errors of the parser (read errors) are thrown out of underflow.
 */
#ifndef TARVIC_FASTX_FASTASTREAMWRAPPER_HPP
#define TARVIC_FASTX_FASTASTREAMWRAPPER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/fastx/FastALineParser.hpp>

#include <cstdint>
#include <streambuf>

namespace tarvic
{
	namespace fastx
	{
		struct FastAStreamWrapper : public std::streambuf
		{
			private:
			FastALineParser & parser;
			uint64_t const buffersize;
			uint64_t const pushbackspace;
			tarvic::autoarray::AutoArray<char> buffer;
			uint64_t symsread;

			uint64_t fillData(char * p);

			public:
			FastAStreamWrapper(FastALineParser & rparser, uint64_t const rbuffersize, uint64_t const rpushbackspace);
			FastAStreamWrapper(FastAStreamWrapper const &) = delete;
			FastAStreamWrapper & operator=(FastAStreamWrapper const &) = delete;
			~FastAStreamWrapper() override {}

			// the number of bases delivered so far
			uint64_t getSymbolsRead() const { return symsread; }

			protected:
			int_type underflow() override;
		};
	}
}
#endif
