/*
 * Turns command-line words into a program name, a multimap of option values and a list of
 * positional words. The constructors taking argv copy it into args and then run one of two
 * scanners: the one with definitions rejects undeclared keys and can take a value from the
 * following word, while the other accepts any key and takes values from the same word only. Both
 * scanners end by building the two command line texts from args. The look-up operators then read
 * kvargs and positionalargs.
 */
#include <tarvic/util/ArgParser.hpp>
#include <tarvic/util/ArgInfoParseBase.hpp>

#include <algorithm>

namespace
{
	// The noreturn mark lets getUnsignedNumericArg end in a catch block without a return value.
	[[noreturn]] void throwMessage(std::string const & text)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << text << std::endl;
		lme.finish();
		throw lme;
	}

	bool isAsciiAlpha(char const c)
	{
		// The cast keeps bytes above 127 from reaching isalpha as negative values, for which its
		// behaviour is undefined.
		return std::isalpha(static_cast<unsigned char>(c)) != 0;
	}

	// Splits the text after "--" into (key, attached value) by the letter rule: the first
	// character and every letter after it.
	std::pair<std::string, std::string> splitLong(std::string const & rest)
	{
		// Starting at 1 puts the first character into the key whatever it is: "9a=1" splits into
		// "9a" and "=1".
		uint64_t i = 1;
		while (i < rest.size() && isAsciiAlpha(rest[i]))
			++i;
		// For an empty rest i would be 1, past the end, and substr(1) would throw
		// std::out_of_range.
		i = std::min<uint64_t>(i, rest.size());
		return std::make_pair(rest.substr(0, i), rest.substr(i));
	}
}

tarvic::util::ArgParser::ArgParser(int argc, char const * const * argv, std::vector<ArgumentDefinition> const & definitions)
{
	setArgs(argc, argv);
	initFromArgsWithFormat(definitions);
}

tarvic::util::ArgParser::ArgParser(int argc, char * const * argv, std::vector<ArgumentDefinition> const & definitions)
{
	setArgs(argc, const_cast<char const * const *>(argv));
	initFromArgsWithFormat(definitions);
}

tarvic::util::ArgParser::ArgParser(int argc, char const * const * argv)
{
	setArgs(argc, argv);
	initFromArgs();
}

tarvic::util::ArgParser::ArgParser(int argc, char * const * argv)
{
	setArgs(argc, const_cast<char const * const *>(argv));
	initFromArgs();
}

void tarvic::util::ArgParser::setArgs(int argc, char const * const * argv)
{
	args.clear();
	// A null entry becomes an empty word, so indexes in args still match those in argv.
	for (int i = 0; i < argc; ++i)
		args.push_back(argv[i] ? std::string(argv[i]) : std::string());
}

void tarvic::util::ArgParser::setCommandLines()
{
	cmdline = reconstructCommandLine(args);
	cmdlinecoded = reconstructCommandLineCoded(args);
}

