/*
 * ReadEndsBase: the read-end record of duplicate marking. One record condenses a mapped
 * read (fragment) or a mapped pair into library, tag class, reference and 5' unclipped
 * position of each end, orientation, input ranks, a score and the optical position (tile, x,
 * y) parsed from the read name.
 *
 * Order: operator>, operator== and operator!= compare libraryId, tagId, read1Sequence,
 * read1Coordinate (the stored code), orientation, read2Sequence, read2Coordinate (code),
 * read1IndexInFile, read2IndexInFile in this order; score, readGroup, tile, x and y take no
 * part.
 *
 * Compact form (put/get, through any byte sink with put(byte)/write(p, n) or source with
 * get()/read(p, n)): UTF-8 integer codes for the small numbers and big-endian fixed-width
 * fields elsewhere, in field order, so that comparing two compact forms bytewise orders them
 * as the records. A value that does not fit the UTF-8 code (2^31 or more) throws.
 *
 * Fixed-width form (serialise/deserialise on standard streams, getSerialisedObjectSize() = 43
 * bytes): the nine key fields only, big-endian; deserialise leaves the other fields alone.
 *
 * fillFrag / fillFragPair / fillCommon build records from raw records (pointer, length) or
 * from alignment objects; header_type must offer getReadGroupId(char const *) -> int64 (-1
 * for none) and getLibraryId(int64) -> library index. signedEncode throws a TarvicException
 * for values whose code does not fit 32 bits.
 *
 * Position code (signedEncode): -2n + 1 / 2n (zigzag) for |n| <= 2^29, and n + 2^29 + 1 above
 * 2^29, so that one 32-bit code holds every 5' position a record can give: POS up to 2^31-1
 * plus the reference length and the clips to the right (up to 2^32 - 2^29 - 2), and down to
 * -2^29 to the left (one hard and one soft clip of at most 2^28-1 each). Equal positions give
 * equal codes and the code 0 is position 0, as before.
 * Scores (quality sums) saturate at maxScore (2^31-1, the largest the compact form holds): a
 * read or pair at or above it scores maxScore, and scores below it compare as they are.
 *
 * ReadInfo holds what the read ends of one alignment object take from it (flags, reference,
 * 5' position, rank, mate reference, score, read group and library, tile/x/y), read once, so
 * that a pair end and the fragment ends of the same reads need not read them again.
 * ReadInfo::set(A, header, cache) fills it (for an unmapped read only flags, reference id,
 * rank, read group and library; coordinate -1, the rest 0); on a reset record,
 * fillFragInfo(info, RE, tagId) and fillFragPairInfo(A1, info1, A2, info2, RE, tagId) build
 * exactly the records of fillFrag(A, header, RE, tagId) and fillFragPair(A1, A2, header, RE,
 * tagId) for mapped reads, throwing the same errors; orderOK(info1, info2) is orderOK(A1, A2).
 * ReadGroupCache remembers the last read group name looked up and its index (use one per
 * thread and header).
 * parseReadName(begin, end, tile, x, y) is parseReadNameValid followed, when valid, by
 * parseReadNameTile, in one backward pass over the last three fields; false leaves the
 * outputs alone.
 */
#ifndef TARVIC_ALNIO_READENDSBASE_HPP
#define TARVIC_ALNIO_READENDSBASE_HPP

#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoderBase.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/DigitTable.hpp>
#include <tarvic/util/GetCObject.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/UTF8.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>

namespace tarvic
{
	namespace alnio
	{
		struct ReadEndsBase
		{
			enum read_end_orientation { F = 0, R = 1, FF = 2, FR = 3, RF = 4, RR = 5 };

			uint16_t libraryId;
			uint64_t tagId;
			uint32_t read1Sequence;
			uint32_t read1Coordinate;
			int32_t orientation;
			uint32_t read2Sequence;
			uint32_t read2Coordinate;
			uint64_t read1IndexInFile;
			uint64_t read2IndexInFile;
			uint32_t score;
			uint16_t readGroup;
			uint16_t tile;
			uint32_t x;
			uint32_t y;

