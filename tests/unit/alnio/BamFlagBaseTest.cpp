/*
 * Pins how BamFlagBase turns SAM flag names into bits: one name through stringToFlag, comma
 * separated lists through stringToFlags, and the exception text for a name it rejects.
 */
#include <tarvic/alnio/BamFlagBase.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvic::alnio::BamFlagBase;

TEST(BamFlagBase, Words)
{
	std::vector<std::pair<std::string, uint64_t> > const words = {
		{"PAIRED", 0x1}, {"PROPER_PAIR", 0x2}, {"UNMAP", 0x4}, {"MUNMAP", 0x8},
		{"REVERSE", 0x10}, {"MREVERSE", 0x20}, {"READ1", 0x40}, {"READ2", 0x80},
		{"SECONDARY", 0x100}, {"QCFAIL", 0x200}, {"DUP", 0x400}, {"SUPPLEMENTARY", 0x800}};
	for (auto const & W : words)
		EXPECT_EQ(BamFlagBase::stringToFlag(W.first), W.second) << W.first;
}

TEST(BamFlagBase, Lists)
{
	struct Case { std::string list; uint64_t flags; };
	// Bits are combined by OR, not added: DUP,DUP stays 0x400, and 0x1, 0x40 and 0x200 give 0x241.
	// One trailing comma is accepted.
	for (Case const & C : std::vector<Case>{
		{"", 0}, {"DUP", 0x400}, {"SECONDARY,SUPPLEMENTARY", 0x900}, {"DUP,DUP", 0x400},
		{"DUP,", 0x400}, {"PAIRED,READ1,QCFAIL", 0x241}})
		EXPECT_EQ(BamFlagBase::stringToFlags(C.list), C.flags) << C.list;
}

TEST(BamFlagBase, UnknownWords)
{
	struct Case { std::string list; std::string bad; };
	// Names match exactly, including case and blanks, and the first bad word is the one reported.
	for (Case const & C : std::vector<Case>{
		{"dup", "dup"}, {"DUP,,QCFAIL", ""}, {"1024", "1024"}, {" DUP", " DUP"}, {"DUP ", "DUP "},
		{",DUP", ""}, {"DUP,READ3,foo", "READ3"}})
	{
		try
		{
			BamFlagBase::stringToFlags(C.list);
			ADD_FAILURE() << C.list;
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_EQ(std::string(ex.what()), "Unknown flag " + C.bad + "\n") << C.list;
		}
	}
}
