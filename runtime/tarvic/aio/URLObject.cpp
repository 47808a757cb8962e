#include <tarvic/aio/URLObject.hpp>
#include <regex>

tarvic::aio::URLObject::URLObject(std::string const & name)
{
	static std::regex const re("^([a-z]+)(\\[[^\\]]*\\])?:(.*)$", std::regex::ECMAScript);
	std::smatch m;

	if (std::regex_match(name, m, re))
	{
		protocol = m[1].str();
		std::string const par = m[2].str();
		if (par.size() >= 2)
			parameters = par.substr(1, par.size() - 2);
		rest = m[3].str();
	}
	else
	{
		rest = name;
	}
}
