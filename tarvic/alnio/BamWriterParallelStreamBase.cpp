#include <tarvic/alnio/BamWriterParallelStreamBase.hpp>

#include <tarvic/exception/TarvicException.hpp>

#include <exception>
#include <iostream>

tarvic::alnio::BamWriterParallelStreamBase::BamWriterParallelStreamBase(std::ostream & out, uint64_t const threads, int const level)
: PCOS(), COS(out), bgzf(COS, threads, 4 * threads, level, nullptr), finished(false), flushcalled(false)
{
}

tarvic::alnio::BamWriterParallelStreamBase::BamWriterParallelStreamBase(std::string const & filename, uint64_t const threads, int const level)
: PCOS(new tarvic::aio::OutputStreamInstance(filename)), COS(*PCOS), bgzf(COS, threads, 4 * threads, level, nullptr), finished(false), flushcalled(false)
{
}

tarvic::alnio::BamWriterParallelStreamBase::~BamWriterParallelStreamBase()
{
	if (!flushcalled && !std::uncaught_exceptions())
	{
		try
		{
			flush();
		}
		catch (std::exception const & ex)
		{
			std::cerr << ex.what() << std::endl;
		}
	}
}

void tarvic::alnio::BamWriterParallelStreamBase::flush()
{
	if (finished)
		return;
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
	finished = true;
}
