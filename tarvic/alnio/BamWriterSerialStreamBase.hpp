/*
 * BamWriterSerialStreamBase: the output stream (owned when opened by name) and the serial BGZF
 * writer on it. flush() writes the remaining data and the end-of-file block and flushes the
 * stream; it throws a TarvicException when the stream failed. Only a successful flush() writes
 * the end-of-file block; the destructor writes nothing more and never throws.
 */
#ifndef TARVIC_ALNIO_BAMWRITERSERIALSTREAMBASE_HPP
#define TARVIC_ALNIO_BAMWRITERSERIALSTREAMBASE_HPP

#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/BgzfDeflate.hpp>

#include <memory>
#include <ostream>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamWriterSerialStreamBase
		{
			typedef tarvic::lz::BgzfDeflate<std::ostream> bgzf_type;

			private:
			std::unique_ptr<tarvic::aio::OutputStreamInstance> PCOS;
			std::ostream & COS;
			bgzf_type bgzf;
			bool finished;

			public:
			BamWriterSerialStreamBase(std::ostream & out, int const level = -1)
			: COS(out), bgzf(COS, level, false), finished(false) {}
			BamWriterSerialStreamBase(std::string const & filename, int const level = -1)
			: PCOS(new tarvic::aio::OutputStreamInstance(filename)), COS(*PCOS), bgzf(COS, level, false), finished(false) {}
			~BamWriterSerialStreamBase() {}

			bgzf_type & getStream() { return bgzf; }
			bool isFinished() const { return finished; }

			void flush()
			{
				if (finished)
					return;
				bgzf.addEOFBlock();
				COS.flush();
				if (!COS)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BamWriter: failed to flush the output stream" << std::endl;
					se.finish();
					throw se;
				}
				finished = true;
			}
		};

		// holds the stream base so that a writer can list it as its first base class
		struct BamWriterSerialStreamBaseWrapper
		{
			BamWriterSerialStreamBase streambase;

			BamWriterSerialStreamBaseWrapper(std::ostream & out, int const level = -1) : streambase(out, level) {}
			BamWriterSerialStreamBaseWrapper(std::string const & filename, int const level = -1) : streambase(filename, level) {}
		};
	}
}
#endif
