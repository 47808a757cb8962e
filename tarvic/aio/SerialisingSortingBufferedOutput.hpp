/*
 * SerialisingSortingBufferedOutput: writes records as sorted blocks to one output stream
 * through a SerialisingBuffer and keeps one BlockDescriptor (record count, start offset) per
 * block written.
 *
 * put(v) adds one record; flush() writes the buffered records as a block (nothing when
 * empty); getBlockSizes() returns the descriptors so far. The destructor flushes but never
 * throws (an error there is dropped; callers that need the data call flush() first).
 */
#ifndef TARVIC_AIO_SERIALISINGSORTINGBUFFEREDOUTPUT_HPP
#define TARVIC_AIO_SERIALISINGSORTINGBUFFEREDOUTPUT_HPP

#include <tarvic/aio/SerialisingBuffer.hpp>

#include <memory>
#include <ostream>
#include <vector>

namespace tarvic
{
	namespace aio
	{
		template<typename data_type, typename order_type = std::less<data_type> >
		struct SerialisingSortingBufferedOutput
		{
			struct BlockDescriptor
			{
				// records not yet read (the record count when written)
				uint64_t cnt;
				// byte offset of the next unread record (the start offset when written)
				uint64_t off;

				BlockDescriptor() : cnt(0), off(0) {}
				BlockDescriptor(uint64_t const rcnt, uint64_t const roff) : cnt(rcnt), off(roff) {}
				BlockDescriptor(std::pair<uint64_t, uint64_t> const & P) : cnt(P.first), off(P.second) {}
				bool operator==(BlockDescriptor const & o) const { return cnt == o.cnt && off == o.off; }
			};

			std::ostream & out;
			std::unique_ptr<order_type> porder;
			order_type & order;
			std::vector<BlockDescriptor> blocksizes;
			uint64_t sortthreads;
			SerialisingBuffer<data_type, order_type> buffer;

			// maxrecords > 0: blocks of that many records, the byte area growing from bufsize bytes
			SerialisingSortingBufferedOutput(std::ostream & rout, uint64_t const bufsize, order_type & rorder, uint64_t const rsortthreads = 1, uint64_t const maxrecords = 0)
			: out(rout), porder(), order(rorder), blocksizes(), sortthreads(rsortthreads), buffer(out, bufsize, order, sortthreads, maxrecords)
			{
			}

			~SerialisingSortingBufferedOutput()
			{
				try
				{
					flush();
				}
				catch (...)
				{
				}
			}

			void put(data_type const & v)
			{
				std::pair<uint64_t, uint64_t> const P = buffer.put(v);
				if (P.first)
					blocksizes.push_back(BlockDescriptor(P));
			}

			void flush()
			{
				std::pair<uint64_t, uint64_t> const P = buffer.flush();
				if (P.first)
					blocksizes.push_back(BlockDescriptor(P));
			}

			std::vector<BlockDescriptor> const & getBlockSizes() const
			{
				return blocksizes;
			}
		};
	}
}
#endif
