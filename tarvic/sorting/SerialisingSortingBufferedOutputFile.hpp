/*
 * SerialisingSortingBufferedOutputFile: external merge sort of serialisable records through
 * one temporary file.
 *
 * The constructor registers `filename` and `filename + "_merge"` as temporary files (before
 * either exists) and creates `filename`. put(v) adds a record. getMerger(...) (once) ends
 * writing, pre-merges the blocks down to at most maxfan and returns the owned reader of the
 * ascending sequence; the file stays on disk until its owner removes it (it is removed at
 * exit and on fatal signals in any case). writeSorted(out, ...) (once, instead of getMerger)
 * ends writing and writes all records in ascending order to out, as their serialised bytes;
 * when they all still sit in the sort buffer they go to out straight from it, without the
 * temporary file, otherwise through the merger. A failed write to out throws. Either way the
 * temporary file is left to its owner as with getMerger.
 *
 * The run size is given in bytes of the sort buffer (a plain number) or in records
 * (RecordsPerRun(n): every run holds n records, the last one fewer; the buffer grows to fit
 * them). Both constructors take (name, number, number); the tag tells them apart.
 *
 * reduce(inputs, output, ...) sorts all records of the input files (read until their end)
 * into output, through output + ".tmp", which it removes on success and on failure.
 * A record cut short in an input throws a TarvicException naming the file.
 *
 * sort(filename, records per run, ...) sorts a file of serialised records in place: it
 * registers filename + ".tmp" for removal, reduces the file into it and renames it over the
 * file. On failure the file is left as it was and the ".tmp" file is removed.
 */
#ifndef TARVIC_SORTING_SERIALISINGSORTINGBUFFEREDOUTPUTFILE_HPP
#define TARVIC_SORTING_SERIALISINGSORTINGBUFFEREDOUTPUTFILE_HPP

