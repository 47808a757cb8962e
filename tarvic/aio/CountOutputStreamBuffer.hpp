/*
 * CountOutputStreamBuffer: a stream buffer that stores nothing and counts the bytes written.
 * Bytes collect in a 15-byte put area and are added to the count on overflow and on sync, so
 * the count is exact only after a flush.
 */
#ifndef TARVIC_AIO_COUNTOUTPUTSTREAMBUFFER_HPP
#define TARVIC_AIO_COUNTOUTPUTSTREAMBUFFER_HPP

#include <cstdint>
#include <streambuf>

namespace tarvic
{
	namespace aio
	{
		struct CountOutputStreamBuffer : public std::streambuf
		{
			char area[16];
			uint64_t count;

			CountOutputStreamBuffer() : count(0)
			{
				setp(&area[0], &area[0] + 15);
			}

			CountOutputStreamBuffer(CountOutputStreamBuffer const &) = delete;
			CountOutputStreamBuffer & operator=(CountOutputStreamBuffer const &) = delete;

			uint64_t getCount() const { return count; }

			protected:
			void doSync()
			{
				count += pptr() - pbase();
				setp(&area[0], &area[0] + 15);
			}

			int_type overflow(int_type c) override
			{
				doSync();
				if (!traits_type::eq_int_type(c, traits_type::eof()))
				{
					*pptr() = traits_type::to_char_type(c);
					pbump(1);
				}
				return traits_type::not_eof(c);
			}

			int sync() override
			{
				doSync();
				return 0;
			}
		};
	}
}
#endif
