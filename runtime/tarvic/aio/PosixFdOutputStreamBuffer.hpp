/*
 * PosixFdOutputStreamBuffer: an output stream buffer over a POSIX file descriptor.
 *
 * Writes go through a buffer (64 KiB by default); large writes go straight to the descriptor.
 * A failed write (disk full, closed pipe) makes overflow/sync fail, so the std::ostream on top
 * goes bad; the system's error text is kept (getErrorText). Seeking flushes first and works on
 * files only. The destructor writes what is buffered (ignoring failures) and closes an owned
 * descriptor.
 */
#ifndef TARVIC_AIO_POSIXFDOUTPUTSTREAMBUFFER_HPP
#define TARVIC_AIO_POSIXFDOUTPUTSTREAMBUFFER_HPP

#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace tarvic
{
	namespace aio
	{
		struct PosixFdOutputStreamBuffer : public std::streambuf
		{
			PosixFdOutputStreamBuffer(int fd, bool owned, std::string const & name, uint64_t bufsize = 64 * 1024);
			~PosixFdOutputStreamBuffer() override;

			PosixFdOutputStreamBuffer(PosixFdOutputStreamBuffer const &) = delete;
			PosixFdOutputStreamBuffer & operator=(PosixFdOutputStreamBuffer const &) = delete;

			// empty while no write failed
			std::string const & getErrorText() const { return errorText; }

			protected:
			int_type overflow(int_type c) override;
			int sync() override;
			std::streamsize xsputn(char_type const * p, std::streamsize n) override;
			pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;
			pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

			private:
			int fd;
			bool owned;
			std::string name;
			std::vector<char> buffer;
			std::string errorText;

			// writes n bytes; false on failure
			bool writeAll(char const * p, uint64_t n);
			bool flushBuffer();
		};
	}
}
#endif
