/*
 * BamWriter: the serial BAM writer (BGZF compression on the caller's thread), on a stream or on
 * a file opened by name. Call flush() to complete the file; the callbacks (not owned) hold
 * their final results after that.
 */
#ifndef TARVIC_ALNIO_BAMWRITER_HPP
#define TARVIC_ALNIO_BAMWRITER_HPP

#include <tarvic/alnio/BamWriterSerialStreamBase.hpp>
#include <tarvic/alnio/BamWriterTemplate.hpp>
#include <tarvic/lz/DeflateDefaults.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamWriter : public BamWriterSerialStreamBaseWrapper, public BamWriterTemplate<BamWriterSerialStreamBase>
		{
			typedef BamWriter this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			// the zlib default level (-1)
			static int getDefaultCompression() { return tarvic::lz::DeflateDefaults::getDefaultLevel(); }

			BamWriter(std::ostream & out, BamHeader const & header, int const level = -1,
				std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks = nullptr)
			: BamWriterSerialStreamBaseWrapper(out, level), BamWriterTemplate<BamWriterSerialStreamBase>(BamWriterSerialStreamBaseWrapper::streambase, header, callbacks) {}

			BamWriter(std::string const & filename, BamHeader const & header, int const level = -1,
				std::vector<tarvic::lz::BgzfDeflateOutputCallback *> const * callbacks = nullptr)
			: BamWriterSerialStreamBaseWrapper(filename, level), BamWriterTemplate<BamWriterSerialStreamBase>(BamWriterSerialStreamBaseWrapper::streambase, header, callbacks) {}
		};
	}
}
#endif
