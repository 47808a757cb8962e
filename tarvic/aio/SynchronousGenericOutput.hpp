/*
 * SynchronousGenericOutput: writes records of a trivially copyable type T to a stream as raw
 * memory images (sizeof(T) bytes each, machine byte order, no header), through a buffer of
 * bufsize records. For files that the same program reads back on the same machine.
 *
 * put(v) buffers a record and writes the buffer as soon as it is full. shallowFlush() writes
 * the buffered records; flush() also flushes the stream. The destructor writes nothing: the owner
 * flushes first. A stream that fails on writing or flushing throws a TarvicException.
 */
#ifndef TARVIC_AIO_SYNCHRONOUSGENERICOUTPUT_HPP
#define TARVIC_AIO_SYNCHRONOUSGENERICOUTPUT_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <algorithm>
#include <memory>
#include <ostream>
#include <type_traits>

namespace tarvic
{
	namespace aio
	{
		template<typename _data_type>
		struct SynchronousGenericOutput
		{
			typedef _data_type data_type;
			static_assert(std::is_trivially_copyable<data_type>::value, "records are written as memory images");

			private:
			tarvic::autoarray::AutoArray<data_type> B;
			data_type * const pa;
			data_type * pc;
			data_type * const pe;
			std::unique_ptr<std::ostream> W;
			std::ostream & out;
			uint64_t datawrittentofile;

			public:
			SynchronousGenericOutput(std::ostream & rout, uint64_t const bufsize)
			: B(std::max<uint64_t>(bufsize, 1)), pa(B.begin()), pc(pa), pe(B.end()), W(), out(rout), datawrittentofile(0)
			{
			}

			// opens the named file (created or truncated) and owns it
			SynchronousGenericOutput(std::string const & filename, uint64_t const bufsize)
			: B(std::max<uint64_t>(bufsize, 1)), pa(B.begin()), pc(pa), pe(B.end()),
			  W(new OutputStreamInstance(filename)), out(*W), datawrittentofile(0)
			{
			}

			SynchronousGenericOutput(SynchronousGenericOutput const &) = delete;
			SynchronousGenericOutput & operator=(SynchronousGenericOutput const &) = delete;

			void put(data_type const & v)
			{
				*(pc++) = v;
				if (pc == pe)
					writeBuffer();
			}

			void shallowFlush() { writeBuffer(); }

			void flush()
			{
				writeBuffer();
				out.flush();
				if (!out)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Failed to flush in SynchronousGenericOutput::flush()" << std::endl;
					se.finish();
					throw se;
				}
			}

			// records handed to the stream so far
			uint64_t getWrittenWords() const { return datawrittentofile; }

			private:
			void writeBuffer()
			{
				if (pc == pa)
					return;
				out.write(reinterpret_cast<char const *>(pa), (pc - pa) * sizeof(data_type));
				if (!out)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Failed to write in SynchronousGenericOutput::writeBuffer()" << std::endl;
					se.finish();
					throw se;
				}
				datawrittentofile += (pc - pa);
				pc = pa;
			}
		};
	}
}
#endif
