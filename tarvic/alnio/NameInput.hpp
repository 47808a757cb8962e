/*
 * NameInput: reads the read-name file of duplicate marking: one gzip stream holding, in input
 * order, the serialised read name (length code, bytes) of every alignment. get(out) -> false at
 * the end of the data, otherwise the next name in out. Opening errors, a damaged gzip stream and
 * a name cut short throw a TarvicException.
 */
#ifndef TARVIC_ALNIO_NAMEINPUT_HPP
#define TARVIC_ALNIO_NAMEINPUT_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/BufferedGzipStream.hpp>
#include <tarvic/util/StringSerialisation.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct NameInput
		{
			typedef NameInput this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			tarvic::aio::InputStreamInstance ISI;
			tarvic::lz::BufferedGzipStream GZ;

			explicit NameInput(std::string const & filename) : ISI(filename), GZ(ISI, 64 * 1024, 64 * 1024) {}

			bool get(std::string & out)
			{
				if (GZ.peek() == std::istream::traits_type::eof())
					return false;
				out = tarvic::util::StringSerialisation::deserialiseString(GZ);
				return true;
			}
		};
	}
}
#endif
