#include "CollationTestSupport.hpp"

#include <tarvic/alnio/BamPeeker.hpp>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using tarvic::alnio::BamAlignment;
using tarvic::alnio::BamPeeker;
using namespace orvanetest;

namespace
{
	std::vector<BamAlignment> records(std::vector<std::string> const & names)
	{
		std::vector<BamAlignment> V;
		for (uint64_t i = 0; i < names.size(); ++i)
			V.push_back(makeRead(names[i], 0, static_cast<int32_t>(i)));
		return V;
	}
}

// a script of calls ('p' peek, 'g' get) against the names they must deliver ("-" for false)
TEST(BamPeeker, PeekAndGetInAnyOrder)
{
	struct Case
	{
		char const * calls;
		std::vector<std::string> want;
	};
	std::vector<Case> const cases = {
		{ "ggg", { "a", "b", "-" } },
		{ "ppgg", { "a", "a", "a", "b" } },
		{ "pgpgpg", { "a", "a", "b", "b", "-", "-" } },
		{ "gpgpp", { "a", "b", "b", "-", "-" } },
		{ "ggpgp", { "a", "b", "-", "-", "-" } },
	};
	std::vector<BamAlignment> const input = records({ "a", "b" });
	for (Case const & c : cases)
	{
		SCOPED_TRACE(c.calls);
		VectorDecoder decoder(input);
		BamPeeker peeker(decoder);
		std::vector<std::string> got;
		for (char const * p = c.calls; *p; ++p)
		{
			BamAlignment algn;
			bool const ok = (*p == 'p') ? peeker.peekNext(algn) : peeker.getNext(algn);
			got.push_back(ok ? std::string(algn.getName()) : std::string("-"));
		}
		EXPECT_EQ(c.want, got);
	}
}

// the peeked record is a copy: the decoder's next read and changes to the caller's record leave
// the held one alone, and the position is exact
TEST(BamPeeker, HeldRecordIsIndependent)
{
	std::vector<BamAlignment> const input = records({ "r1", "r2", "r3" });
	VectorDecoder decoder(input);
	BamPeeker peeker(decoder);
	BamAlignment a, b;
	ASSERT_TRUE(peeker.getNext(a));
	ASSERT_TRUE(peeker.peekNext(b));
	EXPECT_STREQ("r2", b.getName());
	b.putFlags(0x80);
	ASSERT_TRUE(peeker.getNext(a));
	EXPECT_STREQ("r2", a.getName());
	EXPECT_EQ(1, a.getPos());
	EXPECT_EQ(0u, a.getFlags());
	ASSERT_TRUE(peeker.peekNext(b));
	EXPECT_STREQ("r3", b.getName());
	EXPECT_EQ(2, b.getPos());
}

TEST(BamPeeker, EmptyInputAndDecoderErrors)
{
	std::vector<BamAlignment> const none;
	VectorDecoder empty(none);
	BamPeeker P(empty);
	BamAlignment algn;
	EXPECT_FALSE(P.peekNext(algn));
	EXPECT_FALSE(P.getNext(algn));

	// the error of a damaged input passes through the look-ahead, peek or get
	std::vector<BamAlignment> const input = records({ "x" });
	FailingDecoder failing(input, 1);
	BamPeeker F(failing);
	ASSERT_TRUE(F.peekNext(algn));
	ASSERT_TRUE(F.getNext(algn));
	EXPECT_STREQ("x", algn.getName());
	EXPECT_THROW(F.peekNext(algn), tarvic::exception::TarvicException);
}
