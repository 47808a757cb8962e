/*
 * BgzfInputContext: the shared state of a thread-pool BGZF reader: the stream object, the block
 * decoders (one per 64 KiB of the context size), data buffers and work packages (all recycled
 * through free lists), the read and inflate dispatchers registered with the pool, the reorder
 * heap and the output queue of inflated blocks in file order.
 *
 * init() queues the first read package. Blocks flow: read (serially, one dispatch at a time),
 * inflated (in parallel), reordered, appended to outputQueue in file order without gaps. The
 * consumer takes blocks from outputQueue and gives each back with returnBlock(), which recycles
 * its decoder and buffer; every capacity/4 returned blocks queue another read package until the
 * last block has passed the reorder heap.
 *
 * waitForPackages() blocks until no package of this context is queued or running on the pool, or
 * every worker of the pool has ended (a closed pool runs no more packages); a context on a shared
 * pool must not be destroyed before.
 */
#ifndef TARVIC_LZ_BGZFINPUTCONTEXT_HPP
#define TARVIC_LZ_BGZFINPUTCONTEXT_HPP

#include <tarvic/lz/BgzfInflateDecompressPackageDispatcher.hpp>
#include <tarvic/lz/BgzfInflateReadPackageDispatcher.hpp>
#include <tarvic/parallel/LockedBool.hpp>
#include <tarvic/parallel/SimpleThreadPool.hpp>
#include <tarvic/parallel/StdSpinLock.hpp>
#include <tarvic/parallel/StdSynchronousConditionQueue.hpp>
#include <tarvic/util/FiniteSizeHeap.hpp>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInputContext :
			public BgzfInflateReadPackageDispatcher::BgzfInflateReadPackageFinished,
			public BgzfInflateReadPackageDispatcher::BgzfInflateReadPackageReturn,
			public BgzfInflateDecompressPackageDispatcher::BgzfInflateDecompressPackageReturn,
			public BgzfInflateDecompressPackageDispatcher::BgzfInflateDecompressPackageFinished
		{
			typedef BgzfInputContext this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef BgzfInflateReadPackageDispatcher::BgzfInflateReadPackageResult result_type;
			typedef BgzfInflateReadPackageDispatcher::BgzfInflateReadPackage read_package_type;
			typedef BgzfInflateDecompressPackageDispatcher::BgzfInflateDecompressPackage decompress_package_type;
			typedef tarvic::parallel::LockedGrowingFreeList<read_package_type> read_package_free_list_type;
			typedef tarvic::parallel::LockedGrowingFreeList<decompress_package_type> decompress_package_free_list_type;

			tarvic::parallel::SimpleThreadPool & pool;
			tarvic::aio::InputStreamObjectAllocator streamAllocator;
			BgzfInflateReadPackageDispatcher::stream_free_list_type streamFreeList;
			BgzfInflateReadPackageDispatcher::decoder_free_list_type zfreelist;
			tarvic::util::AutoArrayCharBaseAllocator dataAllocator;
			BgzfInflateReadPackageDispatcher::data_free_list_type dataFreeList;
			read_package_free_list_type readPackageFreeList;
			decompress_package_free_list_type decompressPackageFreeList;
			uint64_t const readDispatcherId;
			uint64_t const decompressDispatcherId;
			BgzfInflateReadPackageDispatcher readDispatcher;
			BgzfInflateDecompressPackageDispatcher decompressDispatcher;
			tarvic::parallel::LockedBool eofSeen;
			std::atomic<uint64_t> returnedCount;
			tarvic::parallel::StdSpinLock returnedCountLock;
			tarvic::util::FiniteSizeHeap<result_type, std::less<result_type>> reorderHeap;
			std::atomic<uint64_t> nextOutputBlockId;
			tarvic::parallel::StdSpinLock reorderLock;
			tarvic::parallel::StdSynchronousConditionQueue<result_type> outputQueue;
			// packages enqueued and not yet handed back
			std::mutex packagesLock;
			std::condition_variable packagesCond;
			uint64_t packagesInFlight;

			BgzfInputContext(std::istream & in, tarvic::parallel::SimpleThreadPool & rpool, uint64_t const size);
			BgzfInputContext(BgzfInputContext const &) = delete;
			BgzfInputContext & operator=(BgzfInputContext const &) = delete;

			void init();
			void returnBlock(result_type & result);
			void waitForPackages();

			void bgzfInflateReadPackageFinished(result_type result) override;
			void bgzfInflateReadPackageReturn(read_package_type * package) override;
			void bgzfInflateDecompressPackageReturn(decompress_package_type * package) override;
			void bgzfInflateDecompressPackageFinished(result_type result) override;

			private:
			static uint64_t getNumDecoders(uint64_t const size);
			void enqueRead();
			void packageEnqueued();
			void packageDone();
		};
	}
}
#endif
