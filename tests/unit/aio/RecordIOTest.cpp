/*
 * Checks the typed record layer over ordinary iostreams: fixed-size elements are collected in a
 * buffer, written as raw bytes and read back. String streams stand in for files, so the tests can
 * compare exact byte counts and positions, cut data in the middle of a record or break the stream
 * by hand. Error and warning texts are compared too, so changing a message means changing it here.
 */
#include <tarvic/aio/SynchronousGenericOutput.hpp>
#include <tarvic/aio/SynchronousGenericInput.hpp>
#include <tarvic/aio/Buffer.hpp>
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>

using namespace tarvic::aio;

namespace
{
	// the index meta record: five 64-bit numbers
	struct Meta
	{
		uint64_t v[5];
		bool operator<(Meta const & o) const { return v[0] < o.v[0]; }
	};
	Meta meta(uint64_t x) { return Meta{{x, x + 1, x + 2, x + 3, x + 4}}; }

	// If f throws, the capture is never ended, so f has to handle its own exceptions.
	std::string captureStderr(std::function<void()> f)
	{
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
}

TEST(SynchronousGenericOutput, WritesWhenFullAndOnFlush)
{
	std::ostringstream out;
	// The capacity is in elements, not bytes: three uint32_t make the 12 bytes expected below.
	SynchronousGenericOutput<uint32_t> W(out, 3);
	W.put(1);
	W.put(2);
	EXPECT_EQ(out.str().size(), 0u);
	W.put(3);
	// the full buffer is written at once
	EXPECT_EQ(out.str().size(), 12u);
	EXPECT_EQ(W.getWrittenWords(), 3u);
	// Nothing is pending here, so the flush must not write the old buffer a second time.
	W.flush();
	EXPECT_EQ(out.str().size(), 12u);
	W.put(4);
	W.flush();
	EXPECT_EQ(out.str().size(), 16u);
	uint32_t back[4];
	std::memcpy(back, out.str().data(), 16);
	EXPECT_EQ(back[3], 4u);
}

TEST(SynchronousGenericOutput, FailedStreamThrows)
{
	std::ostringstream out;
	SynchronousGenericOutput<uint32_t> W(out, 2);
	out.setstate(std::ios::badbit);
	// This put only fills the buffer and does not touch the broken stream; the second one
	// completes the buffer of two and triggers the write that throws.
	W.put(1);
	try
	{
		W.put(2);
		FAIL();
	}
	catch (std::exception const & ex)
	{
		EXPECT_STREQ(ex.what(), "Failed to write in SynchronousGenericOutput::writeBuffer()\n");
	}
}

TEST(SynchronousGenericInput, TotalsAndEnd)
{
	std::ostringstream out;
	{
		SynchronousGenericOutput<Meta> W(out, 4);
		for (uint64_t i = 0; i < 10; ++i)
			W.put(meta(i));
		W.flush();
	}
	struct Case { uint64_t total; uint64_t expect; bool warns; };
	// The ten records are read with no limit, a limit below, equal to and above their number. With
	// 12 the reader delivers 10 and warns that 2 are left.
	std::vector<Case> const cases = {
		{SynchronousGenericInput<Meta>::noLimit(), 10, false},
		{7, 7, false},
		{10, 10, false},
		{12, 10, true},
	};
	for (auto const & c : cases)
	{
		std::istringstream in(out.str());
		// A buffer of three records makes the ten records span several refills, so peekNext and
		// getNext are also tried across buffer boundaries.
		SynchronousGenericInput<Meta> R(in, 3, c.total, true);
		uint64_t n = 0;
		std::string const err = captureStderr([&] {
			Meta m, p;
			while (R.peekNext(p))
			{
				ASSERT_TRUE(R.getNext(m));
				EXPECT_EQ(m.v[4], n + 4);
				EXPECT_EQ(p.v[0], m.v[0]);
				++n;
			}
			EXPECT_FALSE(R.getNext(m));
		});
		EXPECT_EQ(n, c.expect) << c.total;
		if (c.warns)
			EXPECT_EQ(err.rfind("SynchronousGenericInput<>::getNext(): WARNING: read 0 words but there should be 2 left.\n", 0), 0u) << err;
		else
			EXPECT_EQ(err, "") << c.total;
	}
}

TEST(SynchronousGenericInput, PartialRecord)
{
	// One Meta is 40 bytes, so 41 bytes are one whole record and a stray byte.
	std::string const data(41, 'a');
	{
		std::istringstream in(data);
		SynchronousGenericInput<Meta> R(in, 8, SynchronousGenericInput<Meta>::noLimit(), true);
		Meta m;
		try
		{
			R.getNext(m);
			FAIL();
		}
		catch (std::exception const & ex)
		{
			EXPECT_STREQ(ex.what(), "SynchronousGenericInput::fillBuffer: Number of bytes 41 read is not a multiple of entity type.\n");
		}
	}
	{
		std::istringstream in(data);
		// With the last argument false the stray byte is dropped: one record arrives, then the
		// end.
		SynchronousGenericInput<Meta> R(in, 8, SynchronousGenericInput<Meta>::noLimit(), false);
		Meta m;
		EXPECT_TRUE(R.getNext(m));
		EXPECT_FALSE(R.getNext(m));
	}
}

TEST(Buffer, FlushWritesSortedAndReturnsPositions)
{
	std::ostringstream out;
	out << "head";
	Buffer<uint64_t> B(3);
	// The pair is the stream position before and after the write; an empty buffer gives 4 and 4,
	// just behind "head".
	auto const p0 = B.flush(out);
	EXPECT_EQ(p0.first, 4u);
	EXPECT_EQ(p0.second, 4u);
	EXPECT_TRUE(B.empty());
	EXPECT_FALSE(B.put(9));
	EXPECT_FALSE(B.put(2));
	// put returns true when the element has filled the buffer, which tells the caller to flush.
	EXPECT_TRUE(B.put(5));
	auto const p1 = B.flush(out);
	EXPECT_EQ(p1.first, 4u);
	// Three 8-byte values after the 4 bytes of "head" end at 4 + 24 = 28.
	EXPECT_EQ(p1.second, 28u);
	EXPECT_TRUE(B.empty());
	uint64_t v[3];
	std::memcpy(v, out.str().data() + 4, 24);
	EXPECT_EQ(v[0], 2u);
	EXPECT_EQ(v[1], 5u);
	EXPECT_EQ(v[2], 9u);
}

// Guards of memory stay in release builds: putting into a full buffer aborts rather than
// writing past its end.
TEST(BufferDeathTest, PutIntoAFullBufferAborts)
{
	// This style runs the death test in a freshly started process, which is the sounder choice
	// when other threads may exist.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	Buffer<uint64_t> B(2);
	EXPECT_FALSE(B.put(1));
	EXPECT_TRUE(B.put(2));
	EXPECT_DEATH(B.put(3), "assertion failed: pc != pe");
}
