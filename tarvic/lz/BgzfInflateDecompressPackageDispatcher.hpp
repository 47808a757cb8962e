/*
 * BgzfInflateDecompressPackageDispatcher: the inflate step of the thread-pool BGZF reader, run on
 * a pool worker: inflates the block of a read result into its data buffer (the CRC is checked
 * while BgzfInflateBase::checkCrc is on), hands the result to the decompress-finished callback
 * and the package back through the return callback. Errors of decompressBlock are thrown on the
 * worker (the pool enters panic mode); the package is handed back first.
 */
#ifndef TARVIC_LZ_BGZFINFLATEDECOMPRESSPACKAGEDISPATCHER_HPP
#define TARVIC_LZ_BGZFINFLATEDECOMPRESSPACKAGEDISPATCHER_HPP

#include <tarvic/lz/BgzfInflateReadPackageDispatcher.hpp>

namespace tarvic
{
	namespace lz
	{
		struct BgzfInflateDecompressPackageDispatcher : public tarvic::parallel::SimpleThreadWorkPackageDispatcher
		{
			typedef BgzfInflateReadPackageDispatcher::BgzfInflateReadPackageResult result_type;

			struct BgzfInflateDecompressPackage : public tarvic::parallel::SimpleThreadWorkPackage
			{
				result_type result;
				char const * getPackageName() const override { return "BgzfInflateDecompressPackage"; }
			};

			struct BgzfInflateDecompressPackageReturn
			{
				virtual ~BgzfInflateDecompressPackageReturn() {}
				virtual void bgzfInflateDecompressPackageReturn(BgzfInflateDecompressPackage * package) = 0;
			};

			struct BgzfInflateDecompressPackageFinished
			{
				virtual ~BgzfInflateDecompressPackageFinished() {}
				virtual void bgzfInflateDecompressPackageFinished(result_type result) = 0;
			};

			BgzfInflateDecompressPackageReturn & packageReturn;
			BgzfInflateDecompressPackageFinished & decompressFinished;

			BgzfInflateDecompressPackageDispatcher(BgzfInflateDecompressPackageReturn & rpackageReturn, BgzfInflateDecompressPackageFinished & rdecompressFinished)
			: packageReturn(rpackageReturn), decompressFinished(rdecompressFinished) {}

			void dispatch(tarvic::parallel::SimpleThreadWorkPackage * P, tarvic::parallel::SimpleThreadPoolInterfaceEnqueTermInterface & pool) override;
		};
	}
}
#endif
