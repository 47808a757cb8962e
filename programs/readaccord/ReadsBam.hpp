/*
 * ReadsBam: the read sequences of the readsbam option, for alignments stored without one.
 *
 * load(fn) reads a BAM file of read pairs in order: record i carries READ1 when i is even and
 * READ2 when odd, has a sequence, and both mates of pair p are named "2p_2p+1"; otherwise
 * "[E] readsbam read type for <name> is invalid...". fill(algn, ...) gives a mapped record
 * without sequence the stored read its name and mate flag point at: reverse-complemented for a
 * reverse-strand record, its hard-clipped ends dropped, every quality 'H'. Errors: "[E] alignment
 * has neither read1 nor read2 set <name>", "[E] data not in readsbam <name>".
 */
#ifndef READACCORD_READSBAM_HPP
#define READACCORD_READSBAM_HPP

#include <tarvic/alnio/BamAlignment.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace accord
{
	struct ReadsBam
	{
		std::string data;
		std::vector<uint64_t> offsets{0};

		// the two numbers of a name "a_b...", ok false when they do not parse
		static std::pair<uint64_t, uint64_t> nameNumbers(std::string const & name, bool & ok);
		void load(std::string const & fn);
		void fill(tarvic::alnio::BamAlignment & algn, tarvic::alnio::BamAlignment::D_array_type & B, tarvic::alnio::BamSeqEncodeTable const & seqenc) const;
	};
}
#endif
