/*
 * DupMarkOutputNames: the names of the files the duplicate marker's second pass writes, from its
 * argument record, computed in one place so that the checks before the first pass and the second
 * pass agree.
 *
 * output: "O" (empty for standard output, also for "-"); dups: "D" when rmdup is on, else empty;
 * md5 / index: "md5filename" / "indexfilename" when given and not empty, else the output name
 * with ".md5" / ".bai" when there is one, else empty, and only when "md5" / "index" is on;
 * dupmd5 / dupindex: likewise from "dupmd5filename" / "dupindexfilename" and the duplicates
 * name, only when there is a duplicates name and "dupmd5" / "dupindex" is on. The defaults are
 * those of rmdup, md5 and index (dupmd5 and dupindex default to md5 and index). Values that do
 * not parse throw as ArgInfo does.
 */
#ifndef TARVIC_ALNIO_DUPMARKOUTPUTNAMES_HPP
#define TARVIC_ALNIO_DUPMARKOUTPUTNAMES_HPP

#include <tarvic/util/ArgInfo.hpp>

#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct DupMarkOutputNames
		{
			std::string output;
			std::string dups;
			std::string md5;
			std::string index;
			std::string dupmd5;
			std::string dupindex;

			DupMarkOutputNames(tarvic::util::ArgInfo const & arginfo, int const defaultRmDup, unsigned int const defaultMD5, unsigned int const defaultIndex);

			// the raw value of key, empty when the key is absent
			static std::string nonEmptyValue(tarvic::util::ArgInfo const & arginfo, std::string const & key);
		};
	}
}
#endif
