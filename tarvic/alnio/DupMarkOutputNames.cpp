/*
 * Turns the argument record into the file names of both outputs and their side files, with an
 * empty string meaning that nothing is to be written under a name. The constructor settles the
 * output and duplicates names first, because the digest and index names fall back on them.
 */
#include <tarvic/alnio/DupMarkOutputNames.hpp>

namespace tarvic
{
	namespace alnio
	{
		std::string DupMarkOutputNames::nonEmptyValue(tarvic::util::ArgInfo const & arginfo, std::string const & key)
		{
			// A key given with an empty value and an absent key look the same to the callers,
			// which test only for an empty result.
			return arginfo.hasArg(key) ? arginfo.getUnparsedValue(key, std::string()) : std::string();
		}

		DupMarkOutputNames::DupMarkOutputNames(tarvic::util::ArgInfo const & arginfo, int const defaultRmDup, unsigned int const defaultMD5, unsigned int const defaultIndex)
		{
			int const rmdup = arginfo.getValue<int>("rmdup", defaultRmDup);
			output = nonEmptyValue(arginfo, "O");
			// Cleared before the defaults are built, so that standard output never yields a name
			// such as "-.md5".
			if (output == "-")
				output.clear();
			dups = rmdup ? nonEmptyValue(arginfo, "D") : std::string();
			unsigned int const md5on = arginfo.getValue<unsigned int>("md5", defaultMD5);
			unsigned int const indexon = arginfo.getValue<unsigned int>("index", defaultIndex);
			if (md5on)
			{
				md5 = nonEmptyValue(arginfo, "md5filename");
				if (md5.empty() && !output.empty())
					md5 = output + ".md5";
			}
			if (indexon)
			{
				index = nonEmptyValue(arginfo, "indexfilename");
				if (index.empty() && !output.empty())
					index = output + ".bai";
			}
			// No duplicates name, as whenever rmdup is 0, leaves both names below empty. Inside,
			// dups is known to be set, so D=d.bam falls back to d.bam.md5 without another check.
			if (!dups.empty())
			{
				if (arginfo.getValue<unsigned int>("dupmd5", defaultMD5))
				{
					dupmd5 = nonEmptyValue(arginfo, "dupmd5filename");
					if (dupmd5.empty())
						dupmd5 = dups + ".md5";
				}
				if (arginfo.getValue<unsigned int>("dupindex", defaultIndex))
				{
					dupindex = nonEmptyValue(arginfo, "dupindexfilename");
					if (dupindex.empty())
						dupindex = dups + ".bai";
				}
			}
		}
	}
}
