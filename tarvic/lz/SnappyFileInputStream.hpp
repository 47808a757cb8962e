/*
 * SnappyFileInputStream: reads a snappy block file from a named file (InputStreamInstance), from
 * its start to its end. get/read/gcount/setEofThrow as SnappyInputStream. Opening errors are
 * those of InputStreamInstance.
 */
#ifndef TARVIC_LZ_SNAPPYFILEINPUTSTREAM_HPP
#define TARVIC_LZ_SNAPPYFILEINPUTSTREAM_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/SnappyInputStream.hpp>
#include <limits>
#include <memory>
#include <string>

namespace tarvic
{
	namespace lz
	{
		struct SnappyFileInputStream : public tarvic::aio::InputStreamInstance
		{
			typedef SnappyFileInputStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			SnappyInputStream snappy;

			SnappyFileInputStream(std::string const & filename)
			: tarvic::aio::InputStreamInstance(filename), snappy(*this, 0, true, std::numeric_limits<uint64_t>::max())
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