			// digits of read names ('0' to '9'); process-wide data
			static ::tarvic::util::DigitTable const D;

			ReadEndsBase() { reset(); }

			void reset()
			{
				libraryId = 0;
				tagId = 0;
				read1Sequence = 0;
				read1Coordinate = 0;
				orientation = 0;
				read2Sequence = 0;
				read2Coordinate = 0;
				read1IndexInFile = 0;
				read2IndexInFile = 0;
				score = 0;
				readGroup = 0;
				tile = 0;
				x = 0;
				y = 0;
			}

			[[noreturn]] static void throwSignedEncode(int64_t const n);

			// the zigzag part of the position code covers -zigzagLimit ... zigzagLimit
			static constexpr int64_t zigzagLimit = int64_t(1) << 29;
			static constexpr int64_t maxEncodable = int64_t(0xFFFFFFFFll) - zigzagLimit - 1;
			static constexpr uint32_t maxScore = 0x7FFFFFFFu;

			// 2n for 0 <= n <= 2^29, -2n + 1 for -2^29 <= n < 0, n + 2^29 + 1 above 2^29
			static uint32_t signedEncode(int64_t const n)
			{
				if (n > maxEncodable || n < -zigzagLimit)
					throwSignedEncode(n);
				if (n > zigzagLimit)
					return static_cast<uint32_t>(n + zigzagLimit + 1);
				return n >= 0 ? static_cast<uint32_t>(2 * n) : static_cast<uint32_t>(-2 * n + 1);
			}

			static int64_t signedDecode(uint32_t const u)
			{
				if (static_cast<int64_t>(u) > 2 * zigzagLimit + 1)
					return static_cast<int64_t>(u) - zigzagLimit - 1;
				if (u & 1)
					return -static_cast<int64_t>(u >> 1);
				else
					return static_cast<int64_t>(u >> 1);
			}

			static uint32_t saturateScore(uint64_t const s) { return s < maxScore ? static_cast<uint32_t>(s) : maxScore; }

			uint16_t getLibraryId() const { return libraryId; }
			uint64_t getTagId() const { return tagId; }
			int32_t getOrientation() const { return orientation; }
			uint32_t getRead1Sequence() const { return read1Sequence; }
			int64_t getRead1Coordinate() const { return signedDecode(read1Coordinate); }
			uint32_t getRead2Sequence() const { return read2Sequence; }
			int64_t getRead2Coordinate() const { return signedDecode(read2Coordinate); }
			uint64_t getRead1IndexInFile() const { return read1IndexInFile; }
			uint64_t getRead2IndexInFile() const { return read2IndexInFile; }
			uint32_t getScore() const { return score; }
			uint16_t getReadGroup() const { return readGroup; }
			uint16_t getTile() const { return tile; }
			uint32_t getX() const { return x; }
			uint32_t getY() const { return y; }
			bool isPaired() const { return read2Sequence != 0; }

			// -1, 0, 1 by the record order
			int compare(ReadEndsBase const & o) const
			{
				if (libraryId != o.libraryId) return libraryId < o.libraryId ? -1 : 1;
				if (tagId != o.tagId) return tagId < o.tagId ? -1 : 1;
				if (read1Sequence != o.read1Sequence) return read1Sequence < o.read1Sequence ? -1 : 1;
				if (read1Coordinate != o.read1Coordinate) return read1Coordinate < o.read1Coordinate ? -1 : 1;
				if (orientation != o.orientation) return orientation < o.orientation ? -1 : 1;
				if (read2Sequence != o.read2Sequence) return read2Sequence < o.read2Sequence ? -1 : 1;
				if (read2Coordinate != o.read2Coordinate) return read2Coordinate < o.read2Coordinate ? -1 : 1;
				if (read1IndexInFile != o.read1IndexInFile) return read1IndexInFile < o.read1IndexInFile ? -1 : 1;
				if (read2IndexInFile != o.read2IndexInFile) return read2IndexInFile < o.read2IndexInFile ? -1 : 1;
				return 0;
			}

