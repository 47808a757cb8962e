#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/PosixFileOutputStreamFactory.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/URLObject.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/Concat.hpp>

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

	if (ffrom == fto)
	{
		ffrom->rename(getInnerURLPart(from), getInnerURLPart(to));
	}
	else
	{
		copy(from, to);
		FileRemoval::removeFile(from);
	}
}

void tarvic::aio::OutputStreamFactoryContainer::copy(std::string const & from, std::string const & to)
{
	InputStreamInstance in(from);
	OutputStreamInstance out(to);
	tarvic::util::Concat::concat(in, out);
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
