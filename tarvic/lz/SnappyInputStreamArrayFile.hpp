/*
 * SnappyInputStreamArrayFile: a SnappyInputStreamArray over a named file it opens and owns.
 * construct(name, offsets) returns a new one; opening errors are those of InputStreamInstance.
 */
#ifndef TARVIC_LZ_SNAPPYINPUTSTREAMARRAYFILE_HPP
#define TARVIC_LZ_SNAPPYINPUTSTREAMARRAYFILE_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/SnappyInputStreamArray.hpp>
#include <memory>
#include <string>
#include <vector>

namespace tarvic
{
	namespace lz
	{
		struct SnappyInputStreamArrayFile : public tarvic::aio::InputStreamInstance
		{
			typedef SnappyInputStreamArrayFile this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			SnappyInputStreamArray array;

			template<typename iterator>
			SnappyInputStreamArrayFile(std::string const & filename, iterator ita, iterator ite)
			: tarvic::aio::InputStreamInstance(filename), array(*this, ita, ite)
			{
			}

			static unique_ptr_type construct(std::string const & filename, std::vector<uint64_t> const & offsets)
			{
				return unique_ptr_type(new this_type(filename, offsets.begin(), offsets.end()));
			}

			uint64_t size() const { return array.size(); }
			SnappyInputStream & operator[](uint64_t const i) { return array[i]; }
			void setEofThrow(bool const v) { array.setEofThrow(v); }
		};
	}
}
#endif
