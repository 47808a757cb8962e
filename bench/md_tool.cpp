// Helper of bench/calmd: generates a reference and a BAM aligned to it, recomputes MD/NM over a
// BAM with the library, and times the O(NP) aligner.
//   md_tool generate <records> <ref.fa> <out.bam>
//   md_tool calmd <inputthreads> <outputthreads> <ref.fa> <in.bam> <out.bam>
//   md_tool np <pairs> <length> <differences per 1000>
#include <tarvic/alnio/BamAlignment.hpp>
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>
#include <tarvic/alnio/BamBlockWriterBaseFactory.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamParallelWriter.hpp>
#include <tarvic/alnio/MdStringComputationContext.hpp>
#include <tarvic/fastx/FastAIndex.hpp>
#include <tarvic/lcs/NP.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace tarvic::alnio;

namespace
{
	// generate builds random contigs in memory, writes them as FASTA, and derives reads whose
	// CIGAR, bases and tags agree with them apart from planned errors. calmd then streams a BAM
	// through a decoder and writer, recomputing the tags against the FASTA and its index. In both,
	// calculateMd leaves its results in an MdStringComputationContext, which must be read before
	// the next record overwrites it. npBench is independent of these and times the aligner on
	// sequences prepared beforehand. Fixed seeds keep the generated data repeatable.
	unsigned int const numContigs = 24;
	uint64_t const contigLength = 4200000;

	std::string randomContig(std::mt19937_64 & rng)
	{
		std::string s(contigLength, 'A');
		for (uint64_t i = 0; i < s.size(); ++i)
			s[i] = "ACGT"[rng() & 3];
		// a few runs of N, as in assembled references
		for (unsigned int r = 0; r < 20; ++r)
		{
			// A run is 100 to 199 bases long, so starting below contigLength - 200 keeps it inside
			// the contig. Runs may overlap.
			uint64_t const p = rng() % (contigLength - 200);
			std::fill(s.begin() + p, s.begin() + p + 100 + rng() % 100, 'N');
		}
		return s;
	}

