/*
 * NameArray: the read-name file (NameInput) seen as an array indexed by rank, read forward
 * only. operator[](rank) passes over the names before the rank and returns a copy of that
 * name; asking again for the same rank reads nothing. Ranks must not decrease: a rank below the
 * current one, or one beyond the end of the file, throws a TarvicException. threads is the
 * number of threads that inflate the file (NameInput).
 */
#ifndef TARVIC_ALNIO_NAMEARRAY_HPP
#define TARVIC_ALNIO_NAMEARRAY_HPP

#include <tarvic/alnio/NameInput.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <cstdint>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct NameArray : public NameInput
		{
			int64_t cursor;
			std::string current;

			explicit NameArray(std::string const & filename, uint64_t const threads = 1) : NameInput(filename, threads), cursor(-1), current() {}

			std::string operator[](uint64_t const rank)
			{
				if (static_cast<int64_t>(rank) < cursor)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "NameArray: rank " << rank << " requested after rank " << cursor << " (ranks must not decrease)" << std::endl;
					se.finish();
					throw se;
				}
				if (cursor < static_cast<int64_t>(rank))
				{
					// names before the one asked for are passed over without a copy
					uint64_t const before = rank - static_cast<uint64_t>(cursor + 1);
					uint64_t const passed = skip(before);
					cursor += static_cast<int64_t>(passed);
					if (passed < before || !get(current))
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "NameArray: rank " << rank << " is beyond the end of the name file (" << (cursor + 1) << " names)" << std::endl;
						se.finish();
						throw se;
					}
					cursor += 1;
				}
				return current;
			}
		};
	}
}
#endif
