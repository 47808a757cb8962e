/*
 * ArgInfo: the command-line record of the key=value programs.
 *
 * The constructor splits argv: a word with a '=' after at least one character is a key=value
 * pair (split at the first '='); every other word, and always "-v", "--version", "-h" and
 * "--help", is a plain word. A repeated key keeps its last value in valueMap and every pair in
 * pairMap. commandLine is argv joined by single blanks; programName is argv[0].
 *
 * Getters never change the record; parse failures throw TarvicException (see ArgInfoParseBase).
 * getDefaultTmpFileName gives a prefix for temporary files in the current directory that is
 * unique per process: the program's base name, host name, process id and start time.
 */
#ifndef TARVIC_UTIL_ARGINFO_HPP
#define TARVIC_UTIL_ARGINFO_HPP

#include <tarvic/util/ArgInfoParseBase.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvic
{
	namespace util
	{
		struct ArgInfo
		{
			std::string commandLine;
			std::string programName;
			std::map<std::string, std::string> valueMap;
			std::multimap<std::string, std::string> pairMap;
			std::vector<std::string> plainWords;

			ArgInfo() {}
			ArgInfo(int argc, char const * const * argv);
			ArgInfo(int argc, char * argv[]) : ArgInfo(argc, const_cast<char const * const *>(argv)) {}

			// true when the key was given
			bool hasArg(std::string const & key) const { return valueMap.find(key) != valueMap.end(); }

			// the default value when the key is absent, else the value parsed as T
			template<typename type>
			type getValue(std::string const & key, type const & defaultVal) const
			{
				auto const it = valueMap.find(key);
				if (it == valueMap.end())
					return defaultVal;
				return ArgInfoParseBase::parseArg<type>(it->second);
			}

			std::string getUnparsedValue(std::string const & key, std::string const & defaultVal) const
			{
				auto const it = valueMap.find(key);
				if (it == valueMap.end())
					return defaultVal;
				return it->second;
			}

			// the default when absent, else a number with an optional unit suffix (K, k, M, m, ...)
			template<typename type>
			type getValueUnsignedNumeric(std::string const & key, type const & defaultVal) const
			{
				auto const it = valueMap.find(key);
				if (it == valueMap.end())
					return defaultVal;
				return ArgInfoParseBase::parseValueUnsignedNumeric<type>(key, it->second);
			}

			uint64_t getPairCount(std::string const & key) const { return pairMap.count(key); }

			// values of all pairs with this key, in the order given
			std::vector<std::string> getPairValues(std::string const & key) const;

			// sets the key's value (replacing an older one) and adds the pair
			void insertKey(std::string const & key, std::string const & value);
			// erases the key's value and all its pairs
			void removeKey(std::string const & key);
			// afterwards the key has exactly this one value and pair
			void replaceKey(std::string const & key, std::string const & value);

			// number of plain words
			uint64_t getNumRestArgs() const { return plainWords.size(); }
			// plain word i; throws for i not below getNumRestArgs()
			std::string const & getUnparsedRestArg(uint64_t const i) const;

			std::string getDefaultTmpFileName() const { return getDefaultTmpFileName(programName); }
			// base name of the given program name, host, process id and time, in the current directory
			static std::string getDefaultTmpFileName(std::string const & progname);
		};
	}
}
#endif
