/*
 * IstreamSource: a snappy::Source delivering exactly the next `remaining` bytes of a byte reader
 * (an IStreamWrapper), pulled through a fixed window of 65536 bytes. Errors of the reader (a
 * short read) pass out of the constructor, Peek and Skip.
 */
#ifndef TARVIC_AIO_ISTREAMSOURCE_HPP
#define TARVIC_AIO_ISTREAMSOURCE_HPP

#include <snappy-sinksource.h>
#include <algorithm>
#include <cstdint>

namespace tarvic
{
	namespace aio
	{
		template<typename _reader_type>
		struct IstreamSource : public ::snappy::Source
		{
			typedef _reader_type reader_type;
			static constexpr uint64_t window = 64 * 1024;

			reader_type & reader;
			uint64_t remaining;
			char buffer[window];
			char * pa;
			char * pc;
			char * pe;

			IstreamSource(reader_type & rreader, uint64_t const rremaining)
			: reader(rreader), remaining(rremaining), pa(&buffer[0]), pc(pa), pe(pa)
			{
				fill();
			}

			~IstreamSource() override {}

			size_t Available() const override { return remaining; }

			char const * Peek(size_t * len) override
			{
				if (pc == pe)
					fill();
				*len = pe - pc;
				return pc;
			}

			void Skip(size_t n) override
			{
				uint64_t k = std::min<uint64_t>(n, remaining);
				while (k)
				{
					if (pc == pe)
						fill();
					uint64_t const s = std::min<uint64_t>(k, pe - pc);
					pc += s;
					remaining -= s;
					k -= s;
				}
			}

			private:
			void fill()
			{
				uint64_t const n = std::min<uint64_t>(window, remaining);
				pc = pa;
				pe = pa + (n ? reader.read(pa, n) : 0);
			}
		};
	}
}
#endif
