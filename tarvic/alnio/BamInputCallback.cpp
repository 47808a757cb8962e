#include <tarvic/alnio/BamInputCallback.hpp>
#include <tarvic/util/StringSerialisation.hpp>

tarvic::alnio::BamInputCallback::BamInputCallback(std::string const & rfilename)
: filename(rfilename), PCOS(new tarvic::aio::OutputStreamInstance(filename)), PGZ(new tarvic::lz::GzipOutputStream(*PCOS, 64 * 1024, -1)), name()
{
}

tarvic::alnio::BamInputCallback::~BamInputCallback()
{
	// the gzip stream ends its member in its destructor unless an exception unwinds
	PGZ.reset();
	PCOS.reset();
}

void tarvic::alnio::BamInputCallback::operator()(BamAlignment const & A)
{
	uint32_t const l = A.getLReadName();
	name.assign(A.getName(), l ? l - 1 : 0);
	tarvic::util::StringSerialisation::serialiseString(*PGZ, name);
}

void tarvic::alnio::BamInputCallback::finish()
{
	if (!PGZ)
		return;
	PGZ->flush();
	PGZ->doTerminate();
	PGZ.reset();
	PCOS->flush();
	if (!*PCOS)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "BamInputCallback: failed to write " << filename << std::endl;
		se.finish();
		throw se;
	}
	PCOS.reset();
}
