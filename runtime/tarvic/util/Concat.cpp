/*
 * Copies a stream to its end through a 64 KiB buffer; the file-name form opens the file as a
 * stream and passes it on.
 */
#include <tarvic/util/Concat.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <vector>

uint64_t tarvic::util::Concat::concat(std::istream & in, std::ostream & out)
{
	std::vector<char> buf(64 * 1024);
	uint64_t total = 0;

	while (in)
	{
		in.read(buf.data(), buf.size());
		// The last, short read sets the fail state but still delivers bytes, so gcount() decides
		// whether there is data to write.
		std::streamsize const n = in.gcount();
		if (n <= 0)
			break;
		out.write(buf.data(), n);
		if (!out)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "::tarvic::util::Concat::concat(): failed to write output" << std::endl;
			se.finish();
			throw se;
		}
		total += n;
	}

	// The loop ends alike at end of input and on a read error; badbit tells them apart.
	if (in.bad())
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "::tarvic::util::Concat::concat(): failed to read input" << std::endl;
		se.finish();
		throw se;
	}

	return total;
}

uint64_t tarvic::util::Concat::concat(std::string const & filename, std::ostream & out)
{
	tarvic::aio::InputStreamInstance in(filename);
	return concat(in, out);
}
