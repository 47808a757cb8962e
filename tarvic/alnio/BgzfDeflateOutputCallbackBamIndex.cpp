/*
 * Saves the collected index to a named file, choosing the format from the name's ending and
 * turning a failed stream into an exception.
 */
#include <tarvic/alnio/BgzfDeflateOutputCallbackBamIndex.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>

namespace tarvic
{
	namespace alnio
	{
		void BgzfDeflateOutputCallbackBamIndex::flush(std::string const & indexname)
		{
			bool const csi = indexname.size() >= 4 && indexname.compare(indexname.size() - 4, 4, ".csi") == 0;
			tarvic::aio::OutputStreamInstance out(indexname);
			generator.flush(out, csi);
			// Buffered bytes are pushed out before the test, so that a late write error is seen
			// too.
			out.flush();
			if (!out)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << "[E] failed to write index file " << indexname << std::endl;
				se.finish();
				throw se;
			}
		}
	}
}
