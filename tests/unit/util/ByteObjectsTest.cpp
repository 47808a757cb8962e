/*
 * Checks the small in-memory byte sources and sinks: bytes written through a pointer are read back
 * from the same array, and the counting variants report how many bytes went through them.
 */
#include <tarvic/util/CountGetObject.hpp>
#include <tarvic/util/CountPutObject.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <tarvic/util/PutObject.hpp>
#include <tarvic/util/StreamGetObject.hpp>
#include <gtest/gtest.h>

TEST(ByteObjects, PutAndGetWalkTheirRanges)
{
	uint8_t buf[6] = {0};
	tarvic::util::PutObject<uint8_t *> P(&buf[0]);
	P.put(0xF0);
	P.write("abc", 3);
	EXPECT_TRUE(static_cast<bool>(P));
	EXPECT_EQ(P.p, &buf[0] + 4);

	tarvic::util::GetCObject<uint8_t const *> G(&buf[0]);
	EXPECT_EQ(G.get(), 0xF0);
	EXPECT_EQ(G.get(), 'a');

	// The byte 0xFF must come back as 255, not as a negative char that could pass for end of file.
	char const text[] = "\xFFz";
	tarvic::util::StreamGetObject<char const *> S(&text[0]);
	EXPECT_EQ(S.get(), 255);
	EXPECT_EQ(S.get(), 'z');

	tarvic::util::CountPutObject C;
	C.put(1);
	C.write("xyz", 3);
	EXPECT_EQ(C.c, 4u);
}

TEST(ByteObjects, CountGetObjectCountsLastCallOnly)
{
	uint8_t const data[] = {0x80, 'a', 'b', 'c'};
	tarvic::util::CountGetObject<uint8_t const *> G(&data[0]);
	EXPECT_EQ(G.gcount(), 0u);
	EXPECT_EQ(G.get(), 0x80);
	EXPECT_EQ(G.gcount(), 1u);
	char out[3];
	G.read(&out[0], 3);
	EXPECT_EQ(G.gcount(), 3u);
	EXPECT_EQ(std::string(&out[0], 3), "abc");
}