void tarvic::util::ArgParser::initFromArgsWithFormat(std::vector<ArgumentDefinition> const & definitions)
{
	std::map<std::string, ArgumentDefinition> shortmap;
	std::map<std::string, ArgumentDefinition> longmap;
	// All declared long keys, longest first, for words the letter rule does not resolve.
	std::vector<std::string> longByLength;

	for (auto const & D : definitions)
	{
		if (D.shortKey.size())
		{
			if (shortmap.find(D.shortKey) != shortmap.end())
				throwMessage("[E] ArgParser::initFromArgsWithFormat: short key " + D.shortKey + " is used by multiple arguments");
			shortmap[D.shortKey] = D;
		}
		if (D.longKey.size())
		{
			if (longmap.find(D.longKey) != longmap.end())
				throwMessage("[E] ArgParser::initFromArgsWithFormat: long key " + D.longKey + " is used by multiple arguments");
			longmap[D.longKey] = D;
			longByLength.push_back(D.longKey);
		}
	}
	// Longest first makes the first prefix match below the longest one. With md5 and md5filename
	// both declared, "md5filenameout.md5" has to match md5filename and leave "out.md5" as its
	// value.
	std::sort(longByLength.begin(), longByLength.end(),
		[](std::string const & a, std::string const & b) { return a.size() > b.size() || (a.size() == b.size() && a < b); });

	// Results are gathered in locals and assigned to the members after the last check, so a parse
	// error leaves an already filled object's earlier results in place.
	std::string nprogramname;
	std::multimap<std::string, std::string> nkvargs;
	std::vector<std::string> npositional;

	if (args.size())
		nprogramname = args[0];

	bool optionsOpen = true;
	bool pending = false;
	ArgumentDefinition pendingDef;

	// Both spellings of an option share one key: -m 5 and --minlen 5 are both stored under minlen,
	// and a look-up by m finds nothing.
	auto storageKey = [](ArgumentDefinition const & D) { return D.longKey.size() ? D.longKey : D.shortKey; };

	for (uint64_t i = 1; i < args.size(); ++i)
	{
		std::string const & word = args[i];

		// Tested before anything else, so an awaited value is taken whatever it looks like: after
		// an option that needs a value, even "--" or "-v" is stored as that value.
		if (pending)
		{
			nkvargs.insert(std::make_pair(storageKey(pendingDef), word));
			pending = false;
		}
		else if (optionsOpen && word.size() >= 2 && word[0] == '-')
		{
			if (word == "--")
			{
				// The first "--" is itself stored nowhere; a later one is positional.
				optionsOpen = false;
			}
			else if (word[1] == '-')
			{
				std::string const rest = word.substr(2);
				std::pair<std::string, std::string> KV = splitLong(rest);
				auto it = longmap.find(KV.first);

				if (it == longmap.end())
				{
					for (auto const & S : longByLength)
						if (rest.compare(0, S.size(), S) == 0)
						{
							// KV is rewritten along with the iterator because the code below
							// stores and reports under KV.first.
							KV = std::make_pair(S, rest.substr(S.size()));
							it = longmap.find(S);
							break;
						}
				}

				if (it == longmap.end())
					throwMessage("[E] ArgParser::initFromArgsWithFormat: long key " + KV.first + " is unknown/invalid");

				ArgumentDefinition const & D = it->second;
				// An empty attached value counts as none, so the option waits for the next word.
				if (KV.second.size())
				{
					if (D.takesValue)
						nkvargs.insert(std::make_pair(KV.first, KV.second));
					else
						throwMessage("[E] ArgParser::initFromArgsWithFormat: long key " + KV.first + " is given with value " + KV.second + " but none is expected");
				}
				else if (D.takesValue)
				{
					pending = true;
					pendingDef = D;
				}
				else
				{
					nkvargs.insert(std::make_pair(KV.first, std::string()));
				}
			}
			else
			{
				// The key is one character and the rest is its value, so flags cannot be bundled:
				// -vx means v with value x, an error if v takes no value.
				std::string const key = word.substr(1, 1);
				auto const it = shortmap.find(key);
				if (it == shortmap.end())
					throwMessage("[E] ArgParser::initFromArgsWithFormat: short key " + key + " is unknown/invalid");
				ArgumentDefinition const & D = it->second;

				if (word.size() == 2)
				{
					if (D.takesValue)
					{
						pending = true;
						pendingDef = D;
					}
					else
					{
						nkvargs.insert(std::make_pair(storageKey(D), std::string()));
					}
				}
				else
				{
					std::string const value = word.substr(2);
					if (D.takesValue)
						nkvargs.insert(std::make_pair(storageKey(D), value));
					else
						throwMessage("[E] ArgParser::initFromArgsWithFormat: short key " + key + " is given with value " + value + " but none is expected");
				}
			}
		}
		else
		{
			npositional.push_back(word);
		}
	}

	// The words ran out while an option was still waiting for its value.
	if (pending)
		throwMessage("[E] ArgParser::initFromArgsWithFormat: key -" + pendingDef.shortKey + "/--" + pendingDef.longKey + " requires a value but none was given");

	programname = nprogramname;
	kvargs = nkvargs;
	positionalargs = npositional;
	setCommandLines();
}

void tarvic::util::ArgParser::initFromArgs()
{
	programname.clear();
	kvargs.clear();
	positionalargs.clear();

	if (args.size())
		programname = args[0];

	bool optionsOpen = true;
	for (uint64_t i = 1; i < args.size(); ++i)
	{
		std::string const & word = args[i];
		if (optionsOpen && word.size() >= 2 && word[0] == '-')
		{
			if (word == "--")
				optionsOpen = false;
			else if (word[1] == '-')
			{
				std::pair<std::string, std::string> const KV = splitLong(word.substr(2));
				// Without definitions nothing tells whether a value should follow, so "--minlen
				// 50" stores an empty minlen and makes 50 positional.
				kvargs.insert(KV);
			}
			else
				kvargs.insert(std::make_pair(word.substr(1, 1), word.substr(2)));
		}
		else
		{
			positionalargs.push_back(word);
		}
	}

	setCommandLines();
}

