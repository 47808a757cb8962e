/*
 * SnappyFileOutputStream: snappy block file written to a named file (OutputStreamInstance).
 * put/write as SnappyOutputStream; flush() writes the pending block, flushes the file and throws
 * a TarvicException when either fails. The destructor writes the pending block and closes the
 * file, never throwing; call flush() before to learn of errors.
 */
#ifndef TARVIC_LZ_SNAPPYFILEOUTPUTSTREAM_HPP
#define TARVIC_LZ_SNAPPYFILEOUTPUTSTREAM_HPP

#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/lz/SnappyOutputStream.hpp>
#include <memory>
#include <string>

namespace tarvic
{
	namespace lz
	{
		struct SnappyFileOutputStream : public tarvic::aio::OutputStreamInstance
		{
			typedef SnappyFileOutputStream this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			SnappyOutputStream<tarvic::aio::OutputStreamInstance> snappy;

			SnappyFileOutputStream(std::string const & filename, uint64_t const bufsize = 64 * 1024)
			: tarvic::aio::OutputStreamInstance(filename), snappy(*this, bufsize)
			{
			}

			void put(int const c) { snappy.put(c); }
			void write(char const * p, uint64_t const n) { snappy.write(p, n); }

			void flush()
			{
				snappy.flush();
				tarvic::aio::OutputStreamInstance::flush();
				if (!static_cast<std::ostream &>(*this))
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "Failed to flush SnappyOutputStream." << std::endl;
					se.finish();
					throw se;
				}
			}

			std::pair<uint64_t, uint64_t> getOffset() const { return snappy.getOffset(); }
		};
	}
}
#endif
