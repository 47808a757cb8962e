// variantrenamemap: reads a VCF text on standard input and writes it to standard output with
// its contig lines replaced by one line per record of a FASTA file (ID and length, FASTA order)
// and the contig of every data line renamed through a two-column map file (old TAB new; plain
// or gzip). A data line whose contig, after renaming, is no FASTA record is dropped with an
// error line on standard error. --gz writes BGZF.
//
// usage: variantrenamemap [--gz] ref.fa map <in.vcf >out.vcf
#include <orvane/Licensing.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/lz/PlainOrGzipStream.hpp>
#include <tarvic/util/ArgParser.hpp>
#include <tarvic/util/LineBuffer.hpp>
#include <tarvic/util/TabEntry.hpp>
#include <tarvic/vcf/FastAContigs.hpp>
#include <tarvic/vcf/VCFLineWriter.hpp>
#include <tarvic/vcf/VCFOutput.hpp>
#include <tarvic/vcf/VCFParser.hpp>

#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

static int getDefaultVerbose() { return 0; }

typedef std::map<std::string, std::string, std::less<>> rename_map_type;

// old name -> new name; empty lines and lines of fewer than two tab fields are skipped, a later
// line for one old name replaces an earlier one
static rename_map_type loadMap(std::string const & filename)
{
	tarvic::aio::InputStreamInstance file(filename);
	tarvic::lz::PlainOrGzipStream in(file, 64 * 1024, 64 * 1024);
	tarvic::util::LineBuffer lines(in, 4096);
	tarvic::util::TabEntry<'\t', '"', '\\'> T;
	rename_map_type M;
	char const * a = nullptr;
	char const * e = nullptr;
	while (lines.getline(a, e))
	{
		T.parse(a, a, e);
		if (T.size() >= 2)
			M[T.getString(0, a)] = T.getString(1, a);
	}
	return M;
}

static int variantrenamemap(tarvic::util::ArgParser const & arg, std::istream & in, std::ostream & out)
{
	bool const gz = arg.argPresent("gz");
	tarvic::vcf::VCFParser P(in);

	if (arg.size() < 2)
	{
		std::cerr << "[E] usage: " << arg.programname << " <in.fa> <in.map> <in.vcf" << std::endl;
		return 1;
	}

	std::vector<tarvic::alnio::Chromosome> const chromosomes = tarvic::vcf::FastAContigs::load(arg[0], std::cerr);
	rename_map_type const M = loadMap(arg[1]);
	P.setChromosomeVector(chromosomes);

	tarvic::vcf::VCFOutput::run(out, gz, [&](std::ostream & output) {
		P.printText(output);
		std::pair<std::vector<std::string>, tarvic::vcf::VCFParser::trie_ptr_type> const NT = P.getContigNamesAndTrie();
		tarvic::vcf::VCFParser::trie_type const & trie = *NT.second;

		tarvic::vcf::VCFLineWriter W(output);
		// lines of one contig come in runs: the renaming of the last input contig is kept
		std::string lastIn, lastOut;
		bool lastKnown = false, haveLast = false;
		for (std::pair<tarvic::vcf::VCFParser::tab_entry_type const *, char const *> R; (R = P.readEntry()).first;)
		{
			tarvic::vcf::VCFParser::tab_entry_type const & T = *R.first;
			char const * const L = R.second;
			std::pair<char const *, char const *> const F0 = T.get(0, L);
			if (!haveLast || lastIn.compare(0, std::string::npos, F0.first, F0.second - F0.first) != 0)
			{
				lastIn.assign(F0.first, F0.second);
				auto const it = M.find(std::string_view(F0.first, F0.second - F0.first));
				lastOut = (it != M.end()) ? it->second : lastIn;
				lastKnown = trie.searchCompleteNoFailure(lastOut.begin(), lastOut.end()) >= 0;
				haveLast = true;
			}
			if (!lastKnown)
			{
				std::cerr << "[E] sequence " << lastOut << " does not appear in FastA file provided" << std::endl;
				continue;
			}
			W.append(lastOut);
			W.append(L + T[0].second, L + T[T.size() - 1].second);
			W.endLineCounted(std::cerr);
		}
		W.flush();
	});
	return 0;
}

int main(int argc, char * argv[])
{
	try
	{
		std::ios::sync_with_stdio(false);
		typedef tarvic::util::ArgParser::ArgumentDefinition D;
		std::vector<D> const definitions{
			D("", "version", true),
			D("v", "verbose", true),
			D("h", "help", true),
			D("", "gz", false)
		};
		tarvic::util::ArgParser const arg(argc, argv, definitions);

		if (arg.uniqueArgPresent("version"))
		{
			std::cerr << orvane::Licensing::license();
			return 0;
		}
		if (arg.uniqueArgPresent("help"))
		{
			std::cerr << orvane::Licensing::license() << std::endl;
			std::cerr << "Options:" << std::endl << std::endl;
			orvane::Licensing::printMap(std::cerr, { { "-v/--verbose <[" + std::to_string(getDefaultVerbose()) + "]>", "print progress report (default: 1)" } });
			std::cerr << std::endl;
			return 0;
		}
		return variantrenamemap(arg, std::cin, std::cout);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
