/*
 * InputStreamInstance: a std::istream on a file opened by name ("-" is standard input).
 *
 * The constructor throws a TarvicException when the name cannot be opened (missing file,
 * directory, no permission). The stream is seekable for files. A read error of the system is
 * thrown as a TarvicException (the exception mask holds badbit), so it is never taken for the
 * end of the file. The destructor closes the file.
 */
#ifndef TARVIC_AIO_INPUTSTREAMINSTANCE_HPP
#define TARVIC_AIO_INPUTSTREAMINSTANCE_HPP

#include <tarvic/aio/InputStreamPointerWrapper.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace aio
	{
		struct InputStreamInstance : public InputStreamPointerWrapper, public std::istream
		{
			typedef InputStreamInstance this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			InputStreamInstance(std::string const & name)
			: InputStreamPointerWrapper(name), std::istream(wrappedStream->rdbuf())
			{
				exceptions(std::ios::badbit);
			}
			~InputStreamInstance() override {}
		};
	}
}
#endif
