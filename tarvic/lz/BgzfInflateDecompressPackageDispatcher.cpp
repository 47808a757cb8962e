/*
 * Inflates one block on a pool worker, working from a local copy of the package's result, and
 * passes that result on before giving the package back.
 */
#include <tarvic/lz/BgzfInflateDecompressPackageDispatcher.hpp>
#include <tarvic/parallel/ParallelAssert.hpp>

void tarvic::lz::BgzfInflateDecompressPackageDispatcher::dispatch(tarvic::parallel::SimpleThreadWorkPackage * P, tarvic::parallel::SimpleThreadPoolInterfaceEnqueTermInterface &)
{
	BgzfInflateDecompressPackage * BP = dynamic_cast<BgzfInflateDecompressPackage *>(P);
	TARVIC_PARALLEL_ASSERT(BP, "BIRP");

	result_type result = BP->result;
	// the package keeps no references while it waits on its free list
	BP->result = result_type();

	try
	{
		result.uncompressedsize = result.inflatebase->decompressBlock(result.data->begin(), result.blockinfo);
		decompressFinished.bgzfInflateDecompressPackageFinished(result);
	}
	catch (...)
	{
		// The package goes back on this path too, whether inflating or the finished callback
		// threw.
		packageReturn.bgzfInflateDecompressPackageReturn(BP);
		throw;
	}
	packageReturn.bgzfInflateDecompressPackageReturn(BP);
}
