/*
 * DupMarkBase: the duplicate decisions of clonegauge over groups of read-end records that share
 * their duplicate key, and the optical-duplicate search inside groups of duplicate pairs.
 *
 * isDupPair(a, b): library id (16 bits), tag id, read-1 sequence and coordinate, orientation,
 * read-2 sequence and coordinate all equal. isDupFrag(a, b): library id, tag id, read-1 sequence
 * and coordinate, orientation equal. The driver collects a group while the test holds between a
 * record and the group's first record.
 *
 * Pair marking (markDuplicatePairs*, a group of n pair records): nothing for n < 2 (returns 0).
 * Otherwise the kept record is the one with the highest score (unsigned), among equal scores the
 * one with the smallest read-1 rank; every other record goes to the duplicate set. Then the
 * optical search runs over the whole group (the kept record included) and 2 (n - 1) is returned.
 * The group is reordered (sorted for the optical search).
 *
 * Optical search (threshold T, inclusive on both axes): the group is sorted by read group, tile,
 * x, y; each run of equal read group and tile with more than one record and a tile other than 0
 * is searched. Two records of a run whose x differ by at most T and whose y differ by at most T
 * are optical duplicates; the better one (higher score, among equal scores smaller read-1 rank)
 * becomes the reference of the other, a later match overwriting an earlier reference. Every
 * flagged record is reported to the MarkOptical sink (when given) twice, (read-1 rank, reference
 * read-1 rank) and (read-2 rank, reference read-2 rank), in run order, and the number flagged
 * in a run goes to addOpticalDuplicates with the library of the run's first record. With a
 * MarkOpticalDistance sink every searched run also gives each record's distance to its nearest
 * neighbour along x (x()) and, after re-sorting the run by y then x, along y (y()); every run
 * that is not searched gives one nonopt().
 *
 * Fragment marking (markDuplicateFrags, n fragment records): nothing for n < 2. A group of only
 * paired records (ends of mapped pairs) marks nothing; a group with both kinds marks every
 * unpaired record; a group of only unpaired records keeps the first record of highest score and
 * marks the others. Returns the number of records marked.
 *
 * Second pass (markOptDuplicatesInFile): reads the input again in input order (the "I" inputs
 * of arginfo, a copy of the record that it edits; without any, standard input's copy tmpcopy: BAM
 * when copyIsBam, else the snappy alignment file) and writes every alignment with the
 * duplicate flag set or cleared by DSC, the optical-duplicate tag odtag from the optical-name
 * file (the "od" field and a field named odtag where odtag is set go first), and with
 * matecigarfile not empty "MC" (and, when marking, "mc") from the mate-CIGAR file; with rmdup
 * on the duplicates are left out or written to the "D" file. The output, duplicates and side
 * file names come from DupMarkOutputNames with the given defaults (index generators on the
 * prefix tmpindex, tmpindex + "_dup"); the header gets the program line (progid, version). With
 * verbose the progress lines go to standard error every nextTwoPow(mod) records (maxrank, the
 * largest input rank, scales them); the lines about a missing MD5 or index file name are printed
 * whatever verbose says. lines is the number of alignments the first pass read: a different
 * count means the input changed between the passes and throws a TarvicException. writerThreads
 * (0: arginfo's "outputthreads") is the number of deflating workers of the output writers. Errors of the
 * decoders, writers and side files propagate.
 *
 * The projector passed to the templates maps an element of the range to its ReadEnds
 * (MarkDuplicateProjectorIdentity for ranges of ReadEnds). Errors of the sinks propagate.
 */
#ifndef TARVIC_ALNIO_DUPMARKBASE_HPP
#define TARVIC_ALNIO_DUPMARKBASE_HPP

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/DupSetCallback.hpp>
#include <tarvic/alnio/OpticalComparator.hpp>
#include <tarvic/alnio/OpticalComparatorYX.hpp>
#include <tarvic/alnio/ReadEnds.hpp>

