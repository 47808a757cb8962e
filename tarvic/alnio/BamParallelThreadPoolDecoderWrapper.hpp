/*
 * BamParallelThreadPoolDecoderWrapper: a BAM reader whose BGZF blocks are read and inflated on a
 * thread pool (BgzfInflateThreadPoolReader), with the opened input file when given a name.
 * The pool is either started by the reader (a thread count) or shared (a SimpleThreadPool,
 * not owned). With a copy stream (not owned) the uncompressed input is copied there as it is
 * loaded. Members go in reverse order: reader, decompressor, file. Errors are those of the
 * thread-pool reader and of the BAM reader.
 */
#ifndef TARVIC_ALNIO_BAMPARALLELTHREADPOOLDECODERWRAPPER_HPP
#define TARVIC_ALNIO_BAMPARALLELTHREADPOOLDECODERWRAPPER_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/alnio/BamAlignmentDecoderWrapper.hpp>
#include <tarvic/alnio/BamDecoderTemplate.hpp>
#include <tarvic/lz/BgzfInflateThreadPoolReader.hpp>
#include <tarvic/parallel/SimpleThreadPool.hpp>

#include <istream>
#include <memory>
#include <ostream>

namespace tarvic
{
	namespace alnio
	{
		struct BamParallelThreadPoolDecoderWrapper : public BamAlignmentDecoderWrapper
		{
			typedef BamDecoderTemplate<tarvic::lz::BgzfInflateThreadPoolReader> decoder_type;

			private:
			std::unique_ptr<tarvic::aio::InputStreamInstance> ISI;
			std::istream & in;
			tarvic::lz::BgzfInflateThreadPoolReader bgzf;
			decoder_type decoder;

			public:
			BamParallelThreadPoolDecoderWrapper(std::unique_ptr<tarvic::aio::InputStreamInstance> & rISI, uint64_t const threads, bool const putrank = false)
			: ISI(std::move(rISI)), in(*ISI), bgzf(in, threads), decoder(bgzf, putrank) {}
			BamParallelThreadPoolDecoderWrapper(std::istream & rin, uint64_t const threads, bool const putrank = false)
			: in(rin), bgzf(in, threads), decoder(bgzf, putrank) {}
			BamParallelThreadPoolDecoderWrapper(std::istream & rin, std::ostream & copy, uint64_t const threads, bool const putrank = false)
			: in(rin), bgzf(in, threads, &copy), decoder(bgzf, putrank) {}

			BamParallelThreadPoolDecoderWrapper(std::unique_ptr<tarvic::aio::InputStreamInstance> & rISI, tarvic::parallel::SimpleThreadPool & STP, bool const putrank = false)
			: ISI(std::move(rISI)), in(*ISI), bgzf(in, STP), decoder(bgzf, putrank) {}
			BamParallelThreadPoolDecoderWrapper(std::istream & rin, tarvic::parallel::SimpleThreadPool & STP, bool const putrank = false)
			: in(rin), bgzf(in, STP), decoder(bgzf, putrank) {}
			BamParallelThreadPoolDecoderWrapper(std::istream & rin, std::ostream & copy, tarvic::parallel::SimpleThreadPool & STP, bool const putrank = false)
			: in(rin), bgzf(in, STP, &copy), decoder(bgzf, putrank) {}

			BamAlignmentDecoder & getDecoder() override { return decoder; }
		};
	}
}
#endif
