// Support for tests on BAM files: a temporary directory, running samtools, and printing a
// decoded record as the SAM columns that samtools view prints.
#ifndef ORVANE_TESTS_ALNIO_BAMFILESUPPORT_HPP
#define ORVANE_TESTS_ALNIO_BAMFILESUPPORT_HPP

#include "../ScratchDirectory.hpp"

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamHeader.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvanetest
{
	struct TempDir : public ScratchDirectory
	{
		TempDir() : ScratchDirectory("orvane_alnio") {}
	};

	// runs a shell command, returns its standard output; throws when it exits non-zero
	inline std::string run(std::string const & cmd)
	{
		// Only standard output comes through the pipe. The command's standard error stays that of
		// the test program.
		FILE * f = ::popen(cmd.c_str(), "r");
		if (!f)
			throw std::runtime_error("popen failed: " + cmd);
		std::string out;
		char buf[65536];
		size_t n;
		// Reads until the command closes its end. Appending by count keeps NUL bytes, so binary
		// output survives.
		while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
			out.append(buf, n);
		int const rc = ::pclose(f);
		// pclose() gives a wait status, or -1 on its own failure, so an exit code other than zero
		// and death by a signal both end up here.
		if (rc != 0)
			throw std::runtime_error("command failed: " + cmd);
		return out;
	}

	// The raw result of system(), not an exit code, so callers should do no more than compare it
	// with 0.
	inline int status(std::string const & cmd) { return std::system(cmd.c_str()); }

	inline void writeFile(std::string const & name, std::string const & data)
	{
		// Binary mode keeps the bytes as they are, and an existing file is replaced.
		std::ofstream out(name, std::ios::binary);
		out.write(data.data(), data.size());
	}

	inline std::string readFile(std::string const & name)
	{
		// A file that can't be opened reads as an empty string.
		std::ifstream in(name, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	inline std::vector<std::string> lines(std::string const & text)
	{
		std::vector<std::string> V;
		std::istringstream in(text);
		std::string l;
		// A final newline adds no empty entry: "a\nb\n" gives two lines.
		while (std::getline(in, l))
			V.push_back(l);
		return V;
	}

	inline std::string formatFloat(float f)
	{
		char buf[64];
		// %g keeps six significant digits and drops trailing zeros, so 3.5 prints as "3.5".
		std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(f));
		return buf;
	}

	// p points at the value itself, behind tag and type. Narrowing before printing restores the
	// sign: the bytes FB FF read as 65531, which as int16_t is -5.
	inline std::string auxValue(uint8_t const * p, char const type)
	{
		typedef tarvic::alnio::DecoderBase D;
		switch (type)
		{
			case 'c': return std::to_string(static_cast<int8_t>(p[0]));
			case 'C': return std::to_string(p[0]);
			case 's': return std::to_string(static_cast<int16_t>(D::getLEInteger(p, 2)));
			case 'S': return std::to_string(D::getLEInteger(p, 2));
			case 'i': return std::to_string(static_cast<int32_t>(D::getLEInteger(p, 4)));
			case 'I': return std::to_string(D::getLEInteger(p, 4));
			case 'f':
			{
				uint32_t u = static_cast<uint32_t>(D::getLEInteger(p, 4));
				float f;
				// Copies the bit pattern, as a cast would convert the number instead.
				std::memcpy(&f, &u, 4);
				return formatFloat(f);
			}
		}
		return "?";
	}

	// the SAM line of a record as samtools view prints it
	inline std::string samLine(tarvic::alnio::BamAlignment const & A, tarvic::alnio::BamHeader const & H)
	{
		typedef tarvic::alnio::BamAlignmentDecoderBase B;
		std::ostringstream o;
		uint8_t const * D = A.D();
		// Positions are stored from 0 with -1 for none, so adding 1 gives the SAM position and
		// turns -1 into 0. The mask leaves out the top bit of the flag word.
		o << A.getName() << '\t' << (A.getFlags() & 0x7FFF) << '\t' << H.getRefIDName(A.getRefID()) << '\t' << (A.getPos() + 1)
			<< '\t' << A.getMapQ() << '\t' << (A.getNCigar() ? A.getCigarString() : std::string("*")) << '\t';
		// '=' needs a mate that has a reference. Without the first test, two ids of -1 would also
		// print as '='.
		if (A.getNextRefID() >= 0 && A.getNextRefID() == A.getRefID())
			o << '=';
		else
			o << H.getRefIDName(A.getNextRefID());
		o << '\t' << (A.getNextPos() + 1) << '\t' << A.getTlen() << '\t';
		if (A.getLseq() == 0)
			o << "*\t*";
		else
		{
			o << A.getRead() << '\t';
			// One byte is enough to decide, because valid() accepts 0xFF at the start only if
			// every quality is 0xFF.
			if (B::getQual(D)[0] == 0xFF)
				o << '*';
			else
				o << A.getQual();
		}
		// Fields are walked from the end of the qualities to the end of the record: two tag bytes,
		// a type byte, then the value at p + 3.
		uint8_t const * p = B::getAux(D);
		uint8_t const * e = D + A.recordLength;
		while (p < e)
		{
			o << '\t' << p[0] << p[1] << ':';
			char const type = p[2];
			switch (type)
			{
				case 'A': o << "A:" << p[3]; break;
				case 'Z': case 'H': o << type << ':' << reinterpret_cast<char const *>(p + 3); break;
				case 'f': o << "f:" << auxValue(p + 3, type); break;
				case 'B':
				{
					// An array has its element type at p + 3, a 32-bit count at p + 4 and the
					// elements from p + 8, each w bytes wide.
					o << "B:" << p[3];
					uint64_t const n = B::getLEInteger(p + 4, 4);
					uint64_t const w = B::getPrimLengthByType(p[3]);
					for (uint64_t i = 0; i < n; ++i)
						o << ',' << auxValue(p + 8 + i * w, p[3]);
					break;
				}
				// SAM text has a single integer type, so all the BAM integer widths print as "i".
				default: o << "i:" << auxValue(p + 3, type); break;
			}
			// Relies on well-formed aux data, since the step comes from the field itself.
			p += B::getAuxLength(p);
		}
		return o.str();
	}
}
#endif
