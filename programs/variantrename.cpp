// variantrename: reads a VCF text on standard input and writes it to standard output with its
// contig lines replaced by one line per record of a FASTA file (ID and length, FASTA order).
// Data lines pass unchanged, but the contig of each must be a FASTA record: the first that is
// not ends the run with an error. gz=1 writes BGZF.
//
// usage: variantrename ref.fa [gz=1] <in.vcf >out.vcf
#include <orvane/KeyValueProgram.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/vcf/FastAContigs.hpp>
#include <tarvic/vcf/VCFLineWriter.hpp>
#include <tarvic/vcf/VCFOutput.hpp>
#include <tarvic/vcf/VCFParser.hpp>

#include <iostream>
#include <string>
#include <vector>

static int getDefaultVerbose() { return 0; }

static int variantrename(tarvic::util::ArgInfo const & arginfo, std::istream & in, std::ostream & out)
{
	bool const gz = arginfo.getValue<int>("gz", 0) != 0;
	tarvic::vcf::VCFParser P(in);

	if (arginfo.getNumRestArgs() < 1)
	{
		std::cerr << "[E] usage: " << arginfo.programName << " <in.fa> <in.vcf" << std::endl;
		return 1;
	}

	P.setChromosomeVector(tarvic::vcf::FastAContigs::load(arginfo.getUnparsedRestArg(0), std::cerr));

	tarvic::vcf::VCFOutput::run(out, gz, [&](std::ostream & output) {
		P.printText(output);
		std::pair<std::vector<std::string>, tarvic::vcf::VCFParser::trie_ptr_type> const NT = P.getContigNamesAndTrie();
		tarvic::vcf::VCFParser::trie_type const & trie = *NT.second;

		tarvic::vcf::VCFLineWriter W(output);
		std::string last; // the contig of the line before, known to be a FASTA record
		bool haveLast = false;
		for (std::pair<tarvic::vcf::VCFParser::tab_entry_type const *, char const *> R; (R = P.readEntry()).first;)
		{
			tarvic::vcf::VCFParser::tab_entry_type const & T = *R.first;
			char const * const L = R.second;
			std::pair<char const *, char const *> const F0 = T.get(0, L);
			if (!haveLast || last.compare(0, std::string::npos, F0.first, F0.second - F0.first) != 0)
			{
				if (trie.searchCompleteNoFailure(F0.first, F0.second) < 0)
				{
					// what was written so far stays on the output; a BGZF output lacks its end
					W.flush();
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] sequence " << std::string(F0.first, F0.second) << " does not appear in FastA file provided" << std::endl;
					se.finish();
					throw se;
				}
				last.assign(F0.first, F0.second);
				haveLast = true;
			}
			W.append(L, L + T[T.size() - 1].second);
			W.endLineCounted(std::cerr);
		}
		W.flush();
	});
	return 0;
}

int main(int argc, char * argv[])
{
	std::ios::sync_with_stdio(false);
	return orvane::KeyValueProgram::run(argc, argv,
		[]() {
			return orvane::KeyValueProgram::entries_type{
				{ "verbose=<[" + std::to_string(getDefaultVerbose()) + "]>", "print progress report (default: 1)" } };
		},
		[](tarvic::util::ArgInfo const & arginfo) { return variantrename(arginfo, std::cin, std::cout); },
		{ "gz" });
}
