/*
 * VCFOutput: the output frame of the VCF programs.
 *
 * run(out, gz, write): calls write(stream) with out itself, or with a BGZF stream over out
 * (default level) when gz is true; the BGZF stream is then flushed and given its end-of-file
 * block. Last, out is flushed and checked: a failed output throws a TarvicException
 * "[E] failed to write VCF output\n". An exception from write leaves a BGZF output without its
 * end-of-file block, so a failed run never looks complete.
 */
#ifndef TARVIC_VCF_VCFOUTPUT_HPP
#define TARVIC_VCF_VCFOUTPUT_HPP

#include <tarvic/lz/BgzfOutputStream.hpp>
#include <tarvic/lz/DeflateDefaults.hpp>
#include <tarvic/vcf/VCFLineWriter.hpp>

#include <ostream>

namespace tarvic
{
	namespace vcf
	{
		struct VCFOutput
		{
			template<typename write_type>
			static void run(std::ostream & out, bool const gz, write_type write)
			{
				if (gz)
				{
					tarvic::lz::BgzfOutputStream B(out, tarvic::lz::DeflateDefaults::getDefaultLevel());
					write(static_cast<std::ostream &>(B));
					B.flush();
					B.addEOFBlock();
				}
				else
					write(out);
				out.flush();
				VCFLineWriter::check(out);
			}
		};
	}
}
#endif
