// Small helpers shared by the sorting tests: a scratch directory and a serialisable record.
#ifndef TESTS_UNIT_SORTING_SORTTESTSUPPORT_HPP
#define TESTS_UNIT_SORTING_SORTTESTSUPPORT_HPP

#include "../ScratchDirectory.hpp"

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sorttest
{
	// A directory made for one test and removed with its files afterwards.
	struct ScratchDir : public orvanetest::ScratchDirectory
	{
		ScratchDir() : ScratchDirectory("sorttest") {}
	};

	// A key and a payload of any length; serialised as 4 key bytes, 4 length bytes, payload.
	struct Rec
	{
		uint32_t key;
		std::string payload;

		Rec() : key(0) {}
		Rec(uint32_t const rkey, std::string const & rpayload) : key(rkey), payload(rpayload) {}

		static void put32(std::ostream & out, uint32_t const v)
		{
			for (int i = 3; i >= 0; --i)
				out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
		}
		static uint32_t get32(std::istream & in)
		{
			uint32_t v = 0;
			for (int i = 0; i < 4; ++i)
				v = (v << 8) | static_cast<uint8_t>(in.get());
			return v;
		}
		void serialise(std::ostream & out) const
		{
			put32(out, key);
			put32(out, static_cast<uint32_t>(payload.size()));
			out.write(payload.data(), payload.size());
		}
		void deserialise(std::istream & in)
		{
			key = get32(in);
			uint32_t const l = get32(in);
			if (!in || l > (1u << 24))
			{
				in.setstate(std::ios::failbit);
				return;
			}
			payload.resize(l);
			in.read(payload.data(), l);
		}
		bool operator==(Rec const & o) const { return key == o.key && payload == o.payload; }
		bool operator<(Rec const & o) const { return key < o.key || (key == o.key && payload < o.payload); }
	};

	struct KeyOnly
	{
		bool operator()(Rec const & a, Rec const & b) const { return a.key < b.key; }
	};
}
#endif
