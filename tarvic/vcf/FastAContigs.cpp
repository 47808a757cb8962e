/*
 * Turns the records of a FASTA file into a list of names and lengths, refilling one pattern object
 * per record and keeping a set of the names met so far.
 */
#include <tarvic/vcf/FastAContigs.hpp>
#include <tarvic/aio/SynchronousFastReaderBase.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/FastAReaderTemplate.hpp>

#include <set>

std::vector<tarvic::alnio::Chromosome> tarvic::vcf::FastAContigs::load(std::string const & filename, std::ostream & log)
{
	tarvic::fastx::FastAReaderTemplate<tarvic::aio::SynchronousFastReaderBase> reader(filename, 0, 1, 16 * 1024, 0, 0);
	tarvic::fastx::Pattern pattern;
	std::vector<tarvic::alnio::Chromosome> V;
	std::set<std::string> seen;
	while (reader.getNextPatternUnlocked(pattern))
	{
		std::string const name = pattern.getShortStringId();
		// insert gives false in second for a name already in the set, so test and registration are
		// one step, and the throw comes before the record reaches V or the log.
		if (!seen.insert(name).second)
		{
			tarvic::exception::TarvicException se;
			se.getStream() << "[E] FASTA file " << filename << " has more than one record named " << name << std::endl;
			se.finish();
			throw se;
		}
		V.push_back(tarvic::alnio::Chromosome(name, pattern.patlen));
		log << "[V] pushed " << name << "[" << pattern.patlen << "]" << std::endl;
	}
	return V;
}
