/*
 * ArgParser: dash-style command-line options (-x, -xvalue, -x value, --name, --namevalue,
 * --name value) parsed against a list of declared options, with typed access to the values.
 *
 * Construction with definitions parses at once and throws a TarvicException (message ending in
 * a line end) on an unknown option, a value given to an option that takes none, an option that
 * needs a value at the end of the words, or a key declared twice. Values are stored under the
 * option's long key when it has one, else under its short key; an option without value stores
 * the empty text. Words that are not options (a lone "-", words not starting with '-', every
 * word after "--") are positional.
 *
 * A long option key is the character after "--" followed by the letters after it; the rest of
 * the word is an attached value (--minlen50 gives minlen the value 50, --minlen=50 the value
 * =50). When that rule yields a key that is not declared, the longest declared long key that
 * begins the text after "--" is taken instead, with the rest of the word as attached value:
 * this finds keys holding a digit (--md5, --md5filename, --md5filenameout.md5) and values glued
 * to a key that ends in letters (--inputformatbam gives inputformat the value bam). A word whose
 * rule key is declared is never re-read this way.
 *
 * The constructor without definitions accepts every option word (initFromArgs): one-dash words
 * give the key of their second character and the value of the rest, two-dash words split by the
 * letter rule.
 */
#ifndef TARVIC_UTIL_ARGPARSER_HPP
#define TARVIC_UTIL_ARGPARSER_HPP

#include <tarvic/demangle/Demangle.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cctype>
#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace tarvic
{
	namespace util
	{
		struct ArgParser
		{
			struct ArgumentDefinition
			{
				std::string shortKey;
				std::string longKey;
				bool takesValue;

				ArgumentDefinition() : shortKey(), longKey(), takesValue(false) {}
				ArgumentDefinition(std::string const & rshortKey, std::string const & rlongKey, bool const rtakesValue)
				: shortKey(rshortKey), longKey(rlongKey), takesValue(rtakesValue) {}

				bool operator<(ArgumentDefinition const & o) const
				{
					return std::tie(shortKey, longKey, takesValue) < std::tie(o.shortKey, o.longKey, o.takesValue);
				}
				bool operator==(ArgumentDefinition const & o) const
				{
					return shortKey == o.shortKey && longKey == o.longKey && takesValue == o.takesValue;
				}
				bool operator!=(ArgumentDefinition const & o) const { return !(*this == o); }
			};

			std::string programname;
			std::string cmdline;
			std::string cmdlinecoded;
			std::vector<std::string> args;
			std::multimap<std::string, std::string> kvargs;
			std::vector<std::string> positionalargs;

			ArgParser() {}
			// Keeps all argc words and parses them against the definitions; throws on the errors above.
			ArgParser(int argc, char const * const * argv, std::vector<ArgumentDefinition> const & definitions);
			ArgParser(int argc, char * const * argv, std::vector<ArgumentDefinition> const & definitions);
			// Keeps all argc words and parses them without definitions (initFromArgs).
			ArgParser(int argc, char const * const * argv);
			ArgParser(int argc, char * const * argv);
			ArgParser(ArgParser const &) = default;
			ArgParser & operator=(ArgParser const &) = default;

			void initFromArgsWithFormat(std::vector<ArgumentDefinition> const & definitions);
			void initFromArgs();

			// Definitions of A followed by those of B, sorted, identical ones kept once.
			static std::vector<ArgumentDefinition> mergeFormat(
				std::vector<ArgumentDefinition> const & A, std::vector<ArgumentDefinition> const & B);

			// Words joined by single blanks.
			static std::string reconstructCommandLine(std::vector<std::string> const & words);
			// The same with every byte other than an ASCII letter, digit, '/', '-', '.', '_'
			// written as a backslash and three octal digits.
			static std::string reconstructCommandLineCoded(std::vector<std::string> const & words);
			static std::string charToOct(unsigned char c);
			static std::string codeWord(std::string const & word);

			// Value of a key given exactly once; throws when absent or given more than once.
			std::string const & operator[](std::string const & key) const;
			// All values of a key in the order given.
			std::vector<std::string> operator()(std::string const & key) const;
			// Value when given exactly once, else the default.
			std::string operator()(std::string const & key, std::string const & def) const;
			std::string getStringArgOrDefault(std::string const & key, std::string const & def) const { return (*this)(key, def); }

			bool uniqueArgPresent(std::string const & key) const { return kvargs.count(key) == 1; }
			bool argPresent(std::string const & key) const { return kvargs.count(key) != 0; }

			// Number of positional words; positional word i (throws when out of range).
			uint64_t size() const { return positionalargs.size(); }
			std::string const & operator[](uint64_t const i) const;

			// Removes every value of key; replaceArg leaves exactly the one value given.
			void eraseArg(std::string const & key) { kvargs.erase(key); }
			void replaceArg(std::string const & key, std::string const & value)
			{
				eraseArg(key);
				kvargs.insert(std::make_pair(key, value));
			}

			// One line per word: prefix, "args[", index, "]=", the coded word, "\n".
			void printArgs(std::ostream & out, std::string const & prefix) const;

			// The value of a key given exactly once, read as an unsigned number with an optional
			// unit suffix (K, M, G, ... powers of 1000; k, m, g, ... powers of 1024). Every failure,
			// the look-up included, throws "ArgParser::getUnsignedNumericRestArg: cannot parse
			// <value> as unsigned numeric".
			uint64_t getUnsignedNumericArg(std::string const & key) const;

			// Reads text as one T by formatted stream input; the whole text must be consumed. A
			// negative value for an unsigned T is refused rather than wrapped.
			template<typename T>
			static bool parseValue(std::string const & text, T & v)
			{
				std::istringstream istr(text);
				if constexpr (std::is_unsigned_v<T>)
				{
					istr >> std::ws;
					if (istr.peek() == '-')
						return false;
				}
				T value;
				istr >> value;
				if (!istr || istr.peek() != std::istream::traits_type::eof())
					return false;
				v = value;
				return true;
			}

			// The value converted to T when the key was given exactly once, else the default.
			template<typename T>
			T getParsedArgOrDefault(std::string const & key, T const & def) const
			{
				if (!uniqueArgPresent(key))
					return def;
				std::string const & value = kvargs.find(key)->second;
				T v;
				if (!parseValue<T>(value, v))
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "ArgParser::getParsedRestArg: cannot parse " << value << " as type "
						<< tarvic::demangle::Demangle::demangle<T>() << std::endl;
					lme.finish();
					throw lme;
				}
				return v;
			}

			private:
			void setArgs(int argc, char const * const * argv);
			void setCommandLines();
		};
	}
}
#endif
