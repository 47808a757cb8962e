/*
 * SnappyOffsetFileInputStream: reads snappy blocks from a given file offset to the end of a file:
 * either a named file it opens and owns, or a stream opened by the caller (not owned; it may be
 * shared with other readers, each block is read after positioning the stream).
 */
#ifndef TARVIC_LZ_SNAPPYOFFSETFILEINPUTSTREAM_HPP
#define TARVIC_LZ_SNAPPYOFFSETFILEINPUTSTREAM_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/SnappyInputStream.hpp>
#include <limits>
#include <memory>
#include <string>

namespace tarvic
{
	namespace lz
	{
		struct SnappyOffsetFileInputStream
		{
			typedef SnappyOffsetFileInputStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			tarvic::aio::InputStreamInstance::unique_ptr_type PISI;
			std::istream & ISI;
			SnappyInputStream snappy;

			SnappyOffsetFileInputStream(std::string const & filename, uint64_t const offset)
			: PISI(new tarvic::aio::InputStreamInstance(filename)), ISI(*PISI),
			  snappy(ISI, offset, true, std::numeric_limits<uint64_t>::max())
			{
			}

			SnappyOffsetFileInputStream(tarvic::aio::InputStreamInstance & rISI, uint64_t const offset)
			: PISI(), ISI(rISI), snappy(ISI, offset, true, std::numeric_limits<uint64_t>::max())
			{
			}

			int get() { return snappy.get(); }
			uint64_t read(char * p, uint64_t const n) { return snappy.read(p, n); }
			uint64_t gcount() const { return snappy.gcount(); }
			void setEofThrow(bool const v) { snappy.setEofThrow(v); }
		};
	}
}
#endif