#include <tarvic/util/ArgInfo.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct DupMarkBase
		{
			// receives (duplicate rank, reference rank) for every optical duplicate found
			struct MarkOptical
			{
				virtual ~MarkOptical() {}
				virtual void operator()(uint64_t const duplicateRank, uint64_t const referenceRank) = 0;
			};

			// receives the nearest-neighbour distances of the searched runs and the count of
			// runs without distances
			struct MarkOpticalDistance
			{
				virtual ~MarkOpticalDistance() {}
				virtual void nonopt() = 0;
				virtual void x(uint64_t const distance) = 0;
				virtual void y(uint64_t const distance) = 0;
			};

			struct MarkDuplicateProjectorIdentity
			{
				static ReadEnds const & deref(ReadEnds const & r) { return r; }
			};

			static bool isDupPair(ReadEndsBase const & a, ReadEndsBase const & b);
			static bool isDupFrag(ReadEndsBase const & a, ReadEndsBase const & b);

			// true when b is the better of two records: higher score, or equal score and smaller read-1 rank
			static bool isBetter(ReadEndsBase const & b, ReadEndsBase const & a)
			{
				return b.getScore() > a.getScore() || (b.getScore() == a.getScore() && b.getRead1IndexInFile() < a.getRead1IndexInFile());
			}

			template<typename iterator, typename projector = MarkDuplicateProjectorIdentity>
			static void markOpticalDuplicates(
				iterator const a, iterator const e, DupSetCallback & DSC,
				MarkOptical * MO, MarkOpticalDistance * MOD, unsigned int const optminpixeldif)
			{
				typedef typename std::iterator_traits<iterator>::value_type value_type;
				uint64_t const T = optminpixeldif;

				std::sort(a, e,
					[](value_type const & A, value_type const & B)
					{ return OpticalComparator()(projector::deref(A), projector::deref(B)); }
				);

				std::vector<uint8_t> opt;
				std::vector<uint64_t> ref;

				iterator low = a;
				while (low != e)
				{
					ReadEnds const & L = projector::deref(*low);
					uint16_t const readGroup = L.getReadGroup();
					uint16_t const tile = L.getTile();
					uint16_t const library = L.getLibraryId();

					iterator high = low;
					++high;
					while (high != e && projector::deref(*high).getReadGroup() == readGroup && projector::deref(*high).getTile() == tile)
						++high;

					uint64_t const m = static_cast<uint64_t>(high - low);

					if (m > 1 && tile != 0)
					{
						opt.assign(m, 0);
						ref.assign(m, 0);
						bool any = false;

						for (uint64_t o = 0; o < m; ++o)
						{
							ReadEnds const & O = projector::deref(low[o]);
							for (uint64_t r = o + 1; r < m; ++r)
							{
								ReadEnds const & R = projector::deref(low[r]);
								if (static_cast<uint64_t>(static_cast<uint32_t>(R.getX() - O.getX())) > T)
									break;
								int64_t const dy = static_cast<int64_t>(O.getY()) - static_cast<int64_t>(R.getY());
								if ((dy < 0 ? -dy : dy) <= static_cast<int64_t>(T))
								{
									if (isBetter(R, O))
									{
										opt[o] = 1;
										ref[o] = r;
									}
									else
									{
										opt[r] = 1;
										ref[r] = o;
									}
									any = true;
								}
							}
						}

						if (any)
						{
							uint64_t count = 0;
							for (uint64_t i = 0; i < m; ++i)
								if (opt[i])
								{
									ReadEnds const & D = projector::deref(low[i]);
									ReadEnds const & F = projector::deref(low[ref[i]]);
									if (MO)
									{
										(*MO)(D.getRead1IndexInFile(), F.getRead1IndexInFile());
										(*MO)(D.getRead2IndexInFile(), F.getRead2IndexInFile());
									}
									++count;
								}
							DSC.addOpticalDuplicates(library, count);
						}

						if (MOD)
						{
							nearestDistances<iterator, projector>(low, m, *MOD, false);
							std::sort(low, high,
								[](value_type const & A, value_type const & B)
								{ return OpticalComparatorYX()(projector::deref(A), projector::deref(B)); }
							);
							nearestDistances<iterator, projector>(low, m, *MOD, true);
						}
					}
					else if (MOD)
					{
						MOD->nonopt();
					}

					low = high;
				}
			}

			template<typename iterator, typename projector = MarkDuplicateProjectorIdentity>
			static uint64_t markDuplicatePairsOpt(
				iterator const a, iterator const e, DupSetCallback & DSC,
				MarkOptical * MO, MarkOpticalDistance * MOD, unsigned int const optminpixeldif)
			{
				uint64_t const n = static_cast<uint64_t>(e - a);
				if (n < 2)
					return 0;

				iterator best = a;
				for (iterator i = a + 1; i != e; ++i)
					if (isBetter(projector::deref(*i), projector::deref(*best)))
						best = i;

				for (iterator i = a; i != e; ++i)
					if (i != best)
						DSC(projector::deref(*i));

				markOpticalDuplicates<iterator, projector>(a, e, DSC, MO, MOD, optminpixeldif);

				return 2 * (n - 1);
			}

			template<typename iterator, typename projector = MarkDuplicateProjectorIdentity>
			static uint64_t markDuplicatePairs(
				iterator const a, iterator const e, DupSetCallback & DSC,
				MarkOptical * MO, unsigned int const optminpixeldif)
			{
				return markDuplicatePairsOpt<iterator, projector>(a, e, DSC, MO, nullptr, optminpixeldif);
			}

			template<typename iterator, typename projector = MarkDuplicateProjectorIdentity>
			static uint64_t markDuplicatePairs(
				iterator const a, iterator const e, DupSetCallback & DSC,
				MarkOptical * MO, MarkOpticalDistance * MOD, unsigned int const optminpixeldif)
			{
				return markDuplicatePairsOpt<iterator, projector>(a, e, DSC, MO, MOD, optminpixeldif);
			}

			static uint64_t markDuplicatePairsVector(
				std::vector<ReadEnds> & group, DupSetCallback & DSC,
				MarkOptical * MO, unsigned int const optminpixeldif);

			static uint64_t markDuplicatePairsVector(
				std::vector<ReadEnds> & group, DupSetCallback & DSC,
				MarkOptical * MO, MarkOpticalDistance * MOD, unsigned int const optminpixeldif);

			static uint64_t markDuplicateFrags(std::vector<ReadEnds> const & group, DupSetCallback & DSC);

			static void markOptDuplicatesInFile(tarvic::util::ArgInfo arginfo, bool const verbose, BamHeader const & header,
				uint64_t const maxrank, uint64_t const lines, uint64_t const mod, DupSetCallback const & DSC,
				std::string const & tmpcopy, bool const copyIsBam, std::string const & tmpindex,
				std::string const & progid, std::string const & version,
				int const defaultRmDup, unsigned int const defaultMD5, unsigned int const defaultIndex,
				std::string const & optnamefile, std::string const & odtag, std::string const & matecigarfile,
				uint64_t const writerThreads = 0);

			private:
			// distance of every record of [low, low + m) to its nearest neighbour along x (or y),
			// the run being sorted along that axis; m >= 2
			template<typename iterator, typename projector>
			static void nearestDistances(iterator const low, uint64_t const m, MarkOpticalDistance & MOD, bool const alongY)
			{
				auto coord = [alongY](ReadEnds const & R) -> uint64_t { return alongY ? R.getY() : R.getX(); };
				auto put = [alongY, &MOD](uint64_t const d) { if (alongY) MOD.y(d); else MOD.x(d); };

				for (uint64_t i = 0; i < m; ++i)
				{
					uint64_t const c = coord(projector::deref(low[i]));
					if (i == 0)
						put(coord(projector::deref(low[1])) - c);
					else if (i + 1 == m)
						put(c - coord(projector::deref(low[i - 1])));
					else
						put(std::min(coord(projector::deref(low[i + 1])) - c, c - coord(projector::deref(low[i - 1]))));
				}
			}
		};
	}
}
#endif
