// Helper of bench/gtf_cache: generates a GENCODE-style GTF file and times its parse and the load
// of its annotation cache.
//   gtf_cache_tool generate <transcripts> <out.gtf>
//   gtf_cache_tool cache <gtf>     parses and writes <gtf>.feature_cache
//   gtf_cache_tool parse <gtf>     prints the seconds a parse takes
//   gtf_cache_tool load <gtf>      prints the seconds loading the cache takes
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/gtf/GTFData.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

// One mode writes a synthetic annotation, and the others parse it, store it as a cache or load
// that cache, so parse and load times can be compared for the same data. cache has to run before
// load, which opens the file named by getCacheFileName. parse and load print just the seconds to
// standard output and fail when no transcript was read.
static int generate(uint64_t const transcripts, std::string const & name)
{
	tarvic::aio::OutputStreamInstance out(name);
	std::mt19937_64 gen(21);
	out << "##description: generated annotation for the cache bench\n##format: gtf\n";
	uint64_t t = 0;
	// t runs on across genes and ends both loops, so exactly the requested number of transcripts
	// is written and the last gene may get fewer than it drew.
	for (uint64_t g = 0; t < transcripts; ++g)
	{
		std::string const chr = "chr" + std::to_string(1 + (g % 22));
		std::string const strand = (gen() & 1) ? "+" : "-";
		// Genes go round the 22 chromosomes and move on 50000 bases each round. At 40000 bases
		// long they don't overlap on a chromosome: gene 0 covers 1000 to 41000 on chr1, gene 22
		// starts at 51000.
		uint64_t const gstart = 1000 + (g / 22) * 50000;
		std::string const gid = "ENSG" + std::to_string(100000000 + g) + ".1";
		std::string const gname = "GENE" + std::to_string(g);
		std::string const gattr = "gene_id \"" + gid + "\"; gene_type \"protein_coding\"; gene_name \"" + gname + "\"; level 2;";
		out << chr << "\tHAVANA\tgene\t" << gstart << "\t" << gstart + 40000 << "\t.\t" << strand << "\t.\t" << gattr << "\n";
		uint64_t const ntx = 1 + gen() % 7;
		for (uint64_t k = 0; k < ntx && t < transcripts; ++k, ++t)
		{
			std::string const tid = "ENST" + std::to_string(100000000 + t) + ".1";
			std::string const tattr = "gene_id \"" + gid + "\"; transcript_id \"" + tid + "\"; gene_type \"protein_coding\"; gene_name \"" + gname
				+ "\"; transcript_type \"protein_coding\"; transcript_name \"" + gname + "-20" + std::to_string(k) + "\"; level 2;";
			out << chr << "\tHAVANA\ttranscript\t" << gstart << "\t" << gstart + 40000 << "\t.\t" << strand << "\t.\t" << tattr
				<< " transcript_support_level \"" << (gen() % 5 + 1) << "\"; tag \"basic\"; tag \"CCDS\";\n";
			// At most 8 exons, each starting no more than 449 + 100 + 2999 = 3548 bases after the
			// one before, end by offset 7 * 3548 + 449 = 25285, inside the gene's 40000.
			uint64_t const nex = 1 + gen() % 8;
			uint64_t pos = gstart;
			for (uint64_t e = 1; e <= nex; ++e)
			{
				uint64_t const len = 50 + gen() % 400;
				// Since e stays below 10, t * 10 + e is unique per exon: transcript 12, exon 3
				// gives 123 on top of the base number.
				std::string const eattr = tattr + " exon_number " + std::to_string(e) + "; exon_id \"ENSE" + std::to_string(100000000 + t * 10 + e) + ".1\";";
				out << chr << "\tHAVANA\texon\t" << pos << "\t" << pos + len << "\t.\t" << strand << "\t.\t" << eattr << "\n";
				// About half the exons get a CDS. It starts 10 bases in, and as len is at least 50
				// it can't be empty.
				if (gen() & 1)
					out << chr << "\tHAVANA\tCDS\t" << pos + 10 << "\t" << pos + len << "\t.\t" << strand << "\t" << gen() % 3 << "\t" << eattr << "\n";
				pos += len + 100 + gen() % 3000;
			}
		}
	}
	out.flush();
	return out ? EXIT_SUCCESS : EXIT_FAILURE;
}

static double seconds(std::chrono::steady_clock::time_point const a)
{
	// The steady clock is not affected by changes to the system time.
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

int main(int argc, char * argv[])
{
	try
	{
		std::string const mode = argc > 1 ? argv[1] : "";
		if (mode == "generate" && argc == 4)
			return generate(std::stoull(argv[2]), argv[3]);
		if (mode == "cache" && argc == 3)
		{
			tarvic::gtf::GTFData const G(argv[2], 0);
			G.createCacheIf(argv[2], 0);
			// The next free ids serve as counts here; they go to standard error.
			std::cerr << "genes " << G.next_gene_id << " transcripts " << G.next_transcript_id << " exons " << G.next_exon_id
				<< " CDS " << G.next_cds_id << std::endl;
			return EXIT_SUCCESS;
		}
		if (mode == "parse" && argc == 3)
		{
			// The clock starts before construction, so reading the file counts as part of the
			// parse.
			auto const a = std::chrono::steady_clock::now();
			tarvic::gtf::GTFData const G(argv[2], 0);
			std::cout << seconds(a) << std::endl;
			return G.next_transcript_id ? EXIT_SUCCESS : EXIT_FAILURE;
		}
		if (mode == "load" && argc == 3)
		{
			// Opening the cache file is included in the time, while destroying G is not.
			auto const a = std::chrono::steady_clock::now();
			tarvic::aio::InputStreamInstance in(tarvic::gtf::GTFData::getCacheFileName(argv[2]));
			tarvic::gtf::GTFData G;
			G.deserialise(in);
			std::cout << seconds(a) << std::endl;
			return G.next_transcript_id ? EXIT_SUCCESS : EXIT_FAILURE;
		}
		std::cerr << "usage: gtf_cache_tool generate <transcripts> <out> | cache <gtf> | parse <gtf> | load <gtf>" << std::endl;
		return EXIT_FAILURE;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what();
		return EXIT_FAILURE;
	}
}