			bool operator>(ReadEndsBase const & o) const { return compare(o) > 0; }
			bool operator==(ReadEndsBase const & o) const { return compare(o) == 0; }
			bool operator!=(ReadEndsBase const & o) const { return compare(o) != 0; }

			/* compact form */

			// the most bytes get() reads, even from damaged data: six UTF-8 codes of at most
			// 6 bytes and 49 fixed-width bytes
			static uint64_t constexpr maxCompactGetLength = 6 * 6 + 49;

			// w bytes of v, most significant first, handed to the sink in one write
			template<typename sink_type>
			static void putFixed(sink_type & out, uint64_t const v, unsigned int const w)
			{
				char b[8];
				if constexpr (std::endian::native == std::endian::little)
				{
					if (w == 8)
					{
						uint64_t const be = __builtin_bswap64(v);
						std::memcpy(b, &be, 8);
						out.write(b, 8);
						return;
					}
					if (w == 4)
					{
						uint32_t const be = __builtin_bswap32(static_cast<uint32_t>(v));
						std::memcpy(b, &be, 4);
						out.write(b, 4);
						return;
					}
				}
				for (unsigned int i = 0; i < w; ++i)
					b[i] = static_cast<char>(static_cast<uint8_t>(v >> (8 * (w - 1 - i))));
				out.write(b, w);
			}

			template<typename source_type>
			static uint64_t getFixed(source_type & in, unsigned int const w)
			{
				if constexpr (std::is_same_v<source_type, ::tarvic::util::GetCObject<uint8_t const *> >)
				{
					// a plain byte range: load the field at once
					uint8_t const * const q = in.p;
					in.p += w;
					if constexpr (std::endian::native == std::endian::little)
					{
						if (w == 8)
						{
							uint64_t v;
							std::memcpy(&v, q, 8);
							return __builtin_bswap64(v);
						}
						if (w == 4)
						{
							uint32_t v;
							std::memcpy(&v, q, 4);
							return __builtin_bswap32(v);
						}
					}
					uint64_t v = 0;
					for (unsigned int i = 0; i < w; ++i)
						v = (v << 8) | q[i];
					return v;
				}
				else
				{
					return ::tarvic::util::NumberSerialisation::deserialiseNumber(in, w);
				}
			}

			template<typename sink_type>
			void put(sink_type & out) const
			{
				::tarvic::util::UTF8::encodeUTF8(libraryId, out);
				putFixed(out, tagId, 8);
				::tarvic::util::UTF8::encodeUTF8(read1Sequence, out);
				putFixed(out, read1Coordinate, 8);
				out.put(static_cast<uint8_t>(orientation & 0xFF));
				::tarvic::util::UTF8::encodeUTF8(read2Sequence, out);
				putFixed(out, read2Coordinate, 8);
				putFixed(out, read1IndexInFile, 8);
				putFixed(out, read2IndexInFile, 8);
				::tarvic::util::UTF8::encodeUTF8(score, out);
				::tarvic::util::UTF8::encodeUTF8(readGroup, out);
				::tarvic::util::UTF8::encodeUTF8(tile, out);
				putFixed(out, x, 4);
				putFixed(out, y, 4);
			}

			template<typename source_type>
			void get(source_type & in)
			{
				libraryId = static_cast<uint16_t>(::tarvic::util::UTF8::decodeUTF8Unchecked(in));
				tagId = getFixed(in, 8);
				read1Sequence = ::tarvic::util::UTF8::decodeUTF8Unchecked(in);
				read1Coordinate = static_cast<uint32_t>(getFixed(in, 8));
				orientation = static_cast<int8_t>(getFixed(in, 1));
				read2Sequence = ::tarvic::util::UTF8::decodeUTF8Unchecked(in);
				read2Coordinate = static_cast<uint32_t>(getFixed(in, 8));
				read1IndexInFile = getFixed(in, 8);
				read2IndexInFile = getFixed(in, 8);
				score = ::tarvic::util::UTF8::decodeUTF8Unchecked(in);
				readGroup = static_cast<uint16_t>(::tarvic::util::UTF8::decodeUTF8Unchecked(in));
				tile = static_cast<uint16_t>(::tarvic::util::UTF8::decodeUTF8Unchecked(in));
				x = static_cast<uint32_t>(getFixed(in, 4));
				y = static_cast<uint32_t>(getFixed(in, 4));
			}

