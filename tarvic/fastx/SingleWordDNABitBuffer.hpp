/*
 * SingleWordDNABitBuffer: a k-mer of up to 32 bases packed into one 64-bit word, two bits per
 * base (codes A = 0, C = 1, G = 2, T = 3), the newest base in the two lowest bits.
 *
 * The constructor throws a TarvicException for k above 32. pushBackUnmasked shifts the buffer
 * two bits up and adds the code; pushBackMasked also cuts the buffer to the last k bases. Both
 * throw for a code above 3. toString() is the runtime printer's text (one digit 0-3 per base,
 * oldest first); toStringDNA() the same with the digits turned into A, C, G, T.
 */
#ifndef TARVIC_FASTX_SINGLEWORDDNABITBUFFER_HPP
#define TARVIC_FASTX_SINGLEWORDDNABITBUFFER_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/math/lowbits.hpp>

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		struct SingleWordDNABitBuffer
		{
			typedef uint64_t data_type;

			uint32_t k;
			uint32_t width;
			uint32_t shift;
			data_type mask;
			data_type buffer;

			static uint32_t getMaxBases() { return 32; }

			explicit SingleWordDNABitBuffer(uint32_t const rk)
			: k(checkBases(rk)), width(2 * k), shift(width - 2), mask(tarvic::math::lowbits(width)), buffer(0) {}

			void reset() { buffer = 0; }

			void pushBackUnmasked(data_type const code)
			{
				if (code > 3)
					invalidSymbol("SingleWordDNABitBuffer::pushBackUnmasked(): invalid symbol ", code);
				buffer = (buffer << 2) | code;
			}

			void pushBackMasked(data_type const code)
			{
				if (code > 3)
					invalidSymbol("SingleWordDNABitBuffer::pushBackMasked(): invalid symbol ", code);
				buffer = ((buffer << 2) | code) & mask;
			}

			std::string toString() const;
			std::string toStringDNA() const;

			private:
			static uint32_t checkBases(uint32_t const rk)
			{
				if (rk > getMaxBases())
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "Cannot handle " << rk << " > " << getMaxBases() << " bases in SingleWordDNABitBuffer.";
					lme.finish();
					throw lme;
				}
				return rk;
			}

			[[noreturn]] static void invalidSymbol(char const * text, data_type const code)
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << text << code << std::endl;
				lme.finish();
				throw lme;
			}
		};
	}
}
#endif
