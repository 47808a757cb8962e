/*
 * TarvicException: the one exception type of the suite.
 *
 * A message is written into getStream(), sealed with finish(), and the object is thrown by
 * value; what() returns the sealed text. uclone() makes a heap copy that a worker thread keeps
 * so that the owner's thread can rethrow it later.
 */
#ifndef TARVIC_EXCEPTION_TARVICEXCEPTION_HPP
#define TARVIC_EXCEPTION_TARVICEXCEPTION_HPP

#include <exception>
#include <memory>
#include <sstream>
#include <string>

namespace tarvic
{
	namespace exception
	{
		struct TarvicException : public std::exception
		{
			typedef TarvicException this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			TarvicException() : stream(std::make_shared<std::ostringstream>()) {}
			// A copy gets its own stream holding the text written so far, so a copy kept by
			// another thread never shares mutable state with the original.
			TarvicException(TarvicException const & o)
			: std::exception(o), stream(std::make_shared<std::ostringstream>()), sealed(o.sealed), text(o.text)
			{
				(*stream) << o.stream->str();
			}
			TarvicException & operator=(TarvicException const & o)
			{
				if (this != &o)
				{
					stream = std::make_shared<std::ostringstream>();
					(*stream) << o.stream->str();
					sealed = o.sealed;
					text = o.text;
				}
				return *this;
			}
			~TarvicException() noexcept override {}

			std::ostream & getStream() { return *stream; }

			// Seals the message. The argument (a request for a stack trace in other builds) is
			// accepted and has no effect here.
			void finish(bool = true)
			{
				text = stream->str();
				sealed = true;
			}

			unique_ptr_type uclone() const { return unique_ptr_type(new this_type(*this)); }

			char const * what() const noexcept override
			{
				if (!sealed)
				{
					// An unsealed exception still reports what was written into it.
					try { text = stream->str(); } catch (...) {}
				}
				return text.c_str();
			}

			private:
			std::shared_ptr<std::ostringstream> stream;
			bool sealed = false;
			mutable std::string text;
		};
	}
}
#endif