			/* fixed-width form of the key fields */

			static uint64_t getSerialisedObjectSize() { return 43; }
			void serialise(std::ostream & out) const;
			void deserialise(std::istream & in);

			/* building records */

			static int computePairOrientation(uint32_t const flags1, uint32_t const flags2)
			{
				bool const rev1 = BamAlignmentDecoderBase::isReverse(flags1);
				bool const rev2 = BamAlignmentDecoderBase::isReverse(flags2);
				if (rev1 == rev2)
				{
					bool const first = (flags1 & 0x40) != 0;
					if (!rev1)
						return first ? FF : RR;
					else
						return first ? RR : FF;
				}
				return rev1 ? RF : FR;
			}

			// 5' unclipped position; for alignment objects (objectForm) -1 when unmapped
			static int64_t coordinateOf(uint8_t const * D, bool const objectForm)
			{
				if (objectForm && BamAlignmentDecoderBase::isUnmap(BamAlignmentDecoderBase::getFlags(D)))
					return -1;
				return BamAlignmentDecoderBase::getCoordinate(D);
			}

			static bool orderOK(uint8_t const * a, uint64_t const, uint8_t const * b, uint64_t const, bool const objectForm = false)
			{
				int32_t const ra = BamAlignmentDecoderBase::getRefID(a);
				int32_t const rb = BamAlignmentDecoderBase::getRefID(b);
				if (ra != rb)
					return ra < rb;
				return coordinateOf(a, objectForm) <= coordinateOf(b, objectForm);
			}

			static bool orderOK(BamAlignment const & a, BamAlignment const & b)
			{
				return orderOK(a.data.begin(), a.recordLength, b.data.begin(), b.recordLength, true);
			}

			static bool parseReadNameValid(char const * begin, char const * end);
			static void parseReadNameTile(char const * begin, char const * end, uint16_t & tile, uint32_t & x, uint32_t & y);
			static void parseReadNameTile(char const * begin, char const * end, ReadEndsBase & RE)
			{
				parseReadNameTile(begin, end, RE.tile, RE.x, RE.y);
			}

			static bool parseReadName(char const * begin, char const * end, uint16_t & tile, uint32_t & x, uint32_t & y);

			// the last read group name looked up and its index
			struct ReadGroupCache
			{
				std::string name;
				int64_t id = -1;
				bool valid = false;

				template<typename header_type>
				int64_t lookup(header_type const & header, char const * rg)
				{
					if (!rg)
						return header.getReadGroupId(rg);
					std::size_t const l = std::strlen(rg);
					if (valid && l == name.size() && std::memcmp(rg, name.data(), l) == 0)
						return id;
					id = header.getReadGroupId(rg);
					name.assign(rg, l);
					valid = true;
					return id;
				}
			};

			struct ReadInfo
			{
				uint32_t flags = 0;
				// reference id as stored
				int32_t refID = -1;
				// reference and mate reference id + 1 (0 for none)
				uint32_t sequence = 0;
				uint32_t nextSequence = 0;
				// coordinateOf(D, true): 5' unclipped position, -1 when unmapped
				int64_t coordinate = 0;
				// ZR rank, -1 when absent
				int64_t rank = -1;
				uint64_t score = 0;
				int64_t readGroupId = -1;
				int64_t libraryId = 0;
				uint16_t tile = 0;
				uint32_t x = 0;
				uint32_t y = 0;

