/*
 * Hands out the uncompressed bytes from one held block at a time, with pa and pe marking the part
 * not yet delivered. Once that part is used up, the block goes back to the context, which frees
 * its decoder for reading ahead, and the next block comes off the output queue. Both constructors
 * queue the first read, so the workers start before the first request. A worker's error shows only
 * when the wait for a block finds the pool in panic mode.
 */
#include <tarvic/lz/BgzfInflateThreadPoolReader.hpp>
#include <algorithm>
#include <cstring>

tarvic::parallel::SimpleThreadPool * tarvic::lz::BgzfInflateThreadPoolReader::makePool(uint64_t const numthreads)
{
	if (!numthreads)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "[E] BgzfInflateThreadPoolReader: the number of threads must be at least 1" << std::endl;
		se.finish();
		throw se;
	}
	return new tarvic::parallel::SimpleThreadPool(numthreads);
}

tarvic::lz::BgzfInflateThreadPoolReader::BgzfInflateThreadPoolReader(std::istream & rin, uint64_t const numthreads, std::ostream * rcopystr)
: in(rin), PSTP(makePool(numthreads)), STP(*PSTP),
  context(new BgzfInputContext(in, STP, getContextSize())),
  ateof(false), current(), holding(false), pa(nullptr), pe(nullptr), lgcount(0), copystr(rcopystr)
{
	context->init();
}

tarvic::lz::BgzfInflateThreadPoolReader::BgzfInflateThreadPoolReader(std::istream & rin, tarvic::parallel::SimpleThreadPool & rSTP, std::ostream * rcopystr)
: in(rin), PSTP(), STP(rSTP),
  context(new BgzfInputContext(in, STP, getContextSize())),
  ateof(false), current(), holding(false), pa(nullptr), pe(nullptr), lgcount(0), copystr(rcopystr)
{
	context->init();
}

tarvic::lz::BgzfInflateThreadPoolReader::~BgzfInflateThreadPoolReader()
{
	current = BgzfInputContext::result_type();
	holding = false;

	if (PSTP)
	{
		PSTP->terminate();
		try
		{
			PSTP->join();
		}
		catch (...)
		{
			// a worker error was kept; a destructor does not throw
		}
	}
	else
	{
		try
		{
			context->waitForPackages();
		}
		catch (...)
		{
		}
	}
	// Workers reach into the context through its dispatchers, so it goes only after the join or
	// the wait above.
	context.reset();
}

bool tarvic::lz::BgzfInflateThreadPoolReader::loadBlock()
{
	if (holding)
	{
		holding = false;
		context->returnBlock(current);
	}

	if (ateof)
		return false;

	// A failed worker may queue nothing, so the wait is timed and panic mode is tested again on
	// each round. The test comes first, so after an error blocks still in the queue are not
	// delivered.
	for (;;)
	{
		if (STP.isInPanicMode())
		{
			if (PSTP)
			{
				PSTP->terminate();
				// throws the worker's error when one is kept
				PSTP->join();
			}
			tarvic::exception::TarvicException se;
			se.getStream() << "BgzfInflateThreadPoolReader::loadBlock(): thread pool is in panic mode" << std::endl;
			se.finish();
			throw se;
		}
		if (context->outputQueue.timeddeque(current))
			break;
	}

	holding = true;
	pa = current.data->begin();
	pe = pa + current.uncompressedsize;

	if (copystr)
	{
		copystr->write(pa, pe - pa);
		if (!*copystr)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] BgzfInflateThreadPoolReader::loadBlock: copy stream failed" << std::endl;
			se.finish();
			throw se;
		}
	}

	ateof = ateof || current.last;
	return true;
}

uint64_t tarvic::lz::BgzfInflateThreadPoolReader::read(char * p, uint64_t n)
{
	uint64_t r = 0;
	while (n)
	{
		// A loop, because a loaded block can be empty and leave pa equal to pe. With 40 bytes left
		// and n = 100, the first round copies 40 and the next block supplies up to 60.
		while (pa == pe)
			if (!loadBlock())
			{
				lgcount = r;
				return r;
			}
		uint64_t const k = std::min(static_cast<uint64_t>(pe - pa), n);
		std::memcpy(p, pa, k);
		pa += k;
		p += k;
		r += k;
		n -= k;
	}
	lgcount = r;
	return r;
}

int tarvic::lz::BgzfInflateThreadPoolReader::get()
{
	char c;
	// The cast keeps byte 0xFF at 255, apart from the -1 for the end.
	if (read(&c, 1) == 1)
		return static_cast<unsigned char>(c);
	return -1;
}
