/*
 * OutputFileNameTools: file-name endings.
 *
 * clipOff(name, ending): the name without the ending when it ends with it, else the name.
 * endClip(name, endings): the name without the first listed ending it ends with.
 */
#ifndef TARVIC_UTIL_OUTPUTFILENAMETOOLS_HPP
#define TARVIC_UTIL_OUTPUTFILENAMETOOLS_HPP

#include <string>
#include <vector>

namespace tarvic
{
	namespace util
	{
		struct OutputFileNameTools
		{
			static bool endsOn(std::string const & name, std::string const & ending)
			{
				return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
			}

			static std::string clipOff(std::string const & name, std::string const & ending)
			{
				if (endsOn(name, ending))
					return name.substr(0, name.size() - ending.size());
				return name;
			}

			static std::string endClip(std::string const & name, std::vector<std::string> const & endings)
			{
				for (auto const & e : endings)
					if (endsOn(name, e))
						return clipOff(name, e);
				return name;
			}
		};
	}
}
#endif
