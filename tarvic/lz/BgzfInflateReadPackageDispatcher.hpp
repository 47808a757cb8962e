/*
 * BgzfInflateReadPackageDispatcher: the read step of the thread-pool BGZF reader, run on a pool
 * worker. It takes the one stream object and a free block decoder and reads blocks into
 * decoders while both are there; each block read goes to the read-finished callback as a
 * BgzfInflateReadPackageResult. Only one dispatch reads at a time: a dispatch that finds the
 * stream taken notes a pending refill, which the reading dispatch runs before it lets go of
 * the stream, so no refill is lost. The package goes back through the return callback.
 *
 * Errors (thrown on the worker, so the pool enters panic mode): an input that is at its end
 * before any block was read, "[E] unexpected EOF in tarvic:lz::BgzfInflateReadPackageDispatcher::dispatch";
 * the errors of BgzfInflateBase::readBlock for a cut or malformed block; an input that ends
 * after a block that is not the empty end-of-file block gets the error the serial reader gives
 * for it (a missing end-of-file block).
 */
#ifndef TARVIC_LZ_BGZFINFLATEREADPACKAGEDISPATCHER_HPP
#define TARVIC_LZ_BGZFINFLATEREADPACKAGEDISPATCHER_HPP

#include <tarvic/aio/InputStreamObjectAllocator.hpp>
#include <tarvic/aio/InputStreamObjectTypeInfo.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/lz/BgzfInflateBase.hpp>
#include <tarvic/lz/BgzfInflateBaseAllocator.hpp>
#include <tarvic/lz/BgzfInflateBaseTypeInfo.hpp>
#include <tarvic/parallel/LockedFreeList.hpp>
#include <tarvic/parallel/LockedGrowingFreeList.hpp>
#include <tarvic/parallel/SimpleThreadWorkPackage.hpp>
#include <tarvic/parallel/SimpleThreadWorkPackageDispatcher.hpp>
#include <tarvic/util/AutoArrayCharBaseAllocator.hpp>
#include <tarvic/util/AutoArrayCharBaseTypeInfo.hpp>
#include <atomic>
#include <memory>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateReadPackageDispatcher : public tarvic::parallel::SimpleThreadWorkPackageDispatcher
		{
			typedef tarvic::parallel::LockedFreeList<tarvic::aio::InputStreamObject,
				tarvic::aio::InputStreamObjectAllocator, tarvic::aio::InputStreamObjectTypeInfo> stream_free_list_type;
			typedef tarvic::parallel::LockedFreeList<BgzfInflateBase,
				BgzfInflateBaseAllocator, BgzfInflateBaseTypeInfo> decoder_free_list_type;
			typedef std::shared_ptr<tarvic::autoarray::AutoArray<char>> data_pointer_type;
			typedef tarvic::parallel::LockedGrowingFreeList<tarvic::autoarray::AutoArray<char>,
				tarvic::util::AutoArrayCharBaseAllocator, tarvic::util::AutoArrayCharBaseTypeInfo> data_free_list_type;

			// one block: its decoder (holding the compressed bytes), sizes, position and data buffer
			struct BgzfInflateReadPackageResult
			{
				std::shared_ptr<BgzfInflateBase> inflatebase;
				BgzfInflateBase::BaseBlockInfo blockinfo;
				uint64_t streamid;
				uint64_t blockid;
				data_pointer_type data;
				uint64_t uncompressedsize;
				bool last;

				BgzfInflateReadPackageResult() : inflatebase(), blockinfo(), streamid(0), blockid(0), data(), uncompressedsize(0), last(false) {}
				BgzfInflateReadPackageResult(std::shared_ptr<BgzfInflateBase> rinflatebase, BgzfInflateBase::BaseBlockInfo const & rblockinfo,
					uint64_t const rstreamid, uint64_t const rblockid, data_pointer_type rdata, bool const rlast)
				: inflatebase(rinflatebase), blockinfo(rblockinfo), streamid(rstreamid), blockid(rblockid), data(rdata), uncompressedsize(0), last(rlast) {}

				bool operator<(BgzfInflateReadPackageResult const & o) const { return blockid < o.blockid; }
			};

			struct BgzfInflateReadPackage : public tarvic::parallel::SimpleThreadWorkPackage
			{
				char const * getPackageName() const override { return "BgzfInflateReadPackage"; }
			};

			struct BgzfInflateReadPackageFinished
			{
				virtual ~BgzfInflateReadPackageFinished() {}
				virtual void bgzfInflateReadPackageFinished(BgzfInflateReadPackageResult result) = 0;
			};

			struct BgzfInflateReadPackageReturn
			{
				virtual ~BgzfInflateReadPackageReturn() {}
				virtual void bgzfInflateReadPackageReturn(BgzfInflateReadPackage * package) = 0;
			};

			stream_free_list_type & streamFreeList;
			decoder_free_list_type & inflateBaseFreeList;
			data_free_list_type & dataFreeList;
			BgzfInflateReadPackageFinished & readFinished;
			BgzfInflateReadPackageReturn & packageReturn;
			// a read dispatch found the stream taken: the reading dispatch reads again before it ends
			std::atomic<bool> refillPending;

			BgzfInflateReadPackageDispatcher(stream_free_list_type & rstreamFreeList, decoder_free_list_type & rinflateBaseFreeList,
				data_free_list_type & rdataFreeList, BgzfInflateReadPackageFinished & rreadFinished, BgzfInflateReadPackageReturn & rpackageReturn)
			: streamFreeList(rstreamFreeList), inflateBaseFreeList(rinflateBaseFreeList), dataFreeList(rdataFreeList),
			  readFinished(rreadFinished), packageReturn(rpackageReturn), refillPending(false)
			{
			}

			void dispatch(tarvic::parallel::SimpleThreadWorkPackage * P, tarvic::parallel::SimpleThreadPoolInterfaceEnqueTermInterface & pool) override;

			private:
			// reads blocks while decoders are free; the stream object is held on entry and given back on return
			void readBlocks(tarvic::aio::InputStreamObject::shared_ptr_type stream);
		};
	}
}
#endif
