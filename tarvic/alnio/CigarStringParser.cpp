/*
 * Translates single steps between edit scripts and CIGAR codes for the two conversion templates of
 * the class, which call it once per run or pair.
 */
#include <tarvic/alnio/CigarStringParser.hpp>

namespace tarvic
{
	namespace alnio
	{
		int CigarStringParser::stepToCigarOp(step_type const s)
		{
			switch (s)
			{
				case trace_type::StepMatch: return TARVIC_ALNIO_CEQUAL;
				case trace_type::StepMismatch: return TARVIC_ALNIO_CDIFF;
				case trace_type::StepInsertion: return TARVIC_ALNIO_CINS;
				// Whatever is not one of the three steps above, deletion included, becomes D.
				default: return TARVIC_ALNIO_CDEL;
			}
		}

		bool CigarStringParser::cigarOpToStep(int const op, bool const ignoreUnknown, step_type & s)
		{
			switch (op)
			{
				case TARVIC_ALNIO_CINS: s = trace_type::StepInsertion; return true;
				case TARVIC_ALNIO_CDEL: s = trace_type::StepDeletion; return true;
				case TARVIC_ALNIO_CEQUAL: s = trace_type::StepMatch; return true;
				case TARVIC_ALNIO_CDIFF: s = trace_type::StepMismatch; return true;
				// None of these operations has a matching step; M, for one, does not tell match
				// from mismatch. When false is returned s is left unset, so callers may read it
				// only after true.
				case TARVIC_ALNIO_CMATCH: case TARVIC_ALNIO_CREF_SKIP: case TARVIC_ALNIO_CSOFT_CLIP:
				case TARVIC_ALNIO_CHARD_CLIP: case TARVIC_ALNIO_CPAD:
					if (ignoreUnknown)
						return false;
					else
					{
						tarvic::exception::TarvicException se;
						se.getStream() << "CigarStringParser::cigarToTrace(): unsupported CIGAR operation " << op << std::endl;
						se.finish();
						throw se;
					}
				default:
					return false;
			}
		}
	}
}
