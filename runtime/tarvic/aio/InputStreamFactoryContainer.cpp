/*
 * Routes a stream name to the factory that opens it. The protocol is looked up in a table built on
 * first use; a hit hands the factory the name without its prefix, while a miss falls back to the
 * "file" factory with the name whole.
 */
#include <tarvic/aio/InputStreamFactoryContainer.hpp>
#include <tarvic/aio/PosixFileInputStreamFactory.hpp>
#include <tarvic/aio/URLObject.hpp>

std::map<std::string, tarvic::aio::InputStreamFactory::shared_ptr_type> const & tarvic::aio::InputStreamFactoryContainer::getFactories()
{
	// never destroyed: the temporary-file register removes directories from an exit hook,
	// which may run after static objects are gone
	static std::map<std::string, InputStreamFactory::shared_ptr_type> const * const factories =
		new std::map<std::string, InputStreamFactory::shared_ptr_type>{ { "file", std::make_shared<PosixFileInputStreamFactory>() } };
	return *factories;
}

// The empty pointer means "no registered protocol", and callers rely on it to decide whether a
// prefix may be cut off.
tarvic::aio::InputStreamFactory::shared_ptr_type tarvic::aio::InputStreamFactoryContainer::haveFactoryForProtocol(std::string const & name)
{
	URLObject const url(name);
	if (url.protocol.empty())
		return InputStreamFactory::shared_ptr_type();
	auto const & F = getFactories();
	auto const it = F.find(url.protocol);
	if (it == F.end())
		return InputStreamFactory::shared_ptr_type();
	return it->second;
}

tarvic::aio::InputStreamFactory::shared_ptr_type tarvic::aio::InputStreamFactoryContainer::getFactory(std::string const & name)
{
	InputStreamFactory::shared_ptr_type const f = haveFactoryForProtocol(name);
	if (f)
		return f;
	return getFactories().find("file")->second;
}

std::shared_ptr<std::istream> tarvic::aio::InputStreamFactoryContainer::constructStream(std::string const & name)
{
	InputStreamFactory::shared_ptr_type const f = haveFactoryForProtocol(name);
	// A word before a colon that is not registered stays part of the path, so such file names
	// still open.
	if (f)
		return f->constructStream(URLObject(name).rest);
	return getFactory(name)->constructStream(name);
}

bool tarvic::aio::InputStreamFactoryContainer::tryOpen(std::string const & name)
{
	InputStreamFactory::shared_ptr_type const f = haveFactoryForProtocol(name);
	if (f)
	{
		URLObject const url(name);
		if (url.protocol == "ftp" || url.protocol == "http" || url.protocol == "https")
			return f->tryOpen(name);
		// Bracketed parameters are handed on here, unlike in constructStream; a factory that does
		// not override the two-argument form ignores them.
		return f->tryOpen(url.rest, url.parameters);
	}
	return getFactory(name)->tryOpen(name);
}
