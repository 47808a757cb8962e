/*
 * BamAuxFilterVector: a set of auxiliary-field tags, one bit per possible tag (65,536 bits,
 * tag (c0, c1) is bit (c0 << 8) | c1), all clear at construction.
 * set(string) throws a TarvicException for a string whose length is not 2.
 */
#ifndef TARVIC_ALNIO_BAMAUXFILTERVECTOR_HPP
#define TARVIC_ALNIO_BAMAUXFILTERVECTOR_HPP

#include <tarvic/bitio/BitVectorTemplate.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstdint>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct BamAuxFilterVector
		{
			typedef BamAuxFilterVector this_type;

			private:
			tarvic::bitio::BitVectorTemplate<uint64_t> B;

			static unsigned int index(uint8_t const c0, uint8_t const c1)
			{
				return (static_cast<unsigned int>(c0) << 8) | static_cast<unsigned int>(c1);
			}

			public:
			BamAuxFilterVector() : B(65536) {}

			void set(uint8_t const c0, uint8_t const c1)
			{
				B.set(index(c0, c1), true);
			}

			void set(char const c0, char const c1) { set(static_cast<uint8_t>(c0), static_cast<uint8_t>(c1)); }

			void set(std::string const & s)
			{
				if (s.size() != 2)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "BamAuxFilterVector called for string which is not of length 2: " << s << std::endl;
					se.finish();
					throw se;
				}
				set(s[0], s[1]);
			}

			bool operator()(uint8_t const c0, uint8_t const c1) const
			{
				return B.get(index(c0, c1));
			}

			bool operator()(char const c0, char const c1) const
			{
				return (*this)(static_cast<uint8_t>(c0), static_cast<uint8_t>(c1));
			}
		};
	}
}
#endif
