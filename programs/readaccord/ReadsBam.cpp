/*
 * Keeps the sequences of a BAM file of read pairs in memory and writes them back into alignments.
 * load appends the bases to one string and records where each sequence ends; fill takes an index
 * from the alignment's name and copies that stretch out. This works because load insists that the
 * numbers in the names equal the record positions, and it must have run before fill.
 */
#include <ReadsBam.hpp>
#include <Fail.hpp>

#include <tarvic/alnio/BamDecoder.hpp>
#include <tarvic/fastx/DNABaseCodes.hpp>
#include <tarvic/util/ArgParser.hpp>

#include <algorithm>
#include <iostream>

namespace accord
{
	typedef tarvic::alnio::BamAlignment BamAlignment;

	// Reads the two numbers at the front of a name: 6_7 and 6_7_x both give 6 and 7. A failure
	// returns 0 and 0, which could also be parsed values, so callers must look at ok.
	std::pair<uint64_t, uint64_t> ReadsBam::nameNumbers(std::string const & name, bool & ok)
	{
		ok = false;
		std::string::size_type const u = name.find('_');
		if (u == std::string::npos) return {0, 0};
		std::string::size_type const v = name.find('_', u + 1);
		std::string const a = name.substr(0, u);
		std::string const b = name.substr(u + 1, v == std::string::npos ? std::string::npos : v - u - 1);
		uint64_t x = 0, y = 0;
		if (!tarvic::util::ArgParser::parseValue(a, x) || !tarvic::util::ArgParser::parseValue(b, y)) return {0, 0};
		ok = true;
		return {x, y};
	}

	void ReadsBam::load(std::string const & fn)
	{
		tarvic::alnio::BamDecoder decoder(fn);
		BamAlignment const & algn = decoder.getAlignment();
		for (uint64_t i = 0; decoder.readAlignment(); ++i)
		{
			std::string const name = algn.getName();
			bool const r1 = algn.isRead1(), r2 = algn.isRead2();
			if ((i % 2 == 0 && !r1) || (i % 2 == 1 && !r2) || algn.getLseq() == 0)
				fail("[E] readsbam read type for " + name + " is invalid: readid=" + std::to_string(i) + " isRead1=" + std::to_string(int(r1))
					+ " isRead2=" + std::to_string(int(r2)) + " lseq=" + std::to_string(algn.getLseq()));
			bool ok;
			std::pair<uint64_t, uint64_t> const N = nameNumbers(name, ok);
			uint64_t const p = i / 2;
			// Records 6 and 7 form pair 3 and must both have names starting with 6_7, which makes
			// the number usable as an index into offsets.
			if (!ok || N.first != 2 * p || N.second != 2 * p + 1)
				fail("[E] readsbam read type for " + name + " is invalid (numbering wrong)");
			data += algn.getRead();
			offsets.push_back(data.size());
		}
		std::cerr << "[V] readsbam holds " << (offsets.size() - 1) << " sequences in " << (data.size() + 8 * offsets.size()) << " bytes" << std::endl;
	}

	void ReadsBam::fill(BamAlignment & algn, BamAlignment::D_array_type & B, tarvic::alnio::BamSeqEncodeTable const & seqenc) const
	{
		std::string const name = algn.getName();
		bool ok;
		std::pair<uint64_t, uint64_t> const N = nameNumbers(name, ok);
		if (!ok)
			fail("[E] cannot parse the read numbers of " + name);
		uint64_t idx;
		if (algn.isRead1()) idx = N.first;
		else if (algn.isRead2()) idx = N.second;
		else fail("[E] alignment has neither read1 nor read2 set " + name);
		if (idx + 1 >= offsets.size())
			fail("[E] data not in readsbam " + name);
		std::string s = data.substr(offsets[idx], offsets[idx + 1] - offsets[idx]);
		// Clip lengths follow the alignment's direction, so the turn must come before the cut: ten
		// bases hard-clipped at the front of a reverse alignment are the last ten stored.
		if (algn.isReverse())
			s = tarvic::fastx::reverseComplementUnmapped(s);
		uint64_t const fh = algn.getFrontHardClipping(), bh = algn.getBackHardClipping();
		if (fh + bh > s.size())
			fail("[E] hard clips of " + name + " are longer than its stored sequence");
		s = s.substr(fh, s.size() - fh - bh);
		// load keeps bases only, so each base gets the same quality character.
		std::string const q(s.size(), 'H');
		algn.replaceSequence(seqenc, s.data(), q.data(), s.size(), B);
	}
}
