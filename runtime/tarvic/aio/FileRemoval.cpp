/*
 * Both calls end in one unlink; ENOENT counts as success, so a repeated removal returns true.
 */
#include <tarvic/aio/FileRemoval.hpp>
#include <cerrno>
#include <unistd.h>

bool tarvic::aio::FileRemoval::removeFile(std::string const & name)
{
	return removeFileNoUnregister(name);
}

bool tarvic::aio::FileRemoval::removeFileNoUnregister(std::string const & name)
{
	return ::unlink(name.c_str()) == 0 || errno == ENOENT;
}
