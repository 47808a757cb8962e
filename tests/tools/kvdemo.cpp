// A small key=value program on the common program frame, for the end-to-end tests of the frame
// and of the temporary-file register.
#include <orvane/KeyValueProgram.hpp>
#include <orvane/Licensing.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
	// The order of the steps matters to a caller: temporary files first, then the requested
	// failure, then the result line, then the wait. With tmpcount=2 fail=1 both files have been
	// opened when the exception is thrown and no n= line is printed; fail also wins over wait.
	int kvdemo(tarvic::util::ArgInfo const & arginfo)
	{
		uint64_t const n = arginfo.getValueUnsignedNumeric<uint64_t>("n", 3);
		int const level = arginfo.getValue<int>("level", -1);
		std::string const name = arginfo.getValue<std::string>("name", "x");
		std::string const tmpprefix = arginfo.getUnparsedValue("tmpfile", arginfo.getDefaultTmpFileName());
		unsigned int const tmpcount = arginfo.getValue<unsigned int>("tmpcount", 0);
		unsigned int const wait = arginfo.getValue<unsigned int>("wait", 0);
		unsigned int const fail = arginfo.getValue<unsigned int>("fail", 0);

		for (unsigned int i = 0; i < tmpcount; ++i)
		{
			std::string const tmpname = tmpprefix + "_" + std::to_string(i);
			// The name is registered before the file is opened, so at no moment does the file
			// exist without being in the register.
			tarvic::util::TempFileRemovalContainer::addTempFile(tmpname);
			tarvic::aio::OutputStreamInstance out(tmpname);
			out << "temporary data " << i << "\n";
		}

		if (fail)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] failing on request" << std::endl;
			se.finish();
			throw se;
		}

		std::cout << "n=" << n << " level=" << level << " name=" << name << std::endl;

		if (wait)
		{
			// std::endl flushes, so a script reading a pipe sees this line at once and knows it
			// can send its signal.
			std::cout << "ready" << std::endl;
			// pause returns after a signal whose handler returns; the loop then waits again
			// instead of falling through to the return.
			while (true)
				pause();
		}

		return 0;
	}

	orvane::KeyValueProgram::entries_type entries()
	{
		return {
			{ "n=<[" + orvane::Licensing::formatNumber(3) + "]>", "a size with an optional unit (K, k, M, m, ...)" },
			{ "level=<[" + orvane::Licensing::formatNumber(-1) + "]>", "a signed number" },
			{ "name=<[x]>", "a word" },
			{ "tmpfile=<filename>", "prefix for temporary files" },
			{ "tmpcount=<[0]>", "number of temporary files to create" },
			{ "wait=<[0]>", "wait for a signal after creating the temporary files" },
			{ "fail=<[0]>", "fail after creating the temporary files" },
		};
	}
}

int main(int argc, char * argv[])
{
	return orvane::KeyValueProgram::run(argc, argv, entries, kvdemo);
}
