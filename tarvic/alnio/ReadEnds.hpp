/*
 * ReadEnds: a ReadEndsBase plus up to two shared alignment copies (first and second).
 *
 * The pair constructor builds the record of two mates (end 1 first), the fragment
 * constructor that of one read; with copyAlignments they keep deep copies (sclone) of the
 * reads. Copying shares the copies, moving transfers them, reset() clears everything.
 *
 * put(out) writes the compact base form, a count byte (copies present, 0 to 2) and each copy
 * as a 4-byte little-endian length and the record bytes; get(in) reads it back, checking
 * each copy (a copy cut short throws "Failed to read block of size ...", an invalid one the
 * validity error). From a source that shows its buffer (available(), current(), skip(n), as
 * SnappyInputStream) the base form is decoded in place when the buffer holds it whole; the
 * bytes read and the errors are the same. On error the record is left unchanged.
 */
#ifndef TARVIC_ALNIO_READENDS_HPP
#define TARVIC_ALNIO_READENDS_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/ReadEndsBase.hpp>
#include <tarvic/util/GetCObject.hpp>

#include <cstdint>

#include <utility>

namespace tarvic
{
	namespace alnio
	{
		struct ReadEnds : public ReadEndsBase
		{
			typedef BamAlignment::shared_ptr_type alignment_ptr_type;

			alignment_ptr_type p;
			alignment_ptr_type q;

			ReadEnds() : ReadEndsBase(), p(), q() {}
			ReadEnds(ReadEnds const & o) = default;
			ReadEnds(ReadEnds && o) noexcept = default;
			ReadEnds & operator=(ReadEnds const & o) = default;
			ReadEnds & operator=(ReadEnds && o) noexcept = default;

			template<typename header_type>
			ReadEnds(BamAlignment const & read1, BamAlignment const & read2, header_type const & header, bool const copyAlignments = false, uint64_t const tagId = 0)
			: ReadEndsBase(), p(), q()
			{
				fillFragPair(read1, read2, header, *this, tagId);
				if (copyAlignments)
				{
					p = read1.sclone();
					q = read2.sclone();
				}
			}

			template<typename header_type>
			ReadEnds(BamAlignment const & read, header_type const & header, bool const copyAlignments = false, uint64_t const tagId = 0)
			: ReadEndsBase(), p(), q()
			{
				fillFrag(read, header, *this, tagId);
				if (copyAlignments)
					p = read.sclone();
			}

			void reset()
			{
				ReadEndsBase::reset();
				p.reset();
				q.reset();
			}

			uint64_t getNumAlignments() const
			{
				return (p ? 1 : 0) + (q ? 1 : 0);
			}

			template<typename sink_type>
			static void putAlignment(sink_type & out, BamAlignment const & A)
			{
				uint64_t const n = A.recordLength;
				for (unsigned int i = 0; i < 4; ++i)
					out.put(static_cast<uint8_t>(n >> (8 * i)));
				out.write(reinterpret_cast<char const *>(A.data.begin()), n);
			}

			template<typename sink_type>
			void put(sink_type & out) const
			{
				ReadEndsBase::put(out);
				out.put(static_cast<uint8_t>(getNumAlignments()));
				if (p)
					putAlignment(out, *p);
				if (q)
					putAlignment(out, *q);
			}

			template<typename source_type>
			void get(source_type & in)
			{
				ReadEnds R;
				// a source that shows its buffer: decode the base form and count byte in place
				// when they lie in it whole (damaged data is left to the byte path, which
				// reports it)
				if constexpr (requires { in.available(); in.current(); in.skip(uint64_t(0)); })
				{
					if (in.available() > maxCompactGetLength)
					{
						uint8_t const * const start = reinterpret_cast<uint8_t const *>(in.current());
						::tarvic::util::GetCObject<uint8_t const *> G(start);
						bool ok = true;
						try
						{
							R.ReadEndsBase::get(G);
						}
						catch (::tarvic::exception::TarvicException const &)
						{
							ok = false;
						}
						if (ok)
						{
							int const c = G.get();
							in.skip(static_cast<uint64_t>(G.p - start));
							getAlignments(in, R, c);
							*this = std::move(R);
							return;
						}
						R = ReadEnds();
					}
				}
				R.ReadEndsBase::get(in);
				int const c = in.get();
				if (c < 0)
					DecoderBase::throwUnexpectedEOF();
				getAlignments(in, R, c);
				*this = std::move(R);
			}

			private:
			// the c copies following the count byte
			template<typename source_type>
			static void getAlignments(source_type & in, ReadEnds & R, int const c)
			{
				if (c >= 1)
					R.p = alignment_ptr_type(new BamAlignment(in));
				if (c >= 2)
					R.q = alignment_ptr_type(new BamAlignment(in));
			}
		};
	}
}
#endif
