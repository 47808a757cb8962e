#include <tarvic/alnio/BamInputCallback.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <exception>

tarvic::alnio::BamInputCallback::BamInputCallback(std::string const & rfilename)
: filename(rfilename), PCOS(new tarvic::aio::OutputStreamInstance(filename)), PGZ(new tarvic::lz::GzipMemberWriter(*PCOS, 1, 64 * 1024, 4))
{
}

tarvic::alnio::BamInputCallback::~BamInputCallback()
{
	if (PGZ && !std::uncaught_exceptions())
	{
		try
		{
			PGZ->finish();
		}
		catch (...)
		{
		}
	}
	// without finish() the writer drops what it has not written yet
	PGZ.reset();
	PCOS.reset();
}

void tarvic::alnio::BamInputCallback::operator()(BamAlignment const & A)
{
	uint32_t const l = A.getLReadName();
	uint64_t n = l ? l - 1 : 0;
	// the length code as written by StringSerialisation: 7 bits per byte, low group first
	char code[10];
	unsigned int c = 0;
	do
	{
		uint8_t b = static_cast<uint8_t>(n & 0x7F);
		n >>= 7;
		if (n)
			b |= 0x80;
		code[c++] = static_cast<char>(b);
	} while (n);
	PGZ->write(code, c);
	PGZ->write(A.getName(), l ? l - 1 : 0);
}

void tarvic::alnio::BamInputCallback::finish()
{
	if (!PGZ)
		return;
	bool const ok = PGZ->finish();
	PGZ.reset();
	if (!ok)
	{
		PCOS.reset();
		tarvic::exception::TarvicException se;
		se.getStream() << "BamInputCallback: failed to write " << filename << std::endl;
		se.finish();
		throw se;
	}
	PCOS.reset();
}