	/*
	 * 150-base reads, about 1 % substitutions; some reads carry soft clips, an insertion, a deletion
	 * or a reference skip. 85 % carry correct MD and NM, 10 % none, 5 % a wrong NM.
	 */
	int generate(uint64_t const n, std::string const & fa, std::string const & out)
	{
		std::mt19937_64 rng(29);
		std::vector<std::string> contigs;
		std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
		{
			std::ofstream F(fa);
			for (unsigned int c = 0; c < numContigs; ++c)
			{
				contigs.push_back(randomContig(rng));
				std::string const name = "chr" + std::to_string(c + 1);
				text += "@SQ\tSN:" + name + "\tLN:" + std::to_string(contigLength) + "\n";
				F << ">" << name << "\n";
				for (uint64_t i = 0; i < contigLength; i += 60)
					F << contigs.back().substr(i, 60) << "\n";
			}
			text += "@RG\tID:grp1\tSM:s1\n";
			// The flush brings out write errors before the check, so a failed FASTA stops the run
			// before any BAM is begun.
			F.flush();
			if (!F)
				throw std::runtime_error("cannot write " + fa);
		}
		BamHeader const header(text);
		BamParallelWriter W(out, 8, header, 6);
		BamSeqEncodeTable const table;
		BamAlignmentEncoderBase::buffer_type buffer;
		BamAlignment A;
		MdStringComputationContext C;
		// The extra 1 keeps i / perContig below numContigs, so contigs[c] stays in range.
		uint64_t const perContig = n / numContigs + 1;
		// The 5000 bases held back leave room for a read at the last position: the longest span is
		// 150 aligned bases plus a skip of 2049. For n = 240000, perContig is 10001 and step is
		// 419.
		uint64_t const step = (contigLength - 5000) / perContig;
		std::string seq, qual;
		std::vector<std::pair<int, int> > cigar;
		for (uint64_t i = 0; i < n; ++i)
		{
			uint64_t const c = i / perContig;
			std::string const & ref = contigs[c];
			// The random part reaches at most the start of the next record's range, so positions
			// never decrease within a contig and the order matches the header's SO:coordinate. pos
			// is 0-based, as it indexes ref directly.
			uint64_t const pos = 1 + (i % perContig) * step + rng() % (step + 1);
			uint64_t const len = 150;
			unsigned int const roll = rng() % 100;
			// Front and back clips use opposite ends of roll, about 4 % each, so a read never has
			// both.
			uint64_t const front = (roll < 4) ? 1 + rng() % 10 : 0;
			uint64_t const back = (roll >= 96) ? 1 + rng() % 10 : 0;
			// cut counts read bases from the start, front clip included. At 30 to 119 it leaves
			// bases on both sides of an event even with a clip of 10 and an insertion of 3, so the
			// unsigned subtractions below can't wrap.
			uint64_t const cut = 30 + rng() % 90;
			unsigned int const event = rng() % 100;
			cigar.clear();
			seq.clear();
			uint64_t r = pos;
			// Appends k bases copied from the reference, moves r along with them and adds one M
			// operation. About 1 % are redrawn from all four letters, which may give the same base
			// again, and 0.1 % become N.
			auto aligned = [&](uint64_t const k) {
				for (uint64_t j = 0; j < k; ++j, ++r)
				{
					unsigned int const e = rng() % 1000;
					seq.push_back(e < 10 ? "ACGT"[rng() & 3] : (e == 10 ? 'N' : ref[r]));
				}
				cigar.push_back(std::make_pair(0, static_cast<int>(k)));
			};
			if (front)
			{
				// Operation 4 is a soft clip: its bases are in the read but not on the reference,
				// so r stays where it is and pos remains the first aligned base.
				cigar.push_back(std::make_pair(4, static_cast<int>(front)));
				for (uint64_t j = 0; j < front; ++j)
					seq.push_back("ACGT"[rng() & 3]);
			}
			uint64_t const body = len - front - back;
			if (event < 5)
			{
				uint64_t const ins = 1 + rng() % 3;
				aligned(cut - front);
				cigar.push_back(std::make_pair(1, static_cast<int>(ins)));
				for (uint64_t j = 0; j < ins; ++j)
					seq.push_back("ACGT"[rng() & 3]);
				// The inserted bases count towards the 150. With front = 5, cut = 60 and ins = 2,
				// body is 145 and the parts are 5 + 55 + 2 + 88.
				aligned(body - (cut - front) - ins);
			}
			else if (event < 10 || event >= 98)
			{
				uint64_t const skip = (event < 10) ? 1 + rng() % 3 : 50 + rng() % 2000;
				aligned(cut - front);
				cigar.push_back(std::make_pair(event < 10 ? 2 : 3, static_cast<int>(skip)));
				// A deletion (2) or reference skip (3) uses up reference but no read bases, so
				// just r moves and the two aligned parts still add up to body.
				r += skip;
				aligned(body - (cut - front));
			}
			else
				aligned(body);
			if (back)
			{
				cigar.push_back(std::make_pair(4, static_cast<int>(back)));
				for (uint64_t j = 0; j < back; ++j)
					seq.push_back("ACGT"[rng() & 3]);
			}
			qual.resize(seq.size());
			for (char & q : qual)
				q = static_cast<char>('#' + (rng() % 8) * 5);
			std::string const name = "read" + std::to_string(i);
			buffer.reset();
			BamAlignmentEncoderBase::encodeAlignment(buffer, table, name.c_str(), static_cast<uint32_t>(name.size()),
				static_cast<int32_t>(c), static_cast<int32_t>(pos), 60, (i & 1) ? 16 : 0, cigar, -1, -1, 0,
				seq.c_str(), static_cast<uint32_t>(seq.size()), qual.c_str(), 33);
			// From here the record lives in A, so tags are added there and no longer through
			// buffer.
			A.recordLength = buffer.swapBuffer(A.data);
			A.putAuxString("RG", "grp1");
			// ref.data() + pos is the base under the first aligned one, and the length is what
			// remains of the contig. This must precede the tags below, which take their values
			// from C.
			A.calculateMd(C, ref.data() + pos, ref.size() - pos);
			unsigned int const tags = rng() % 100;
			if (tags < 90)
			{
				A.putAuxString("MD", C.mdText.begin());
				// tags below 85 give the right NM, 85 to 89 one too many, and from 90 on neither
				// MD nor NM is written.
				A.putAuxNumber("NM", 'i', static_cast<int>(C.nm) + (tags >= 85 ? 1 : 0));
			}
			A.putAuxNumber("AS", 'i', static_cast<int>(150 - C.nm));
			W.writeAlignment(A);
			// Gives the array back to buffer for the next round, which is possible only once the
			// record has been written.
			buffer.swapBuffer(A.data);
		}
		W.flush();
		return 0;
	}

