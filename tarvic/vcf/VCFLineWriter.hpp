/*
 * VCFLineWriter: collects output lines in one reused buffer and hands it to a std::ostream (not
 * owned) in large writes. flush() writes what is collected and throws a TarvicException
 * "[E] failed to write VCF output\n" when the stream has failed, so a run stops at the first
 * failed write instead of reading its input to the end. The destructor writes nothing: callers
 * flush() after their last line.
 * endLineCounted(log): endLine(), counting the line; every 1,048,576th line writes "[V] " and the
 * count to log. check(out): throws the error above when out has failed.
 */
#ifndef TARVIC_VCF_VCFLINEWRITER_HPP
#define TARVIC_VCF_VCFLINEWRITER_HPP

#include <tarvic/exception/TarvicException.hpp>

#include <cstdint>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace vcf
	{
		struct VCFLineWriter
		{
			private:
			std::ostream & out;
			std::string buffer;
			uint64_t lines = 0;

			public:
			explicit VCFLineWriter(std::ostream & rout) : out(rout) { buffer.reserve(1u << 17); }
			VCFLineWriter(VCFLineWriter const &) = delete;
			VCFLineWriter & operator=(VCFLineWriter const &) = delete;

			void put(char const c) { buffer.push_back(c); }
			void append(char const * a, char const * e) { buffer.append(a, e - a); }
			void append(std::string const & s) { buffer.append(s); }
			void endLine()
			{
				buffer.push_back('\n');
				if (buffer.size() >= (1u << 16))
					flush();
			}
			void endLineCounted(std::ostream & log)
			{
				endLine();
				if ((++lines & ((uint64_t(1) << 20) - 1)) == 0)
					log << "[V] " << lines << std::endl;
			}
			void flush()
			{
				out.write(buffer.data(), buffer.size());
				buffer.clear();
				check(out);
			}
			static void check(std::ostream & out)
			{
				if (!out)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] failed to write VCF output" << std::endl;
					se.finish();
					throw se;
				}
			}
		};
	}
}
#endif
