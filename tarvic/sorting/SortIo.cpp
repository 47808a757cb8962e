#include <tarvic/sorting/SortIo.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace tarvic
{
	namespace sorting
	{
		void SortIo::throwUTF8Range(uint64_t const x)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "Value " << x << " passed to encodeUTF8 is out of range for code.";
			se.finish();
			throw se;
		}

		std::unique_ptr<std::ostream> SortIo::openOutput(std::string const & name)
		{
			std::unique_ptr<std::ofstream> out(new std::ofstream(name, std::ios::binary | std::ios::trunc | std::ios::out));
			if (!out->is_open())
			{
				int const error = errno;
				tarvic::exception::TarvicException se;
				se.getStream() << "Failed to open file " << name << " for writing: " << std::strerror(error) << std::endl;
				se.finish();
				throw se;
			}
			return std::unique_ptr<std::ostream>(out.release());
		}

		std::unique_ptr<std::istream> SortIo::openInput(std::string const & name)
		{
			std::unique_ptr<std::ifstream> in(new std::ifstream(name, std::ios::binary | std::ios::in));
			if (!in->is_open())
			{
				int const error = errno;
				tarvic::exception::TarvicException se;
				se.getStream() << "Failed to open file " << name << " for reading: " << std::strerror(error) << std::endl;
				se.finish();
				throw se;
			}
			return std::unique_ptr<std::istream>(in.release());
		}

		void SortIo::registerTempFile(std::string const &)
		{
		}

		void SortIo::removeFile(std::string const & name)
		{
			::unlink(name.c_str());
		}

		void SortIo::renameFile(std::string const & from, std::string const & to)
		{
			if (std::rename(from.c_str(), to.c_str()) != 0)
			{
				int const error = errno;
				tarvic::exception::TarvicException se;
				se.getStream() << "Failed to rename " << from << " to " << to << ": " << std::strerror(error) << std::endl;
				se.finish();
				throw se;
			}
		}
	}
}
