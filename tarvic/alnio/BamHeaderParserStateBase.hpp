/*
 * BamHeaderParserStateBase: common base of incremental header parsers (no data).
 */
#ifndef TARVIC_ALNIO_BAMHEADERPARSERSTATEBASE_HPP
#define TARVIC_ALNIO_BAMHEADERPARSERSTATEBASE_HPP

namespace tarvic
{
	namespace alnio
	{
		struct BamHeaderParserStateBase
		{
			virtual ~BamHeaderParserStateBase() {}
		};
	}
}
#endif
