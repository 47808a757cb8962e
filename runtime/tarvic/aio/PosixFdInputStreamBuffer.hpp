/*
 * PosixFdInputStreamBuffer: a seekable input stream buffer over a POSIX file descriptor.
 *
 * Reads go through a buffer (64 KiB by default); reads of a buffer's size or more go straight to
 * the caller's memory. The last bytes of the previous refill (up to putbackSize) stay before the
 * data of the next one, so a few bytes just read can be put back even across a refill or at the
 * end of the file (a gzip magic test reads two bytes and puts them back). Seeking works on files and is refused (returns -1) on pipes. A read error
 * throws a TarvicException naming the file and the system's error text, so that it is not taken
 * for the end of the file. When owned is set the descriptor is closed by the destructor.
 */
#ifndef TARVIC_AIO_POSIXFDINPUTSTREAMBUFFER_HPP
#define TARVIC_AIO_POSIXFDINPUTSTREAMBUFFER_HPP

#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace tarvic
{
	namespace aio
	{
		struct PosixFdInputStreamBuffer : public std::streambuf
		{
			PosixFdInputStreamBuffer(int fd, bool owned, std::string const & name, uint64_t bufsize = 64 * 1024);
			~PosixFdInputStreamBuffer() override;

			PosixFdInputStreamBuffer(PosixFdInputStreamBuffer const &) = delete;
			PosixFdInputStreamBuffer & operator=(PosixFdInputStreamBuffer const &) = delete;

			protected:
			int_type underflow() override;
			std::streamsize xsgetn(char_type * p, std::streamsize n) override;
			std::streamsize showmanyc() override;
			pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;
			pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

			private:
			int fd;
			bool owned;
			std::string name;
			static constexpr uint64_t putbackSize = 16;
			std::vector<char> buffer;
			// file position of the byte after the buffer's end (egptr)
			int64_t endpos;

			// reads up to n bytes at p; 0 at end of file; throws on error
			uint64_t readSome(char * p, uint64_t n);
			pos_type seekAbsolute(int64_t pos);
		};
	}
}
#endif
