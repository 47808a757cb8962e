/*
 * SynchronousGenericInput: reads back records of a trivially copyable type T written as raw
 * memory images (see SynchronousGenericOutput), through a buffer of bufsize records.
 *
 * totalwords bounds the records delivered (the largest 64-bit value: read to the end). With
 * checkmod, a read that returns a byte count not a multiple of sizeof(T) throws a
 * TarvicException; without it a trailing partial record is dropped. When the input ends before
 * a promised total, a warning goes to standard error and the records simply end.
 *
 * getNext(v) copies and consumes the next record; peekNext(v) copies it without consuming; both
 * return false at the end.
 */
#ifndef TARVIC_AIO_SYNCHRONOUSGENERICINPUT_HPP
#define TARVIC_AIO_SYNCHRONOUSGENERICINPUT_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>
#include <type_traits>

namespace tarvic
{
	namespace aio
	{
		template<typename _data_type>
		struct SynchronousGenericInput
		{
			typedef _data_type data_type;
			static_assert(std::is_trivially_copyable<data_type>::value, "records are read as memory images");

			private:
			uint64_t const bufsize;
			tarvic::autoarray::AutoArray<data_type> buffer;
			data_type const * pa;
			data_type const * pc;
			data_type const * pe;
			std::unique_ptr<std::istream> W;
			std::istream & in;
			uint64_t const totalwords;
			uint64_t totalwordsread;
			bool const checkmod;

			public:
			static uint64_t noLimit() { return std::numeric_limits<uint64_t>::max(); }

			SynchronousGenericInput(std::istream & rin, uint64_t const rbufsize, uint64_t const rtotalwords = std::numeric_limits<uint64_t>::max(), bool const rcheckmod = true)
			: bufsize(std::max<uint64_t>(rbufsize, 1)), buffer(bufsize, false), pa(buffer.begin()), pc(pa), pe(pa),
			  W(), in(rin), totalwords(rtotalwords), totalwordsread(0), checkmod(rcheckmod)
			{
			}

			// opens the named file and owns it
			SynchronousGenericInput(std::string const & filename, uint64_t const rbufsize, uint64_t const rtotalwords = std::numeric_limits<uint64_t>::max(), bool const rcheckmod = true)
			: bufsize(std::max<uint64_t>(rbufsize, 1)), buffer(bufsize, false), pa(buffer.begin()), pc(pa), pe(pa),
			  W(new InputStreamInstance(filename)), in(*W), totalwords(rtotalwords), totalwordsread(0), checkmod(rcheckmod)
			{
			}

			SynchronousGenericInput(SynchronousGenericInput const &) = delete;
			SynchronousGenericInput & operator=(SynchronousGenericInput const &) = delete;

			bool getNext(data_type & v)
			{
				if (pc == pe && !fillBuffer())
					return false;
				v = *(pc++);
				totalwordsread += 1;
				return true;
			}

			bool peekNext(data_type & v)
			{
				if (pc == pe && !fillBuffer())
					return false;
				v = *pc;
				return true;
			}

			private:
			bool fillBuffer()
			{
				uint64_t const n = std::min<uint64_t>(totalwords - totalwordsread, bufsize);
				uint64_t m = 0;

				if (n)
				{
					in.read(reinterpret_cast<char *>(buffer.begin()), n * sizeof(data_type));
					m = in.gcount();
				}

				if (checkmod && (m % sizeof(data_type)) != 0)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "SynchronousGenericInput::fillBuffer: Number of bytes " << m << " read is not a multiple of entity type." << std::endl;
					se.finish();
					throw se;
				}

				uint64_t const words = m / sizeof(data_type);
				if (words)
				{
					pa = buffer.begin();
					pc = pa;
					pe = pa + words;
					return true;
				}

				if (totalwordsread < totalwords && totalwords != std::numeric_limits<uint64_t>::max())
					std::cerr << "SynchronousGenericInput<>::getNext(): WARNING: read 0 words but there should be " << (totalwords - totalwordsread) << " left." << std::endl;

				pa = pc = pe = buffer.begin();
				return false;
			}
		};
	}
}
#endif
