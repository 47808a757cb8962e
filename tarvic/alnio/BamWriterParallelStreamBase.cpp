/*
 * Runs the parallel writer's stream from opening to completion, with two flags telling flush() and
 * the destructor what is left to do.
 */
#include <tarvic/alnio/BamWriterParallelStreamBase.hpp>

#include <tarvic/exception/TarvicException.hpp>


tarvic::alnio::BamWriterParallelStreamBase::BamWriterParallelStreamBase(std::ostream & out, uint64_t const threads, int const level)
: PCOS(), COS(out), bgzf(COS, threads, 4 * threads, level, nullptr), finished(false), flushcalled(false)
{
}

// Member order matters: PCOS opens before COS binds to it, and bgzf is destroyed before the stream
// it writes to.
tarvic::alnio::BamWriterParallelStreamBase::BamWriterParallelStreamBase(std::string const & filename, uint64_t const threads, int const level)
: PCOS(new tarvic::aio::OutputStreamInstance(filename)), COS(*PCOS), bgzf(COS, threads, 4 * threads, level, nullptr), finished(false), flushcalled(false)
{
}

tarvic::alnio::BamWriterParallelStreamBase::~BamWriterParallelStreamBase()
{
	// like the serial writer: without flush() the file gets no end-of-file block
	if (!flushcalled)
		bgzf.finishWithoutEndBlock();
}

void tarvic::alnio::BamWriterParallelStreamBase::flush()
{
	if (finished)
		return;
	// Set before anything can throw, so the destructor skips finishWithoutEndBlock() even after a
	// failed flush.
	flushcalled = true;
	bgzf.flush();
	COS.flush();
	if (!COS)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "BamParallelWriter: failed to flush the output stream" << std::endl;
		se.finish();
		throw se;
	}
	// Reached only on success, which makes later calls return at once.
	finished = true;
}
