/*
 * Forwards the sorts' file operations to the aio and util classes, which keeps the stream and
 * removal headers out of SortIo.hpp.
 */
#include <tarvic/sorting/SortIo.hpp>

#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

namespace tarvic
{
	namespace sorting
	{
		// Reached before x is narrowed to 32 bits; without it 2^32 + 5 would be coded as 5.
		void SortIo::throwUTF8Range(uint64_t const x)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "Value " << x << " passed to encodeUTF8 is out of range for code.";
			se.finish();
			throw se;
		}

		std::unique_ptr<std::ostream> SortIo::openOutput(std::string const & name)
		{
			return std::unique_ptr<std::ostream>(new tarvic::aio::OutputStreamInstance(name));
		}

		std::unique_ptr<std::istream> SortIo::openInput(std::string const & name)
		{
			return std::unique_ptr<std::istream>(new tarvic::aio::InputStreamInstance(name));
		}

		// Registering first means a signal just after creation still finds the name.
		void SortIo::registerTempFile(std::string const & name)
		{
			tarvic::util::TempFileRemovalContainer::addTempFile(name);
		}

		// Cleanup paths also pass names never created, such as "_merge" when no merge ran.
		void SortIo::removeFile(std::string const & name)
		{
			tarvic::aio::FileRemoval::removeFile(name);
		}

		void SortIo::renameFile(std::string const & from, std::string const & to)
		{
			tarvic::aio::OutputStreamFactoryContainer::rename(from, to);
		}
	}
}
