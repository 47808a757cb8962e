#include <tarvic/hashing/EvaHash.hpp>
#include <tarvic/util/Primes16.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using tarvic::hashing::EvaHash;

namespace
{
	struct Lookup2Case
	{
		std::string bytes;
		uint32_t init0;
		uint32_t initRg;
	};
}

// Reference values of lookup2's hash(), as computed by two independent implementations of it
// (Perl's Digest::JHash for initval 0 on ASCII input, and the npm package hash-jenkins for both
// initial values). The lengths cover every tail length 1 to 11, one and two full blocks, and bytes
// above 0x7F, which lookup2 reads as unsigned.
TEST(EvaHash, Lookup2ReferenceValues)
{
	Lookup2Case const cases[] = {
		{"a", 0x29eec818u, 0xdcde6820u},
		{"ab", 0x9879ac41u, 0x5a284e06u},
		{"abc", 0x251e4793u, 0x2d116a7bu},
		{"abcd", 0x5ae61fa5u, 0xb68d7b10u},
		{"abcde", 0x03a96866u, 0x2cca9bbeu},
		{"abcdef", 0xde922732u, 0x533b93b8u},
		{"abcdefg", 0xb9e6762cu, 0x02bc469bu},
		{"abcdefgh", 0x053f775eu, 0x52a664a6u},
		{"abcdefghi", 0x3a7b0a5fu, 0x82e1ba76u},
		{"abcdefghij", 0xc9cac242u, 0xefaf22a9u},
		{"abcdefghijk", 0xe52b8e4cu, 0x9d2a868au},
		{"abcdefghijkl", 0x0b1b3ea5u, 0x75f32839u},
		{"abcdefghijklm", 0x3122b031u, 0xbf93c19du},
		{"Four score and seven years ago", 0x50f2424bu, 0xa394b814u},
		{"RG1", 0x065954adu, 0x90b5546bu},
		{"sample.lane1", 0xaf8bcafdu, 0xa4a4e006u},
		{"\xe9t\xe9\xff", 0x3bb56f80u, 0x027b5422u},
		{std::string("\x80\xff\x7f\x00\xc3\xa9\xe2\xfe\x81\x82\x83\x84\x85\x86\x87", 15), 0x2ff0fe7fu, 0xb903919eu},
		// the empty key: one mix of (golden ratio, golden ratio, initval)
		{"", 0xbd49d10du, 0x7a3b587au},
	};
	for (auto const & c : cases)
	{
		EXPECT_EQ(EvaHash::hash(c.bytes.data(), c.bytes.size(), 0), c.init0) << "key of length " << c.bytes.size();
		EXPECT_EQ(EvaHash::hash(c.bytes.data(), c.bytes.size(), 0xb979379eu), c.initRg) << "key of length " << c.bytes.size();
	}
}

// Values of lookup8's hash2() over prefixes of one word array: counts 0 to 7 cover the tails 0,
// 1 and 2 after zero, one and two full rounds; the level 0x9e3779b97f4a7c13 with one word is
// the slot hash of SimpleHashMap.
TEST(EvaHash, Lookup8ReferenceValues)
{
	uint64_t const w[7] = {0, 1, 2, 0x0123456789abcdefull, 0xffffffffffffffffull, 42, 0x9e3779b97f4a7c13ull};
	struct { uint64_t level0; uint64_t levelGolden; } const expect[8] = {
		{0x8db63936938575bfull, 0x0506868e7f17249bull},
		{0xc2503378028494d6ull, 0x2a482aa403f07f74ull},
		{0x792d76cf32fbf402ull, 0xb72e835be40f1befull},
		{0x4fa219d48b0af2a6ull, 0x9b221468eaec27a0ull},
		{0x9198d1093bf66fd6ull, 0x32aee70256bfa939ull},
		{0xcb540b2acfe67e53ull, 0x17284087947e54c9ull},
		{0xa8421b0d91ec695cull, 0xa86970aa57bf7251ull},
		{0x4510ebcae372152dull, 0x81289765a0cda644ull},
	};
	for (uint64_t n = 0; n <= 7; ++n)
	{
		EXPECT_EQ(EvaHash::hash642(w, n, 0), expect[n].level0) << "count " << n;
		EXPECT_EQ(EvaHash::hash642(w, n, 0x9e3779b97f4a7c13ull), expect[n].levelGolden) << "count " << n;
	}
}

TEST(EvaHash, Lookup2IgnoresAlignment)
{
	char buf[64];
	std::string const s = "an unaligned key of thirty bytes";
	for (unsigned off = 0; off < 8; ++off)
	{
		std::copy(s.begin(), s.end(), buf + off);
		EXPECT_EQ(EvaHash::hash(buf + off, s.size(), 7), EvaHash::hash(s.data(), s.size(), 7));
	}
}

TEST(Primes16, AllStepsOddAndIncreasingPrimes)
{
	auto const & P = tarvic::util::primes16();
	EXPECT_EQ(P[0], 3u);
	EXPECT_EQ(P[1], 5u);
	EXPECT_EQ(P[65535], 821647u);
	for (uint64_t i = 0; i < 65536; ++i)
	{
		ASSERT_EQ(P[i] & 1u, 1u) << i;
		if (i)
		{
			ASSERT_LT(P[i - 1], P[i]) << i;
		}
	}
}
