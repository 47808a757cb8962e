/*
 * Splits the command line into key=value pairs and plain words, and keeps the pairs in two maps
 * that must agree on which keys exist. insertKey() and removeKey() change both maps together, and
 * replaceKey() is built from the two. commandLine is fixed in the constructor, so later key
 * changes do not show in it.
 */
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <cctype>
#include <ctime>
#include <sstream>
#include <unistd.h>

tarvic::util::ArgInfo::ArgInfo(int argc, char const * const * argv)
{
	if (argc > 0 && argv[0])
		programName = argv[0];

	std::ostringstream cl;
	for (int i = 0; i < argc; ++i)
	{
		if (!argv[i])
			continue;
		if (i)
			cl << ' ';
		cl << argv[i];
	}
	commandLine = cl.str();

	for (int i = 1; i < argc; ++i)
	{
		if (!argv[i])
			continue;
		std::string const word = argv[i];

		if (word == "-v" || word == "--version" || word == "-h" || word == "--help")
		{
			plainWords.push_back(word);
			continue;
		}

		// Only the first '=' splits: "a=b=c" gives key "a" with value "b=c", "k=" gives an empty
		// value, and "=x" (eq is 0) stays a plain word.
		std::string::size_type const eq = word.find('=');
		if (eq != std::string::npos && eq > 0)
			insertKey(word.substr(0, eq), word.substr(eq + 1));
		else
			plainWords.push_back(word);
	}
}

std::vector<std::string> tarvic::util::ArgInfo::getPairValues(std::string const & key) const
{
	std::vector<std::string> V;
	auto const range = pairMap.equal_range(key);
	for (auto it = range.first; it != range.second; ++it)
		V.push_back(it->second);
	return V;
}

void tarvic::util::ArgInfo::insertKey(std::string const & key, std::string const & value)
{
	valueMap[key] = value;
	pairMap.insert(std::make_pair(key, value));
}

void tarvic::util::ArgInfo::removeKey(std::string const & key)
{
	valueMap.erase(key);
	pairMap.erase(key);
}

void tarvic::util::ArgInfo::replaceKey(std::string const & key, std::string const & value)
{
	// Removing first drops the older pairs; insertKey() alone would leave them in pairMap.
	removeKey(key);
	insertKey(key, value);
}

std::string const & tarvic::util::ArgInfo::getUnparsedRestArg(uint64_t const i) const
{
	if (i >= plainWords.size())
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "Argument index out of range in getUnparsedRestArg()";
		se.finish();
		throw se;
	}
	return plainWords[i];
}

std::string tarvic::util::ArgInfo::getDefaultTmpFileName(std::string const & progname)
{
	std::string base = progname;
	std::string::size_type const slash = base.find_last_of('/');
	if (slash != std::string::npos)
		base = base.substr(slash + 1);
	if (base.empty())
		base = "tmp";

	char hostbuf[256];
	std::string host = "localhost";
	if (gethostname(hostbuf, sizeof(hostbuf)) == 0)
	{
		// POSIX does not promise a terminator when the host name is truncated, so the last byte is
		// forced to 0.
		hostbuf[sizeof(hostbuf) - 1] = 0;
		if (hostbuf[0])
			host = hostbuf;
	}

	// keep the prefix a plain name in the current directory
	auto const clean = [](std::string s)
	{
		for (auto & c : s)
			if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') || c == '/')
				c = '_';
		// A part made only of dots becomes underscores of the same length, so ".." turns into
		// "__".
		if (s.find_first_not_of('.') == std::string::npos)
			s = std::string(s.size(), '_');
		return s;
	};

	std::ostringstream ostr;
	ostr << clean(base) << "_" << clean(host) << "_" << getpid() << "_" << static_cast<long long>(time(nullptr));
	return ostr.str();
}
