/*
 * OutputStreamInstance: a std::ostream on a file opened by name ("-" is standard output).
 *
 * The constructor creates or truncates the file (a registered temporary file is created
 * exclusively, see PosixFileOutputStreamFactory) and throws a TarvicException when it cannot.
 * Write failures make the stream bad (no exception); the owner calls flush() and tests the stream
 * before it reports success. The destructor writes what is buffered and closes the file.
 */
#ifndef TARVIC_AIO_OUTPUTSTREAMINSTANCE_HPP
#define TARVIC_AIO_OUTPUTSTREAMINSTANCE_HPP

#include <tarvic/aio/OutputStreamPointerWrapper.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace aio
	{
		struct OutputStreamInstance : public OutputStreamPointerWrapper, public std::ostream
		{
			typedef OutputStreamInstance this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			OutputStreamInstance(std::string const & name)
			: OutputStreamPointerWrapper(name), std::ostream(wrappedStream->rdbuf())
			{
			}
			~OutputStreamInstance() override
			{
				// write what is buffered before the owned stream goes
				if (rdbuf())
					rdbuf()->pubsync();
			}
		};
	}
}
#endif