#include <tarvic/aio/SerialisingSortingBufferedOutput.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/sorting/SerialisingMergingReadBack.hpp>
#include <tarvic/sorting/SortIo.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarvic
{
	namespace sorting
	{
		template<typename data_type, typename order_type = std::less<data_type> >
		struct SerialisingSortingBufferedOutputFile
		{
			typedef SerialisingSortingBufferedOutputFile<data_type, order_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef tarvic::aio::SerialisingSortingBufferedOutput<data_type, order_type> writer_type;
			typedef typename writer_type::BlockDescriptor block_descriptor;
			typedef SerialisingMergingReadBack<data_type, order_type> merger_type;
			typedef typename merger_type::unique_ptr_type merger_ptr_type;

			static uint64_t getDefaultSortBlockSize() { return 1024ull * 1024ull; }
			static uint64_t getDefaultBackBlockSize() { return 1024; }
			static uint64_t getDefaultMaxFan() { return 16; }
			static uint64_t getDefaultSortThreads() { return 1; }
			static int getDefaultVerbose() { return 0; }
			static std::ostream * getDefaultVerbStr() { return nullptr; }

			order_type order;
			std::string filename;
			std::unique_ptr<std::ostream> OSI;
			std::unique_ptr<writer_type> SSBO;

			// a run size in records rather than in bytes of the sort buffer
			struct RecordsPerRun
			{
				uint64_t records;
				explicit RecordsPerRun(uint64_t const rrecords) : records(rrecords) {}
			};

			// the byte area a records-per-run buffer starts with
			static uint64_t getRecordsPerRunInitialBytes() { return 64 * 1024; }

			static std::string const & registerNames(std::string const & filename)
			{
				SortIo::registerTempFile(filename);
				SortIo::registerTempFile(filename + "_merge");
				return filename;
			}

			SerialisingSortingBufferedOutputFile(std::string const & rfilename, uint64_t const bufsize = getDefaultSortBlockSize(), uint64_t const sortthreads = getDefaultSortThreads())
			: order(), filename(registerNames(rfilename)), OSI(SortIo::openOutput(filename)), SSBO(new writer_type(*OSI, bufsize, order, sortthreads))
			{
			}

			SerialisingSortingBufferedOutputFile(std::string const & rfilename, RecordsPerRun const runsize, uint64_t const sortthreads = getDefaultSortThreads())
			: order(), filename(registerNames(rfilename)), OSI(SortIo::openOutput(filename)),
			  SSBO(new writer_type(*OSI, getRecordsPerRunInitialBytes(), order, sortthreads, checkRecordsPerRun(runsize.records)))
			{
			}

			void put(data_type const & v)
			{
				SSBO->put(v);
			}

			merger_ptr_type getMerger(
				uint64_t const backblocksize = getDefaultBackBlockSize(), uint64_t const maxfan = getDefaultMaxFan(),
				int const verbose = getDefaultVerbose(), std::ostream * verbstr = getDefaultVerbStr())
			{
				merger_type::checkParameters(backblocksize, maxfan);
				checkOpen("getMerger");
				SSBO->flush();
				std::vector<block_descriptor> blocks = SSBO->getBlockSizes();
				SSBO.reset();
				OSI->flush();
				if (!*OSI)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] SerialisingSortingBufferedOutputFile: failed to write " << filename << std::endl;
					se.finish();
					throw se;
				}
				OSI.reset();

				blocks = merger_type::premerge(filename, blocks, order, maxfan, backblocksize, verbose, verbstr);
				return merger_ptr_type(new merger_type(filename, blocks, order, backblocksize));
			}

			void writeSorted(std::ostream & out,
				uint64_t const backblocksize = getDefaultBackBlockSize(), uint64_t const maxfan = getDefaultMaxFan(),
				int const verbose = getDefaultVerbose(), std::ostream * verbstr = getDefaultVerbStr())
			{
				merger_type::checkParameters(backblocksize, maxfan);
				checkOpen("writeSorted");
				if (SSBO->getBlockSizes().empty())
				{
					// one block, still in memory: it is the sorted sequence
					SSBO->buffer.flushTo(out);
					SSBO.reset();
					OSI.reset();
				}
				else
				{
					merger_ptr_type merger(getMerger(backblocksize, maxfan, verbose, verbstr));
					data_type v;
					while (merger->getNext(v))
						v.serialise(out);
				}
				if (!out)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] SerialisingSortingBufferedOutputFile::writeSorted: failed to write the sorted records" << std::endl;
					se.finish();
					throw se;
				}
			}

			static void reduce(
				std::vector<std::string> const & inputs, std::string const & output,
				uint64_t const sortblocksize = getDefaultSortBlockSize(),
				uint64_t const backblocksize = getDefaultBackBlockSize(),
				uint64_t const maxfan = getDefaultMaxFan(),
				uint64_t const sortthreads = getDefaultSortThreads(),
				int const verbose = getDefaultVerbose(),
				std::ostream * verbstr = getDefaultVerbStr())
			{
				reduceRuns(inputs, output, sortblocksize, backblocksize, maxfan, sortthreads, verbose, verbstr);
			}

			static void reduce(
				std::vector<std::string> const & inputs, std::string const & output,
				RecordsPerRun const runsize,
				uint64_t const backblocksize = getDefaultBackBlockSize(),
				uint64_t const maxfan = getDefaultMaxFan(),
				uint64_t const sortthreads = getDefaultSortThreads(),
				int const verbose = getDefaultVerbose(),
				std::ostream * verbstr = getDefaultVerbStr())
			{
				reduceRuns(inputs, output, runsize, backblocksize, maxfan, sortthreads, verbose, verbstr);
			}

			static void sort(
				std::string const & filename,
				uint64_t const bufrecords,
				uint64_t const backblocksize = getDefaultBackBlockSize(),
				uint64_t const maxfan = getDefaultMaxFan(),
				uint64_t const sortthreads = getDefaultSortThreads(),
				int const verbose = getDefaultVerbose(),
				std::ostream * verbstr = getDefaultVerbStr())
			{
				std::string const tmp = filename + ".tmp";
				SortIo::registerTempFile(tmp);
				try
				{
					reduce(std::vector<std::string>(1, filename), tmp, RecordsPerRun(bufrecords), backblocksize, maxfan, sortthreads, verbose, verbstr);
					SortIo::renameFile(tmp, filename);
				}
				catch (...)
				{
					SortIo::removeFile(tmp);
					throw;
				}
			}

			private:
			static uint64_t checkRecordsPerRun(uint64_t const records)
			{
				if (!records)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] SerialisingSortingBufferedOutputFile: a run needs at least one record" << std::endl;
					se.finish();
					throw se;
				}
				return records;
			}

			// run_size_type: bytes of the sort buffer (uint64_t) or RecordsPerRun
			template<typename run_size_type>
			static void reduceRuns(
				std::vector<std::string> const & inputs, std::string const & output,
				run_size_type const runsize, uint64_t const backblocksize, uint64_t const maxfan,
				uint64_t const sortthreads, int const verbose, std::ostream * verbstr)
			{
				std::string const tmp = output + ".tmp";
				// registration happens in the sorting file's constructor
				try
				{
					unique_ptr_type sorter(new this_type(tmp, runsize, sortthreads));
					data_type v;
					for (auto const & name : inputs)
					{
						std::unique_ptr<std::istream> in(SortIo::openInput(name));
						while (*in && in->peek() != std::istream::traits_type::eof())
						{
							v.deserialise(*in);
							if (!*in)
							{
								tarvic::exception::TarvicException se;
								se.getStream() << "[E] SerialisingSortingBufferedOutputFile::reduce: failed to read record from " << name << std::endl;
								se.finish();
								throw se;
							}
							sorter->put(v);
						}
						if (in->bad())
						{
							tarvic::exception::TarvicException se;
							se.getStream() << "[E] SerialisingSortingBufferedOutputFile::reduce: failed to read " << name << std::endl;
							se.finish();
							throw se;
						}
					}

					std::unique_ptr<std::ostream> out(SortIo::openOutput(output));
					sorter->writeSorted(*out, backblocksize, maxfan, verbose, verbstr);
					out->flush();
					if (!*out)
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "[E] SerialisingSortingBufferedOutputFile::reduce: failed to write " << output << std::endl;
						se.finish();
						throw se;
					}
					out.reset();
					sorter.reset();
				}
				catch (...)
				{
					SortIo::removeFile(tmp);
					SortIo::removeFile(tmp + "_merge");
					throw;
				}
				SortIo::removeFile(tmp);
			}

			// the records can be taken once, by getMerger or by writeSorted
			void checkOpen(char const * const what) const
			{
				if (!SSBO)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "[E] SerialisingSortingBufferedOutputFile::" << what << ": called more than once" << std::endl;
					se.finish();
					throw se;
				}
			}
		};
	}
}
#endif
