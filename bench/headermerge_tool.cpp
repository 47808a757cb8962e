// Helper of bench/headermerge: merges coordinate-sorted BAM files through our coordinate merge
// (combined header with the reference-list merge, then the records) into one BAM file.
//   headermerge_tool <out.bam> <in.bam>...
#include <tarvic/alnio/BamMergeTemplate.hpp>
#include <tarvic/alnio/BamWriter.hpp>

#include <iostream>
#include <string>
#include <vector>

using namespace tarvic::alnio;

int main(int argc, char * argv[])
{
	if (argc < 3)
	{
		std::cerr << "usage: headermerge_tool <out.bam> <in.bam>..." << std::endl;
		return 1;
	}
	try
	{
		std::vector<BamAlignmentDecoderInfo> infos;
		for (int i = 2; i < argc; ++i)
			infos.push_back(BamAlignmentDecoderInfo(argv[i]));
		BamMergeCoordinate M(infos);
		BamWriter W(std::string(argv[1]), M.getHeader(), 6);
		while (M.readAlignment())
			W.writeAlignment(M.getAlignment());
		W.flush();
		return 0;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
