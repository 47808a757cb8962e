// Helpers shared by the compression tests: deterministic data, a temporary directory, running
// outside tools, walking the blocks of a BGZF byte string.
#ifndef TESTS_UNIT_LZ_LZTESTSUPPORT_HPP
#define TESTS_UNIT_LZ_LZTESTSUPPORT_HPP

#include "../ScratchDirectory.hpp"
#include <tarvic/lz/BgzfDeflateZStreamBase.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

namespace lztest
{
	inline std::string randomBytes(uint64_t n, uint32_t seed = 7)
	{
		std::mt19937 gen(seed);
		std::string s(n, '\0');
		for (uint64_t i = 0; i < n; ++i)
			s[i] = static_cast<char>(gen() & 0xff);
		return s;
	}

	// text-like data that compresses moderately
	inline std::string textBytes(uint64_t n, uint32_t seed = 11)
	{
		std::mt19937 gen(seed);
		static char const alphabet[] = "ACGT\tNacgt0123456789\n";
		std::string s(n, '\0');
		for (uint64_t i = 0; i < n; ++i)
			s[i] = alphabet[gen() % (sizeof(alphabet) - 1)];
		return s;
	}

	struct TempDir : public orvanetest::ScratchDirectory
	{
		TempDir() : ScratchDirectory("orvane_lz") {}
	};

	inline void writeFile(std::string const & name, std::string const & data)
	{
		std::ofstream out(name, std::ios::binary);
		out.write(data.data(), data.size());
		if (!out)
			throw std::runtime_error("cannot write " + name);
	}

	inline std::string readFile(std::string const & name)
	{
		std::ifstream in(name, std::ios::binary);
		std::ostringstream ostr;
		ostr << in.rdbuf();
		return ostr.str();
	}

	inline int run(std::string const & cmd)
	{
		int const r = std::system(cmd.c_str());
		if (r == -1 || !WIFEXITED(r))
			return -1;
		return WEXITSTATUS(r);
	}

	inline bool haveTool(std::string const & tool)
	{
		return run("command -v " + tool + " >/dev/null 2>&1") == 0;
	}

	// one BGZF block holding data, compressed by the library's block compressor
	inline std::string bgzfBlock(std::string const & data, int level = -1)
	{
		tarvic::lz::BgzfDeflateZStreamBase z(level);
		std::string out(65536, '\0');
		uint64_t const n = z.compressBlock(reinterpret_cast<uint8_t const *>(data.data()), data.size(), reinterpret_cast<uint8_t *>(&out[0]));
		if (!n)
			throw std::runtime_error("block does not fit");
		out.resize(n);
		return out;
	}

	// sizes of the blocks of a BGZF byte string, by their BSIZE fields
	inline std::vector<uint64_t> blockSizes(std::string const & data)
	{
		std::vector<uint64_t> V;
		uint64_t p = 0;
		while (p + 18 <= data.size())
		{
			uint64_t const bs = ((static_cast<uint64_t>(static_cast<uint8_t>(data[p + 17])) << 8) | static_cast<uint8_t>(data[p + 16])) + 1;
			V.push_back(bs);
			p += bs;
		}
		if (p != data.size())
			V.push_back(0); // trailing bytes that are no block
		return V;
	}
}
#endif
