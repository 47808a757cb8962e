#include <tarvic/aio/URLObject.hpp>

// The name is matched by hand against ^([a-z]+)(\[[^\]]*\])?:(.*)$ (ECMAScript: '.' matches no
// line terminator), so that no regular-expression object with static lifetime is needed; names
// are parsed at exit too, after such objects may be gone.
tarvic::aio::URLObject::URLObject(std::string const & name)
{
	std::string::size_type i = 0;
	while (i < name.size() && name[i] >= 'a' && name[i] <= 'z')
		++i;
	std::string::size_type const protoend = i;

	bool match = protoend > 0;
	std::string::size_type parbegin = 0, parend = 0;

	if (match && i < name.size() && name[i] == '[')
	{
		std::string::size_type const close = name.find(']', i + 1);
		if (close == std::string::npos)
			match = false;
		else
		{
			parbegin = i + 1;
			parend = close;
			i = close + 1;
		}
	}

	if (match && !(i < name.size() && name[i] == ':'))
		match = false;

	if (match && name.find_first_of("\r\n", i + 1) != std::string::npos)
		match = false;

	if (match)
	{
		protocol = name.substr(0, protoend);
		parameters = name.substr(parbegin, parend - parbegin);
		rest = name.substr(i + 1);
	}
	else
	{
		rest = name;
	}
}
