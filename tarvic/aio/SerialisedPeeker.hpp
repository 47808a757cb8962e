/*
 * SerialisedPeeker: reads a file of serialised records (a type with deserialise(std::istream &))
 * strictly forwards, with a look-ahead of one record.
 *
 * SerialisedPeeker(filename) opens the file (the stream layer throws a TarvicException when it
 * cannot). peekNext(d): copies the next record to d without consuming it; false at the end of the
 * file. getNext(d): the same, consuming the record. A file that ends inside a record (its length
 * is not a whole number of records) throws a TarvicException naming the file rather than ending
 * early; so does a read error. The peeker owns its stream and closes it on destruction; it
 * belongs to one thread.
 */
#ifndef TARVIC_AIO_SERIALISEDPEEKER_HPP
#define TARVIC_AIO_SERIALISEDPEEKER_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <istream>
#include <memory>
#include <string>

namespace tarvic
{
	namespace aio
	{
		template<typename _data_type>
		struct SerialisedPeeker
		{
			typedef _data_type data_type;
			typedef SerialisedPeeker<data_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			private:
			std::string filename;
			std::unique_ptr<tarvic::aio::InputStreamInstance> ISI;
			std::istream & in;
			data_type slot;
			bool slotfull;

			// false at the end of the file; a record cut short throws
			bool readRecord(data_type & d)
			{
				if (in.peek() == std::istream::traits_type::eof())
					return false;
				d.deserialise(in);
				if (!in)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] SerialisedPeeker: file " << filename << " ends inside a record (truncated file?)" << std::endl;
					se.finish();
					throw se;
				}
				return true;
			}

			public:
			SerialisedPeeker(std::string const & rfilename)
			: filename(rfilename), ISI(new tarvic::aio::InputStreamInstance(filename)), in(*ISI), slot(), slotfull(false)
			{
			}

			std::string const & getFileName() const { return filename; }

			bool peekNext(data_type & d)
			{
				if (!slotfull)
					slotfull = readRecord(slot);
				if (slotfull)
				{
					d = slot;
					return true;
				}
				return false;
			}

			bool getNext(data_type & d)
			{
				if (slotfull)
				{
					d = slot;
					slotfull = false;
					return true;
				}
				return readRecord(d);
			}
		};
	}
}
#endif
