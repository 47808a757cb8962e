#include <tarvic/alnio/BamInputCallback.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/StringSerialisation.hpp>

#include <exception>

tarvic::alnio::BamInputCallback::BamInputCallback(std::string const & rfilename, bool const compressOnThread)
: filename(rfilename), PCOS(new tarvic::aio::OutputStreamInstance(filename)),
  PGZ(new tarvic::lz::GzipMemberWriter(*PCOS, 1, 64 * 1024, compressOnThread ? 4 : 0))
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

namespace
{
	// collects the length code of a name (at most 10 bytes for 64 bits)
	struct LengthCode
	{
		char data[10];
		unsigned int n = 0;
		void put(uint8_t const b) { data[n++] = static_cast<char>(b); }
	};
}

void tarvic::alnio::BamInputCallback::operator()(BamAlignment const & A)
{
	uint32_t const l = A.getLReadName();
	uint32_t const n = l ? l - 1 : 0;
	LengthCode code;
	tarvic::util::StringSerialisation::serialiseLength(code, n);
	PGZ->write(code.data, code.n);
	PGZ->write(A.getName(), n);
}

void tarvic::alnio::BamInputCallback::prepareBatch(BamAlignment const * R, uint64_t const n, std::vector<char> & out) const
{
	out.clear();
	for (uint64_t i = 0; i < n; ++i)
	{
		BamAlignment const & A = R[i];
		uint32_t const l = A.getLReadName();
		uint32_t const ln = l ? l - 1 : 0;
		LengthCode code;
		tarvic::util::StringSerialisation::serialiseLength(code, ln);
		out.insert(out.end(), code.data, code.data + code.n);
		out.insert(out.end(), A.getName(), A.getName() + ln);
	}
}

void tarvic::alnio::BamInputCallback::putBatch(char const * p, uint64_t const n)
{
	PGZ->write(p, n);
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
