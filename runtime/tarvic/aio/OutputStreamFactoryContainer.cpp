/*
 * Sends output, rename and directory calls to the factory chosen by the name's protocol, and
 * builds directory trees on top of that. Each forwarded call pairs getFactory with
 * getInnerURLPart, so the factory and the text it receives follow from the same lookup. A rename
 * between different factories becomes a copy followed by a removal. The directory helpers split a
 * path into its ancestors and create the absent ones, parents first.
 */
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/PosixFileOutputStreamFactory.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/URLObject.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/Concat.hpp>
#include <tarvic/util/GetFileSize.hpp>

#include <algorithm>

std::map<std::string, tarvic::aio::OutputStreamFactory::shared_ptr_type> const & tarvic::aio::OutputStreamFactoryContainer::getFactories()
{
	// never destroyed: the temporary-file register removes directories from an exit hook,
	// which may run after static objects are gone
	static std::map<std::string, OutputStreamFactory::shared_ptr_type> const * const factories =
		new std::map<std::string, OutputStreamFactory::shared_ptr_type>{ { "file", std::make_shared<PosixFileOutputStreamFactory>() } };
	return *factories;
}

tarvic::aio::OutputStreamFactory::shared_ptr_type tarvic::aio::OutputStreamFactoryContainer::haveFactoryForProtocol(std::string const & name)
{
	URLObject const url(name);
	if (url.protocol.empty())
		return OutputStreamFactory::shared_ptr_type();
	auto const & F = getFactories();
	auto const it = F.find(url.protocol);
	if (it == F.end())
		return OutputStreamFactory::shared_ptr_type();
	return it->second;
}

tarvic::aio::OutputStreamFactory::shared_ptr_type tarvic::aio::OutputStreamFactoryContainer::getFactory(std::string const & name)
{
	OutputStreamFactory::shared_ptr_type const f = haveFactoryForProtocol(name);
	if (f)
		return f;
	return getFactories().find("file")->second;
}

// Cuts at the first colon only, so "file:a:b" gives "a:b"; without a registered protocol the colon
// belongs to the path and nothing is cut.
std::string tarvic::aio::OutputStreamFactoryContainer::getInnerURLPart(std::string const & name)
{
	if (haveFactoryForProtocol(name))
		return name.substr(name.find(':') + 1);
	return name;
}

std::shared_ptr<std::ostream> tarvic::aio::OutputStreamFactoryContainer::constructStream(std::string const & name)
{
	return getFactory(name)->constructStream(getInnerURLPart(name));
}

void tarvic::aio::OutputStreamFactoryContainer::rename(std::string const & from, std::string const & to)
{
	OutputStreamFactory::shared_ptr_type const ffrom = getFactory(from);
	OutputStreamFactory::shared_ptr_type const fto = getFactory(to);

	// The table holds one shared instance per protocol, so comparing pointers is enough. "file:a"
	// and plain "b" compare equal because the fallback is that same instance.
	if (ffrom == fto)
	{
		ffrom->rename(getInnerURLPart(from), getInnerURLPart(to));
	}
	else
	{
		// copy throws on failure, so the source is removed only once its data has been written
		// out.
		copy(from, to);
		FileRemoval::removeFile(from);
	}
}

void tarvic::aio::OutputStreamFactoryContainer::copy(std::string const & from, std::string const & to)
{
	// The source is opened first: if it is missing, the throw comes before the destination is
	// created or truncated.
	InputStreamInstance in(from);
	OutputStreamInstance out(to);
	tarvic::util::Concat::concat(in, out);
	// Write errors only set the stream state, and buffered bytes may not have been tried yet, so
	// the flush has to come before the test.
	out.flush();
	if (!out)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "Failed to copy " << from << " to " << to << std::endl;
		se.finish();
		throw se;
	}
}

void tarvic::aio::OutputStreamFactoryContainer::rmdir(std::string const & name)
{
	getFactory(name)->rmdir(getInnerURLPart(name));
}

// Cuts at the last separator again and again. For "/a/b" the separator at 2 gives "/a", then the
// one at 0 gives "/" and ends the loop.
std::vector<std::string> tarvic::aio::OutputStreamFactoryContainer::getDirectoryPath(std::string const & rpath, char const sep)
{
	std::string path = rpath;
	std::vector<std::string> V;
	bool const absolute = !path.empty() && path[0] == sep;
	while (!path.empty())
	{
		std::string::size_type const p = path.rfind(sep);
		if (p == std::string::npos)
		{
			// only relative paths get here: the first separator of an absolute one is at 0
			V.push_back(".");
			path.clear();
		}
		else if (p == 0 && absolute)
		{
			V.push_back(std::string(1, sep));
			path.clear();
		}
		else
		{
			path = path.substr(0, p);
			V.push_back(path);
		}
	}
	// The loop collects the deepest directory first; mkdirp needs parents before children.
	std::reverse(V.begin(), V.end());
	return V;
}

void tarvic::aio::OutputStreamFactoryContainer::mkdir(std::string const & name, unsigned int const mode)
{
	getFactory(name)->mkdir(getInnerURLPart(name), mode);
}

void tarvic::aio::OutputStreamFactoryContainer::mkdirp(std::string const & rname, unsigned int const mode, char const sep)
{
	std::string name = rname;
	// Trailing separators would otherwise yield extra ancestors. "a/b//" becomes "a/b" and then
	// "a/b/a", whose ancestors are ".", "a" and "a/b"; "/" becomes "/a", which leaves just "/".
	while (!name.empty() && name.back() == sep)
		name.pop_back();
	// the directory itself is the last ancestor of a name inside it
	name += sep;
	name += 'a';
	for (auto const & dir : getDirectoryPath(name, sep))
	{
		if (tarvic::util::GetFileSize::fileExists(dir))
			continue;
		try
		{
			mkdir(dir, mode);
		}
		catch (...)
		{
			// another process may have made it in the meantime
			if (!tarvic::util::GetFileSize::fileExists(dir))
				throw;
		}
	}
}

void tarvic::aio::OutputStreamFactoryContainer::makeDirectoryPath(std::string const & filename, unsigned int const mode, char const sep)
{
	std::vector<std::string> const V = getDirectoryPath(filename, sep);
	// The last entry is the directory holding the file; mkdirp works out the ones above it again.
	// An empty filename has no ancestors and creates nothing.
	if (!V.empty())
		mkdirp(V.back(), mode, sep);
}
