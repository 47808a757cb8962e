/*
 * BamHeaderParserState: parses a BAM header block from pieces of any size.
 *
 * parseHeader(stream, n) consumes at most n bytes from a source with get() and returns
 * (header complete, bytes consumed in this call); it stops right after the last header byte,
 * so the rest of a piece is alignment data. Once complete it consumes nothing and returns
 * (true, 0). A wrong magic byte throws "Wrong magic number for BAM file." (TarvicException).
 * No other field is checked here; BamHeader::init(state) runs the header checks.
 *
 * The hooks (virtual) are called as parts complete; the defaults store text and references.
 * Text and name buffers grow as their bytes arrive, so a damaged length field does not cause a
 * large allocation by itself.
 */
#ifndef TARVIC_ALNIO_BAMHEADERPARSERSTATE_HPP
#define TARVIC_ALNIO_BAMHEADERPARSERSTATE_HPP

#include <tarvic/alnio/BamHeaderParserStateBase.hpp>
#include <tarvic/alnio/Chromosome.hpp>
#include <tarvic/alnio/DecoderBase.hpp>
#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct BamHeaderParserState : public BamHeaderParserStateBase, public DecoderBase
		{
			typedef BamHeaderParserState this_type;

			uint32_t state;
			uint64_t magicread;
			uint64_t ltextread;
			uint64_t l_text;
			tarvic::autoarray::AutoArray<uint8_t> textbuffer;
			uint64_t b_text_read;
			uint64_t nrefread;
			uint64_t n_ref;
			uint64_t refindex;
			uint64_t lnameread;
			uint64_t l_name;
			uint64_t nameread;
			tarvic::autoarray::AutoArray<char> namebuffer;
			uint64_t lrefread;
			uint64_t l_ref;
			std::vector<Chromosome> chromosomes;
			tarvic::autoarray::AutoArray<uint8_t> transfer;

			BamHeaderParserState()
			: state(0), magicread(0), ltextread(0), l_text(0), textbuffer(), b_text_read(0), nrefread(0), n_ref(0),
			  refindex(0), lnameread(0), l_name(0), nameread(0), namebuffer(), lrefread(0), l_ref(0), chromosomes(),
			  transfer(1024, false)
			{
			}
			~BamHeaderParserState() override {}

			virtual void magicComplete() {}
			virtual void textLengthComplete(int64_t const l)
			{
				// the buffer grows further as text arrives (textAvailable)
				uint64_t const initial = l > 0 ? std::min<uint64_t>(l, 1u << 20) : 0;
				textbuffer = tarvic::autoarray::AutoArray<uint8_t>(initial, false);
			}
			virtual void textAvailable(uint8_t const * data, uint64_t const len, bool const last)
			{
				if (textbuffer.size() < b_text_read + len)
					textbuffer.resize(std::min(l_text, std::max(b_text_read + len, 2 * textbuffer.size())));
				std::copy(data, data + len, textbuffer.begin() + b_text_read);
				if (last)
					while (l_text > 0 && textbuffer[l_text - 1] == 0)
						--l_text;
			}
			virtual void numRefSeqComplete(uint64_t const n)
			{
				// entries are added as references complete
				chromosomes.clear();
				chromosomes.reserve(std::min<uint64_t>(n, 1u << 16));
			}
			virtual void chromosomeComplete(uint64_t const i, Chromosome const & c)
			{
				if (chromosomes.size() <= i)
					chromosomes.resize(i + 1);
				chromosomes[i] = c;
			}

			template<typename stream_type>
			std::pair<bool, uint64_t> parseHeader(stream_type & in, uint64_t const n)
			{
				static uint8_t const magic[4] = {'B', 'A', 'M', 1};
				uint64_t r = 0;
				while (r < n && state != 7)
				{
					switch (state)
					{
						case 0:
						{
							uint8_t const c = static_cast<uint8_t>(getByte(in));
							++r;
							if (c != magic[magicread])
							{
								tarvic::exception::TarvicException se;
								se.getStream() << "Wrong magic number for BAM file." << std::endl;
								se.finish();
								throw se;
							}
							if (++magicread == 4)
							{
								state = 1;
								magicComplete();
							}
							break;
						}
						case 1:
							l_text |= getByteAsWord(in) << (8 * ltextread);
							++r;
							if (++ltextread == 4)
							{
								state = l_text ? 2 : 3;
								textLengthComplete(static_cast<int64_t>(l_text));
							}
							break;
						case 2:
						{
							uint64_t budget = std::min(n - r, l_text - b_text_read);
							while (budget)
							{
								uint64_t const chunk = std::min<uint64_t>(budget, transfer.size());
								for (uint64_t i = 0; i < chunk; ++i)
									transfer[i] = static_cast<uint8_t>(getByte(in));
								bool const last = (b_text_read + chunk == l_text);
								textAvailable(transfer.begin(), chunk, last);
								b_text_read += chunk;
								r += chunk;
								budget -= chunk;
								if (last)
								{
									state = 3;
									break;
								}
							}
							break;
						}
						case 3:
							n_ref |= getByteAsWord(in) << (8 * nrefread);
							++r;
							if (++nrefread == 4)
							{
								numRefSeqComplete(n_ref);
								state = n_ref ? 4 : 7;
							}
							break;
						case 4:
							l_name |= getByteAsWord(in) << (8 * lnameread);
							++r;
							if (++lnameread == 4)
							{
								nameread = 0;
								state = l_name ? 5 : 6;
							}
							break;
						case 5:
						{
							char const c = static_cast<char>(getByte(in));
							++r;
							if (namebuffer.size() <= nameread)
								namebuffer.resize(std::min(l_name, std::max<uint64_t>(nameread + 1, 2 * namebuffer.size())));
							namebuffer[nameread++] = c;
							if (nameread == l_name)
								state = 6;
							break;
						}
						case 6:
							l_ref |= getByteAsWord(in) << (8 * lrefread);
							++r;
							if (++lrefread == 4)
							{
								while (l_name > 0 && namebuffer[l_name - 1] == 0)
									--l_name;
								chromosomeComplete(refindex, Chromosome(std::string(namebuffer.begin(), namebuffer.begin() + l_name), l_ref));
								++refindex;
								if (refindex == n_ref)
									state = 7;
								else
								{
									lnameread = l_name = nameread = lrefread = l_ref = 0;
									state = 4;
								}
							}
							break;
					}
				}
				return std::pair<bool, uint64_t>(state == 7, r);
			}
		};
	}
}
#endif