std::vector<tarvic::util::ArgParser::ArgumentDefinition> tarvic::util::ArgParser::mergeFormat(
	std::vector<ArgumentDefinition> const & A, std::vector<ArgumentDefinition> const & B)
{
	std::vector<ArgumentDefinition> V(A);
	V.insert(V.end(), B.begin(), B.end());
	// Sorting is required because std::unique drops only adjacent equals. Definitions that share a
	// key but differ elsewhere both survive, and initFromArgsWithFormat then throws on the
	// repeated key.
	std::sort(V.begin(), V.end());
	V.erase(std::unique(V.begin(), V.end()), V.end());
	return V;
}

std::string tarvic::util::ArgParser::reconstructCommandLine(std::vector<std::string> const & words)
{
	std::string s;
	for (uint64_t i = 0; i < words.size(); ++i)
	{
		if (i)
			s += ' ';
		s += words[i];
	}
	return s;
}

std::string tarvic::util::ArgParser::charToOct(unsigned char const c)
{
	std::string s(3, '0');
	// The byte is cut into groups of 2, 3 and 3 bits, highest first: a blank, 32, gives "040".
	s[0] = static_cast<char>('0' + ((c >> 6) & 7));
	s[1] = static_cast<char>('0' + ((c >> 3) & 7));
	s[2] = static_cast<char>('0' + (c & 7));
	return s;
}

std::string tarvic::util::ArgParser::codeWord(std::string const & word)
{
	std::string s;
	for (char const c : word)
	{
		unsigned char const u = static_cast<unsigned char>(c);
		// Backslash is not in the plain set and becomes \134, so a backslash in the coded text
		// starts an escape. Blanks are coded too, which leaves literal blanks as word separators
		// only.
		bool const plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
			|| u == '/' || u == '-' || u == '.' || u == '_';
		if (plain)
			s += c;
		else
		{
			s += '\\';
			s += charToOct(u);
		}
	}
	return s;
}

std::string tarvic::util::ArgParser::reconstructCommandLineCoded(std::vector<std::string> const & words)
{
	std::string s;
	for (uint64_t i = 0; i < words.size(); ++i)
	{
		if (i)
			s += ' ';
		s += codeWord(words[i]);
	}
	return s;
}

std::string const & tarvic::util::ArgParser::operator[](std::string const & key) const
{
	uint64_t const c = kvargs.count(key);
	if (c == 0)
		throwMessage("ArgParser::operator[]: no argument for key " + key);
	if (c > 1)
		throwMessage("ArgParser::operator[]: argument for " + key + " is not unique");
	// The reference points into kvargs and dies when the entry is removed, for example by eraseArg
	// or replaceArg.
	return kvargs.find(key)->second;
}

std::vector<std::string> tarvic::util::ArgParser::operator()(std::string const & key) const
{
	std::vector<std::string> V;
	// A multimap keeps equal keys in insertion order, which here is command line order.
	auto const R = kvargs.equal_range(key);
	for (auto it = R.first; it != R.second; ++it)
		V.push_back(it->second);
	return V;
}

std::string tarvic::util::ArgParser::operator()(std::string const & key, std::string const & def) const
{
	// A repeated key yields def as well, where operator[] would throw.
	if (uniqueArgPresent(key))
		return kvargs.find(key)->second;
	return def;
}

std::string const & tarvic::util::ArgParser::operator[](uint64_t const i) const
{
	// Index 0 is the first positional word, not the program name.
	if (i >= positionalargs.size())
		throwMessage("ArgParser::operator[]: argument index " + std::to_string(i) + " is out of range");
	return positionalargs[i];
}

void tarvic::util::ArgParser::printArgs(std::ostream & out, std::string const & prefix) const
{
	// Coding the words turns line ends inside them into \012, which keeps one output line per
	// word.
	for (uint64_t i = 0; i < args.size(); ++i)
		out << prefix << "args[" << i << "]=" << codeWord(args[i]) << "\n";
}

uint64_t tarvic::util::ArgParser::getUnsignedNumericArg(std::string const & key) const
{
	// Fetched without throwing so that the message below can quote it; it is empty when the key is
	// absent or repeated.
	std::string const value = uniqueArgPresent(key) ? kvargs.find(key)->second : std::string();
	try
	{
		// The look-up sits inside the try so that its failure is reported like a parse failure.
		return tarvic::util::ArgInfoParseBase::parseValueUnsignedNumeric<uint64_t>("argument " + key, (*this)[key]);
	}
	catch (std::exception const &)
	{
		throwMessage("ArgParser::getUnsignedNumericRestArg: cannot parse " + value + " as unsigned numeric");
	}
}
