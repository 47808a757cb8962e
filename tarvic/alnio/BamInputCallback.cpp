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

	// the serialised read name of A (length code, bytes) to sink.write(p, n)
	template<typename sink_type>
	void putName(tarvic::alnio::BamAlignment const & A, sink_type & sink)
	{
		uint32_t const l = A.getLReadName();
		uint32_t const n = l ? l - 1 : 0;
		LengthCode code;
		tarvic::util::StringSerialisation::serialiseLength(code, n);
		sink.write(code.data, code.n);
		sink.write(A.getName(), n);
	}

	// appends to a byte vector
	struct VectorSink
	{
		std::vector<char> & out;
		void write(char const * p, uint64_t const n) { out.insert(out.end(), p, p + n); }
	};
}

void tarvic::alnio::BamInputCallback::operator()(BamAlignment const & A)
{
	putName(A, *PGZ);
}

void tarvic::alnio::BamInputCallback::prepareBatch(BamAlignment const * R, uint64_t const n, std::vector<char> & out) const
{
	out.clear();
	VectorSink sink{out};
	for (uint64_t i = 0; i < n; ++i)
		putName(R[i], sink);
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
