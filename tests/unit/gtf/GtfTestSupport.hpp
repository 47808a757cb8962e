// Helpers shared by the annotation tests: GTF lines, a small GENCODE-style annotation, files in a
// scratch directory and the standard error of a call.
#ifndef TESTS_UNIT_GTF_GTFTESTSUPPORT_HPP
#define TESTS_UNIT_GTF_GTFTESTSUPPORT_HPP

#include "../ScratchDirectory.hpp"
#include "../lz/LzTestSupport.hpp"

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace gtftest
{
	// one GTF line with its line end
	inline std::string line(std::string const & chr, std::string const & feature, std::string const & start,
		std::string const & end, std::string const & strand, std::string const & frame, std::string const & attributes)
	{
		return chr + "\tTEST\t" + feature + "\t" + start + "\t" + end + "\t.\t" + strand + "\t" + frame + "\t" + attributes + "\n";
	}

	// Genes on chr10, chr2 and chr1 in this order; the first has two transcripts (tags, support
	// levels, CDS parts, a start codon line), the last none.
	inline std::string gencodeStyle()
	{
		std::string const g1 = "gene_id \"G1\"; transcript_id \"T1\"; gene_type \"protein_coding\"; gene_name \"A1\"; ";
		return
			"##description: generated for the annotation tests\n"
			"##format: gtf\n"
			+ line("chr10", "gene", "100", "900", "+", ".", "gene_id \"G1\"; gene_type \"protein_coding\"; gene_name \"A1\"; level 2;")
			+ line("chr10", "transcript", "100", "900", "+", ".", g1 + "level 2; transcript_support_level \"1\"; tag \"basic\"; tag \"CCDS\";")
			+ line("chr10", "exon", "100", "200", "+", ".", g1 + "exon_number 1; exon_id \"E1\"; level 2;")
			+ line("chr10", "CDS", "150", "200", "+", "0", g1 + "exon_number 1; exon_id \"E1\"; level 2;")
			+ line("chr10", "start_codon", "150", "152", "+", "0", g1 + "exon_number 1; exon_id \"E1\"; level 2;")
			+ line("chr10", "exon", "300", "900", "+", ".", g1 + "exon_number 2; exon_id \"E2\"; level 2;")
			+ line("chr10", "CDS", "300", "400", "+", "2", g1 + "exon_number 2; exon_id \"E2\"; level 2;")
			+ line("chr10", "UTR", "401", "900", "+", ".", g1 + "exon_number 2; exon_id \"E2\"; level 2;")
			+ line("chr10", "transcript", "100", "200", "+", ".", "gene_id \"G1\"; transcript_id \"T2\"; gene_name \"A1\"; transcript_support_level \"NA\";")
			+ line("chr10", "exon", "100", "200", "+", ".", "gene_id \"G1\"; transcript_id \"T2\"; gene_name \"A1\"; exon_number 1; exon_id \"E3\";")
			+ "\n"
			+ line("chr2", "gene", "50", "60", "-", ".", "gene_id \"G2\"; gene_name \"B2\";")
			+ line("chr2", "transcript", "50", "60", "-", ".", "gene_id \"G2\"; transcript_id \"T3\"; gene_name \"B2\";")
			+ line("chr2", "exon", "50", "60", "-", ".", "gene_id \"G2\"; transcript_id \"T3\"; gene_name \"B2\"; exon_number 1; exon_id \"E4\";")
			+ "# a comment between genes\n"
			+ line("chr1", "gene", "5", "9", "+", ".", "gene_id \"G3\"; gene_name \"C3\";");
	}

	using lztest::readFile;
	using lztest::run;
	using lztest::writeFile;

	// what f writes to standard error
	inline std::string stderrOf(std::function<void()> const & f)
	{
		std::ostringstream capture;
		std::streambuf * const old = std::cerr.rdbuf(capture.rdbuf());
		try
		{
			f();
		}
		catch (...)
		{
			std::cerr.rdbuf(old);
			throw;
		}
		std::cerr.rdbuf(old);
		return capture.str();
	}
}
#endif
