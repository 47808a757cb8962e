/*
 * Splits a stream into lines inside one buffer, where the unread bytes lie between bufferptrout
 * and bufferptrin. getline searches that range for a line end; finding none, it doubles a full
 * buffer or moves the partial line to the front and refills the rest through read. Both can
 * relocate bytes, so putback has to come before the next getline.
 */
#include <tarvic/util/LineBuffer.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <cstring>

tarvic::util::LineBuffer::LineBuffer(std::istream & rin, uint64_t const initsize)
: Pin(), in(rin), buffer(std::max<uint64_t>(1, initsize), false), bufsize(initsize), eof(false),
  bufferptra(buffer.begin()), bufferptrin(buffer.begin()), bufferptrout(buffer.begin()), bufferptre(buffer.begin() + bufsize)
{
	uint64_t const got = read(bufferptra, bufsize);
	bufferptrin = bufferptra + got;
}

uint64_t tarvic::util::LineBuffer::read(char * p, uint64_t const n)
{
	uint64_t got = 0;
	if (!eof && n)
	{
		in.read(p, static_cast<std::streamsize>(n));
		got = static_cast<uint64_t>(in.gcount());
		if (in.eof())
			eof = true;
	}
	// A short read still delivers its bytes; only an empty one is judged as end or error. Asking
	// for 0 bytes before the end would throw, so getline makes room first.
	if (got)
		return got;
	if (eof)
		return 0;

	tarvic::exception::TarvicException lme;
	lme.getStream() << "tarvic::util::LineBuffer: input error\n";
	lme.finish();
	throw lme;
}

bool tarvic::util::LineBuffer::getline(char const * & a, char const * & e)
{
	for (;;)
	{
		char * const l = static_cast<char *>(std::memchr(bufferptrout, '\n', bufferptrin - bufferptrout));

		if (l)
		{
			a = bufferptrout;
			e = l;
			bufferptrout = l + 1;
			return true;
		}

		// Tested after the search, so complete lines still buffered at the end of input come out
		// first.
		if (eof)
		{
			if (bufferptrout == bufferptrin)
				return false;

			// a last line without a line end: give it one in a buffer of its own
			uint64_t const len = bufferptrin - bufferptrout;
			tarvic::autoarray::AutoArray<char> nbuffer(len + 1, false);
			std::copy(bufferptrout, bufferptrin, nbuffer.begin());
			nbuffer[len] = '\n';
			buffer = nbuffer;
			bufsize = len + 1;
			bufferptra = buffer.begin();
			bufferptrin = bufferptrout = bufferptre = buffer.begin() + bufsize;
			a = bufferptra;
			e = bufferptra + len;
			return true;
		}

		if (bufferptrout == bufferptra && bufferptrin == bufferptre)
		{
			// the partial line fills the whole buffer
			uint64_t const nsize = bufsize ? 2 * bufsize : 1;
			// Kept as an offset because resizing may move the storage: 4 full bytes become 8 with
			// bufferptrin at 4, leaving 4 to fill on the next pass.
			uint64_t const used = bufferptrin - bufferptra;
			buffer.resize(nsize);
			bufsize = nsize;
			bufferptra = buffer.begin();
			bufferptrout = bufferptra;
			bufferptrin = bufferptra + used;
			bufferptre = bufferptra + bufsize;
		}
		else
		{
			uint64_t const len = bufferptrin - bufferptrout;
			std::memmove(bufferptra, bufferptrout, len);
			bufferptrout = bufferptra;
			bufferptrin = bufferptra + len;
			uint64_t const got = read(bufferptrin, bufferptre - bufferptrin);
			bufferptrin += got;
		}
	}
}

void tarvic::util::LineBuffer::putback(char const * const a)
{
	bufferptrout = const_cast<char *>(a);
}