	/*
	 * Recomputes MD and NM like samtools calmd: records whose MD or NM differ get both fields
	 * anew; unmapped records and records without a sequence ("*", counted) pass unchanged.
	 */
	int calmd(uint64_t const inthreads, std::string const & outthreads, std::string const & fa, std::string const & in,
		std::string const & out)
	{
		// The index is read from the FASTA path plus ".fai"; generate does not write that file.
		tarvic::fastx::FastAIndex::unique_ptr_type const index = tarvic::fastx::FastAIndex::load(fa + ".fai");
		std::ifstream FA(fa, std::ios::binary);
		auto R = BamAlignmentDecoderFactory::construct(BamAlignmentDecoderInfo(in, "bam", inthreads), std::cin);
		BamAlignmentDecoder & dec = R->getDecoder();
		BamHeader const & header = dec.getHeader();
		tarvic::util::ArgInfo args;
		args.insertKey("O", out);
		args.insertKey("outputthreads", outthreads);
		auto W = BamBlockWriterBaseFactory::construct(header, args);

		MdStringComputationContext C;
		tarvic::autoarray::AutoArray<char> ref;
		// -1 stands for no sequence loaded yet.
		int64_t loaded = -1;
		uint64_t records = 0, changed = 0, noseq = 0;
		while (dec.readAlignment())
		{
			BamAlignment & A = dec.getAlignment();
			++records;
			if (A.isMapped())
			{
				if (A.getLseq() == 0)
					++noseq;
				else
				{
					int32_t const refid = A.getRefID();
					// One reference is held at a time. Coordinate-sorted input loads each once;
					// input that jumps between references reloads at every change.
					if (refid != loaded)
					{
						// The lookup goes by name, so the FASTA may list its sequences in another
						// order than the BAM header.
						ref = index->readSequence(FA, index->getSequenceIdByName(header.getRefIDName(refid)));
						loaded = refid;
					}
					uint64_t const pos = static_cast<uint64_t>(A.getPos());
					// Without this test ref.size() - pos would wrap to a huge length. A negative
					// position becomes a very large unsigned value and is caught as well.
					if (pos > ref.size())
						throw std::runtime_error(std::string("record ") + A.getName() + " starts past its reference");
					A.calculateMd(C, ref.begin() + pos, ref.size() - pos);
					if (C.anyDiffers)
					{
						// The old fields have to go first, or the record would carry MD and NM
						// twice.
						A.filterOutAux(C.auxFilter);
						A.putAuxString("MD", C.mdText.begin());
						A.putAuxNumber("NM", 'i', static_cast<int>(C.nm));
						++changed;
					}
				}
			}
			// Written outside the mapped branch, so unmapped and unchanged records pass through in
			// input order.
			W->writeAlignment(A);
		}
		W->flush();
		std::cerr << "records " << records << ", changed " << changed << ", without sequence " << noseq << std::endl;
		return 0;
	}

	// pairs of random sequences of the given length with d differences per 1000 (substitutions,
	// insertions, deletions) aligned by NP; prints pairs per second
	int npBench(uint64_t const pairs, uint64_t const length, uint64_t const permille)
	{
		std::mt19937_64 rng(1);
		std::vector<std::string> A(64), B(64);
		for (uint64_t i = 0; i < A.size(); ++i)
		{
			A[i].resize(length);
			for (char & c : A[i])
				c = "ACGT"[rng() & 3];
			B[i] = A[i];
			// Integer division rounds down: length 150 at 10 per 1000 gives 1 edit, length 50
			// gives none.
			for (uint64_t e = 0; e < length * permille / 1000; ++e)
			{
				// Taken from the current size, as earlier insertions and deletions change it.
				uint64_t const p = rng() % B[i].size();
				switch (rng() % 3)
				{
					// Moves 1 to 3 places round the alphabet, so the base does change: C, at index
					// 1, becomes G, T or A.
					case 0: B[i][p] = "ACGT"[(std::string("ACGT").find(B[i][p]) + 1 + rng() % 3) & 3]; break;
					case 1: B[i].insert(B[i].begin() + p, "ACGT"[rng() & 3]); break;
					default: B[i].erase(B[i].begin() + p); break;
				}
			}
		}
		tarvic::lcs::NP np;
		int64_t sum = 0;
		// The sequences are ready by now, so their generation is not timed.
		auto const start = std::chrono::steady_clock::now();
		for (uint64_t i = 0; i < pairs; ++i)
		{
			// The 64 prepared pairs are used in rotation, which keeps memory independent of the
			// number of pairs.
			std::string const & a = A[i % A.size()];
			std::string const & b = B[i % B.size()];
			uint8_t const * pa = reinterpret_cast<uint8_t const *>(a.data());
			uint8_t const * pb = reinterpret_cast<uint8_t const *>(b.data());
			sum += np.np(pa, pa + a.size(), pb, pb + b.size());
		}
		double const secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		std::cout << static_cast<uint64_t>(pairs / secs) << " pairs/s (mean distance " << static_cast<double>(sum) / pairs << ")" << std::endl;
		return 0;
	}
}

int main(int argc, char * argv[])
{
	try
	{
		std::string const mode = argc > 1 ? argv[1] : "";
		if (mode == "generate" && argc == 5)
			return generate(std::stoull(argv[2]), argv[3], argv[4]);
		// The output thread count stays text because it goes into the writer's arguments as a
		// string.
		if (mode == "calmd" && argc == 7)
			return calmd(std::stoull(argv[2]), argv[3], argv[4], argv[5], argv[6]);
		if (mode == "np" && argc == 5)
			return npBench(std::stoull(argv[2]), std::stoull(argv[3]), std::stoull(argv[4]));
		std::cerr << "usage: md_tool generate <records> <ref.fa> <out.bam> | calmd <inputthreads> <outputthreads> <ref.fa> <in.bam> <out.bam>"
			" | np <pairs> <length> <differences per 1000>" << std::endl;
		return 1;
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		return 1;
	}
}
