/*
 * Maps flag words to their bits by a linear walk over a small fixed table; the list form splits at
 * commas, passes each word through the single-word form and ORs the results, so a repeated word
 * changes nothing.
 */
#include <tarvic/alnio/BamFlagBase.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/stringFunctions.hpp>

namespace
{
	struct FlagName
	{
		char const * name;
		uint64_t bit;
	};

	FlagName const flagNames[] = {
		{"PAIRED", 0x1},
		{"PROPER_PAIR", 0x2},
		{"UNMAP", 0x4},
		{"MUNMAP", 0x8},
		{"REVERSE", 0x10},
		{"MREVERSE", 0x20},
		{"READ1", 0x40},
		{"READ2", 0x80},
		{"SECONDARY", 0x100},
		{"QCFAIL", 0x200},
		{"DUP", 0x400},
		{"SUPPLEMENTARY", 0x800},
	};
}

uint64_t tarvic::alnio::BamFlagBase::stringToFlag(std::string const & word)
{
	for (FlagName const & F : flagNames)
		if (word == F.name)
			return F.bit;

	tarvic::exception::TarvicException lme;
	lme.getStream() << "Unknown flag " << word << std::endl;
	lme.finish();
	throw lme;
}

uint64_t tarvic::alnio::BamFlagBase::stringToFlags(std::string const & list)
{
	// No word after a trailing comma and none for the empty text.
	uint64_t flags = 0;
	// PAIRED,UNMAP gives 0x1 | 0x4 = 0x5; an unknown word leaves the loop by exception, so no
	// partial result is returned.
	for (std::string const & word : tarvic::util::stringFunctions::tokenize(list, ","))
		flags |= stringToFlag(word);
	return flags;
}
