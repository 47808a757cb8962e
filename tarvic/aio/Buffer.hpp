/*
 * Buffer: collects up to capacity records of a trivially copyable type T and writes them sorted
 * (ascending by T's operator<, not stable) as one block of raw memory images.
 *
 * put(v) returns true when the buffer is now full (the caller flushes then; putting into a full
 * buffer is a caller error). flush(out) writes and empties the buffer and returns the stream
 * positions before and after; an empty buffer writes nothing. A failed write throws.
 */
#ifndef TARVIC_AIO_BUFFER_HPP
#define TARVIC_AIO_BUFFER_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <algorithm>
#include <ostream>
#include <type_traits>
#include <utility>

namespace tarvic
{
	namespace aio
	{
		template<typename _data_type>
		struct Buffer
		{
			typedef _data_type data_type;
			static_assert(std::is_trivially_copyable<data_type>::value, "records are written as memory images");

			private:
			tarvic::autoarray::AutoArray<data_type> B;
			data_type * const pa;
			data_type * pc;
			data_type * const pe;

			public:
			Buffer(uint64_t const capacity) : B(std::max<uint64_t>(capacity, 1), false), pa(B.begin()), pc(pa), pe(B.end()) {}

			Buffer(Buffer const &) = delete;
			Buffer & operator=(Buffer const &) = delete;

			bool put(data_type const & v)
			{
				TARVIC_FATAL_ASSERT(pc != pe);
				*(pc++) = v;
				return pc == pe;
			}

			bool empty() const { return pc == pa; }
			uint64_t fill() const { return pc - pa; }

			std::pair<uint64_t, uint64_t> flush(std::ostream & out)
			{
				uint64_t const before = streamPos(out);
				if (pc != pa)
				{
					std::sort(pa, pc);
					out.write(reinterpret_cast<char const *>(pa), (pc - pa) * sizeof(data_type));
					if (!out)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "Buffer::flush(): failed to write " << (pc - pa) << " records" << std::endl;
						se.finish();
						throw se;
					}
					pc = pa;
				}
				uint64_t const after = streamPos(out);
				return std::make_pair(before, after);
			}

			private:
			static uint64_t streamPos(std::ostream & out)
			{
				std::streampos const p = out.tellp();
				if (p < 0)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Buffer::flush(): cannot tell the stream position" << std::endl;
					se.finish();
					throw se;
				}
				return static_cast<uint64_t>(p);
			}
		};
	}
}
#endif
