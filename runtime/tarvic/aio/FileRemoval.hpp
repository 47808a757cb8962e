/*
 * FileRemoval: removal of files by name.
 *
 * removeFile(name) removes the file (a temporary file a consumer no longer needs).
 * removeFileNoUnregister(name) removes it on behalf of the temporary-file register. The register
 * only grows, so neither call changes it. Both return true when the name is gone afterwards (a
 * name that did not exist counts as removed) and never throw.
 */
#ifndef TARVIC_AIO_FILEREMOVAL_HPP
#define TARVIC_AIO_FILEREMOVAL_HPP

#include <string>

namespace tarvic
{
	namespace aio
	{
		struct FileRemoval
		{
			static bool removeFile(std::string const & name);
			static bool removeFileNoUnregister(std::string const & name);
		};
	}
}
#endif
