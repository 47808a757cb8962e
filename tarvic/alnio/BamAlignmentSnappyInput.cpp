/*
 * Reads one length-prefixed record per call from the decompressed stream into the reused algn,
 * setting recordLength only once all its bytes have arrived.
 */
#include <tarvic/alnio/BamAlignmentSnappyInput.hpp>

bool tarvic::alnio::BamAlignmentSnappyInput::readAlignment()
{
	uint32_t length = 0;
	for (unsigned int i = 0; i < 4; ++i)
	{
		int const c = get();
		if (c < 0)
		{
			// End of data is normal only before the first length byte; after one to three bytes
			// the record is cut off.
			if (i == 0)
				return false;
			tarvic::exception::TarvicException se;
			se.getStream() << "BamAlignmentSnappyInput: EOF in record length field" << std::endl;
			se.finish();
			throw se;
		}
		length |= static_cast<uint32_t>(c) << (8 * i);
	}
	uint64_t const got = BamAlignment::readSized(*this, algn.data, length, false);
	if (got != length)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << "BamAlignmentSnappyInput: EOF in record of length " << length << std::endl;
		se.finish();
		throw se;
	}
	algn.recordLength = length;
	return true;
}