				template<typename header_type>
				void set(uint8_t const * D, uint64_t const len, header_type const & header, ReadGroupCache & cache)
				{
					*this = ReadInfo();
					flags = BamAlignmentDecoderBase::getFlags(D);
					refID = BamAlignmentDecoderBase::getRefID(D);
					char const * rg = nullptr;
					scanAux(D, len, rg, rank);
					readGroupId = cache.lookup(header, rg);
					libraryId = header.getLibraryId(readGroupId);
					if (BamAlignmentDecoderBase::isUnmap(flags))
					{
						coordinate = -1;
						return;
					}
					sequence = static_cast<uint32_t>(BamAlignmentDecoderBase::getRefIDChecked(D) + 1);
					nextSequence = static_cast<uint32_t>(BamAlignmentDecoderBase::getNextRefIDChecked(D) + 1);
					coordinate = BamAlignmentDecoderBase::getCoordinate(D);
					score = BamAlignmentDecoderBase::getScore(D);
					char const * const name = BamAlignmentDecoderBase::getReadName(D);
					uint32_t const lname = BamAlignmentDecoderBase::getLReadName(D);
					parseReadName(name, name + (lname ? lname - 1 : 0), tile, x, y);
				}

				template<typename header_type>
				void set(BamAlignment const & A, header_type const & header, ReadGroupCache & cache)
				{
					set(A.data.begin(), A.recordLength, header, cache);
				}

				// the first RG field if it is a string (else nullptr) and the rank of the first ZR
				// field (getReadGroup and getRank in one walk)
				static void scanAux(uint8_t const * D, uint64_t const len, char const * & rg, int64_t & rank);
			};

			// the fields of the first (or only) read: position, rank, optical place
			static void fillRead1(ReadInfo const & I, ReadEndsBase & RE)
			{
				RE.read1Sequence = I.sequence;
				RE.read1Coordinate = signedEncode(I.coordinate + 1);
				RE.read1IndexInFile = static_cast<uint64_t>(I.rank);
				RE.tile = I.tile;
				RE.x = I.x;
				RE.y = I.y;
			}

			static void fillFragInfo(ReadInfo const & I, ReadEndsBase & RE, uint64_t const tagId = 0)
			{
				fillRead1(I, RE);
				RE.orientation = BamAlignmentDecoderBase::isReverse(I.flags) ? R : F;
				RE.score = saturateScore(I.score);
				if (BamAlignmentDecoderBase::isPaired(I.flags) && !BamAlignmentDecoderBase::isMateUnmap(I.flags))
					RE.read2Sequence = I.nextSequence;
				RE.readGroup = static_cast<uint16_t>(I.readGroupId + 1);
				RE.libraryId = static_cast<uint16_t>(I.libraryId);
				RE.tagId = tagId;
			}

			static void fillFragPairInfo(BamAlignment const & A1, ReadInfo const & I1, BamAlignment const & A2, ReadInfo const & I2, ReadEndsBase & RE, uint64_t const tagId = 0)
			{
				RE.orientation = computePairOrientation(I1.flags, I2.flags);
				fillRead1(I1, RE);
				RE.read2Sequence = I2.sequence;
				RE.read2Coordinate = signedEncode(I2.coordinate + 1);
				RE.read2IndexInFile = static_cast<uint64_t>(I2.rank);
				RE.score = saturateScore(I1.score + I2.score);
				if (BamAlignmentDecoderBase::isPaired(I1.flags) && !BamAlignmentDecoderBase::isMateUnmap(I1.flags))
					RE.read2Sequence = I1.nextSequence;
				RE.readGroup = static_cast<uint16_t>(I1.readGroupId + 1);
				RE.libraryId = static_cast<uint16_t>(I1.libraryId);
				RE.tagId = tagId;
				checkSameStrandCoordinates(A1, I1.flags, A2, RE);
			}

			// orderOK(A1, A2) from their read information
			static bool orderOK(ReadInfo const & a, ReadInfo const & b)
			{
				if (a.refID != b.refID)
					return a.refID < b.refID;
				return a.coordinate <= b.coordinate;
			}

			static void fillCommon(uint8_t const * D, uint64_t const len, ReadEndsBase & RE, bool const objectForm = false);
			static void fillCommon(BamAlignment const & A, ReadEndsBase & RE)
			{
				fillCommon(A.data.begin(), A.recordLength, RE, true);
			}

