/*
 * CollatingBamDecoderAlignmentInputCallback: sees every record the collating decoder takes from
 * its input, in input order, excluded records included, each exactly once (also when the record
 * is put back and read again). The record is valid only during the call.
 *
 * A callback may also have a batch form (hasBatchForm() true), which a decoder that reads in
 * batches (BackgroundAlignmentDecoder) uses instead of operator(): prepareBatch() turns the
 * records of one batch into bytes (const, on any thread, for several batches at once; out is
 * cleared first and keeps its capacity), putBatch() then takes those bytes on one thread, batch
 * after batch in input order. The result must be what operator() would have made of the same
 * records one by one. prepareBatch() may see the records with the decoder's rank tag ("ZR")
 * already put, so a callback with a batch form must not depend on that tag.
 */
#ifndef TARVIC_ALNIO_COLLATINGBAMDECODERALIGNMENTINPUTCALLBACK_HPP
#define TARVIC_ALNIO_COLLATINGBAMDECODERALIGNMENTINPUTCALLBACK_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <cstdint>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct CollatingBamDecoderAlignmentInputCallback
		{
			virtual ~CollatingBamDecoderAlignmentInputCallback() {}
			virtual void operator()(BamAlignment const & A) = 0;
			virtual bool hasBatchForm() const { return false; }
			virtual void prepareBatch(BamAlignment const * /* R */, uint64_t /* n */, std::vector<char> & out) const { out.clear(); }
			virtual void putBatch(char const * /* p */, uint64_t /* n */) {}
		};
	}
}
#endif
