/*
 * InputStreamPointerWrapper: owns an input stream opened by name (base of InputStreamInstance,
 * so that the stream exists before the std::istream reading through it is built).
 */
#ifndef TARVIC_AIO_INPUTSTREAMPOINTERWRAPPER_HPP
#define TARVIC_AIO_INPUTSTREAMPOINTERWRAPPER_HPP

#include <tarvic/aio/InputStreamFactoryContainer.hpp>
#include <istream>
#include <memory>

namespace tarvic
{
	namespace aio
	{
		struct InputStreamPointerWrapper
		{
			std::shared_ptr<std::istream> wrappedStream;

			InputStreamPointerWrapper(std::shared_ptr<std::istream> rstream) : wrappedStream(rstream) {}
			InputStreamPointerWrapper(std::string const & name) : wrappedStream(InputStreamFactoryContainer::constructStream(name)) {}
		};
	}
}
#endif