			static void checkSameStrandCoordinates(uint8_t const * D1, uint32_t const flags1, uint8_t const * D2, ReadEndsBase & RE)
			{
				if (RE.orientation == FF || RE.orientation == RR)
				{
					if (BamAlignmentDecoderBase::isReverse(flags1))
						RE.read1Coordinate = signedEncode(BamAlignmentDecoderBase::getUnclippedStart(D1) + 1);
					else
						RE.read2Coordinate = signedEncode(BamAlignmentDecoderBase::getUnclippedEnd(D2) + 1);
				}
			}

			static void checkSameStrandCoordinates(BamAlignment const & A1, uint32_t const flags1, BamAlignment const & A2, ReadEndsBase & RE)
			{
				checkSameStrandCoordinates(A1.data.begin(), flags1, A2.data.begin(), RE);
			}

			template<typename header_type>
			static void fillReadGroup(uint8_t const * D, uint64_t const len, header_type const & header, ReadEndsBase & RE)
			{
				int64_t const rg = header.getReadGroupId(BamAlignmentDecoderBase::getReadGroup(D, len));
				RE.readGroup = static_cast<uint16_t>(rg + 1);
				RE.libraryId = static_cast<uint16_t>(header.getLibraryId(rg));
			}

			template<typename header_type>
			static void fillFrag(uint8_t const * D, uint64_t const len, header_type const & header, ReadEndsBase & RE, uint64_t const tagId = 0, bool const objectForm = false)
			{
				fillCommon(D, len, RE, objectForm);
				uint32_t const flags = BamAlignmentDecoderBase::getFlags(D);
				RE.orientation = BamAlignmentDecoderBase::isReverse(flags) ? R : F;
				RE.score = saturateScore(BamAlignmentDecoderBase::getScore(D));
				if (BamAlignmentDecoderBase::isPaired(flags) && !BamAlignmentDecoderBase::isMateUnmap(flags))
					RE.read2Sequence = static_cast<uint32_t>(BamAlignmentDecoderBase::getNextRefIDChecked(D) + 1);
				fillReadGroup(D, len, header, RE);
				RE.tagId = tagId;
			}

			template<typename header_type>
			static void fillFrag(BamAlignment const & A, header_type const & header, ReadEndsBase & RE, uint64_t const tagId = 0)
			{
				fillFrag(A.data.begin(), A.recordLength, header, RE, tagId, true);
			}

			template<typename header_type>
			static void fillFragPair(
				uint8_t const * D1, uint64_t const len1, uint8_t const * D2, uint64_t const len2,
				header_type const & header, ReadEndsBase & RE, uint64_t const tagId = 0, bool const objectForm = false)
			{
				uint32_t const flags1 = BamAlignmentDecoderBase::getFlags(D1);
				uint32_t const flags2 = BamAlignmentDecoderBase::getFlags(D2);
				RE.orientation = computePairOrientation(flags1, flags2);
				fillCommon(D1, len1, RE, objectForm);
				RE.read2Sequence = static_cast<uint32_t>(BamAlignmentDecoderBase::getRefIDChecked(D2) + 1);
				RE.read2Coordinate = signedEncode(coordinateOf(D2, objectForm) + 1);
				RE.read2IndexInFile = static_cast<uint64_t>(BamAlignmentDecoderBase::getRank(D2, len2));
				RE.score = saturateScore(BamAlignmentDecoderBase::getScore(D1) + BamAlignmentDecoderBase::getScore(D2));
				if (BamAlignmentDecoderBase::isPaired(flags1) && !BamAlignmentDecoderBase::isMateUnmap(flags1))
					RE.read2Sequence = static_cast<uint32_t>(BamAlignmentDecoderBase::getNextRefIDChecked(D1) + 1);
				fillReadGroup(D1, len1, header, RE);
				RE.tagId = tagId;
				checkSameStrandCoordinates(D1, flags1, D2, RE);
			}

			template<typename header_type>
			static void fillFragPair(BamAlignment const & A1, BamAlignment const & A2, header_type const & header, ReadEndsBase & RE, uint64_t const tagId = 0)
			{
				fillFragPair(A1.data.begin(), A1.recordLength, A2.data.begin(), A2.recordLength, header, RE, tagId, true);
			}
		};

		std::ostream & operator<<(std::ostream & out, ReadEndsBase const & RE);
	}
}
#endif
