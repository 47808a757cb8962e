/*
 * FastAContigs: the references of a FASTA file as the VCF renaming programs use them.
 *
 * load(filename, log): reads the file record by record (chunks of 16,384 bytes) and returns one
 * Chromosome per record in file order: the short id (the header up to its first white-space
 * character) and the number of sequence characters. Each record writes
 * "[V] pushed NAME[LENGTH]" and a line end to log. Two records with one short id are refused
 * with the TarvicException "[E] FASTA file F has more than one record named NAME\n": they would
 * give two equal contig lines and no data line of that contig could be placed. A file that
 * cannot be opened or read throws the reader's error.
 */
#ifndef TARVIC_VCF_FASTACONTIGS_HPP
#define TARVIC_VCF_FASTACONTIGS_HPP

#include <tarvic/alnio/Chromosome.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace tarvic
{
	namespace vcf
	{
		struct FastAContigs
		{
			static std::vector<tarvic::alnio::Chromosome> load(std::string const & filename, std::ostream & log);
		};
	}
}
#endif
