#include <tarvic/alnio/BamDefaultAdapters.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamWriter.hpp>

#include <sstream>

std::vector<std::pair<std::string, std::string> > const & tarvic::alnio::BamDefaultAdapters::getAdapterList()
{
	// Illumina adapter and primer sequences as published in Illumina's "Illumina Adapter
	// Sequences" document (TruSeq DNA/RNA, TruSeq Small RNA and Nextera library kits), 5' to 3'.
	static std::vector<std::pair<std::string, std::string> > const adapters = {
		// TruSeq Universal Adapter (also the Paired End PCR Primer 1.0)
		{ "TruSeqUniversalAdapter", "AATGATACGGCGACCACCGAGATCTACACTCTTTCCCTACACGACGCTCTTCCGATCT" },
		// TruSeq adapter sequences trimmed from the 3' end of read 1 and of read 2
		{ "TruSeqAdapterRead1", "AGATCGGAAGAGCACACGTCTGAACTCCAGTCAC" },
		{ "TruSeqAdapterRead2", "AGATCGGAAGAGCGTCGTGTAGGGAAAGAGTGT" },
		// Paired End PCR Primer 2.0
		{ "PairedEndPCRPrimer2", "CAAGCAGAAGACGGCATACGAGATCGGTCTCGGCATTCCTGCTGAACCGCTCTTCCGATCT" },
		// Multiplexing Read 1 Sequencing Primer and Index Read Sequencing Primer
		{ "MultiplexingRead1SequencingPrimer", "ACACTCTTTCCCTACACGACGCTCTTCCGATCT" },
		{ "MultiplexingIndexReadSequencingPrimer", "GATCGGAAGAGCACACGTCTGAACTCCAGTCAC" },
		// the flow-cell grafting sequences P5 and P7
		{ "P5", "AATGATACGGCGACCACCGA" },
		{ "P7", "CAAGCAGAAGACGGCATACGA" },
		// TruSeq Small RNA 3' adapter
		{ "TruSeqSmallRNA3PrimeAdapter", "TGGAATTCTCGGGTGCCAAGG" },
		// Nextera transposase adapters (read 1 and read 2) and the trimming sequence they leave
		{ "NexteraTransposaseRead1", "TCGTCGGCAGCGTCAGATGTGTATAAGAGACAG" },
		{ "NexteraTransposaseRead2", "GTCTCGTGGGCTCGGAGATGTGTATAAGAGACAG" },
		{ "NexteraTrimming", "CTGTCTCTTATACACATCT" },
	};
	return adapters;
}

namespace
{
	std::string buildAdapterBam()
	{
		tarvic::alnio::BamHeader const header(std::string("@HD\tVN:1.6\tSO:unsorted\n"));
		std::ostringstream out;
		{
			tarvic::alnio::BamWriter writer(out, header, tarvic::alnio::BamWriter::getDefaultCompression());
			for (auto const & A : tarvic::alnio::BamDefaultAdapters::getAdapterList())
			{
				writer.encodeAlignment(A.first, -1, -1, 0, tarvic::alnio::TARVIC_ALNIO_FUNMAP, "*", -1, -1, 0, A.second, "*");
				writer.commit();
			}
			writer.flush();
		}
		return out.str();
	}
}

std::string const & tarvic::alnio::BamDefaultAdapters::getDefaultAdapters()
{
	static std::string const bam = buildAdapterBam();
	return bam;
}
