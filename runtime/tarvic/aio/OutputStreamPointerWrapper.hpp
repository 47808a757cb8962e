/*
 * OutputStreamPointerWrapper: owns an output stream opened by name (base of
 * OutputStreamInstance, so that the stream exists before the std::ostream writing through it).
 */
#ifndef TARVIC_AIO_OUTPUTSTREAMPOINTERWRAPPER_HPP
#define TARVIC_AIO_OUTPUTSTREAMPOINTERWRAPPER_HPP

#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <memory>
#include <ostream>

namespace tarvic
{
	namespace aio
	{
		struct OutputStreamPointerWrapper
		{
			std::shared_ptr<std::ostream> wrappedStream;

			OutputStreamPointerWrapper(std::shared_ptr<std::ostream> rstream) : wrappedStream(rstream) {}
			OutputStreamPointerWrapper(std::string const & name) : wrappedStream(OutputStreamFactoryContainer::constructStream(name)) {}
		};
	}
}
#endif
