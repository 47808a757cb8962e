// Benchmark driver: sorts generated read ends through a ReadEndsContainer and checks the order.
// Usage: sort_readends <records> <buffer bytes> <temporary file>
// Prints phase times, the temporary file size and the peak resident set size.
#include <tarvic/alnio/ReadEndsContainer.hpp>
#include <tarvic/aio/FileRemoval.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
	// The steady clock never steps back, so a change of the system time during a run cannot
	// distort a phase time.
	double seconds(std::chrono::steady_clock::time_point const a)
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
	}

	uint64_t peakRssKiB()
	{
		// ru_maxrss is a high-water mark for the whole process, counted in KiB on Linux, so the
		// figure covers both sorting and merging.
		struct rusage ru;
		::getrusage(RUSAGE_SELF, &ru);
		return static_cast<uint64_t>(ru.ru_maxrss);
	}
}

int main(int argc, char * argv[])
{
	if (argc < 4)
	{
		std::cerr << "usage: " << argv[0] << " <records> <buffer bytes> <temporary file>" << std::endl;
		return 1;
	}
	try
	{
		// Text that does not start with a number is read as 0 without an error.
		uint64_t const n = std::strtoull(argv[1], nullptr, 10);
		uint64_t const bufferBytes = std::strtoull(argv[2], nullptr, 10);
		std::string const tmp = argv[3];

		auto const t0 = std::chrono::steady_clock::now();
		// Scores are added on the way in and subtracted on the way out, so the sum returns to 0
		// whatever order the records come back in.
		uint64_t checksum = 0;
		{
			tarvic::alnio::ReadEndsContainer RC(bufferBytes, tmp, false);
			// The fixed seed makes runs with the same arguments sort the same records, which keeps
			// their times comparable.
			std::mt19937_64 rng(17);
			tarvic::alnio::ReadEnds R;
			for (uint64_t i = 0; i < n; ++i)
			{
				// one library, no tags: the first 8 compact bytes are the same for all records
				R.read1Sequence = static_cast<uint32_t>(1 + rng() % 25);
				R.read1Coordinate = tarvic::alnio::ReadEndsBase::signedEncode(static_cast<int64_t>(rng() % 250000000));
				R.orientation = static_cast<int32_t>(rng() % 6);
				// Odd records are pairs and even ones have no second read: i = 3 gets file indices
				// 6 and 7, i = 2 gets 4 and 0.
				R.read2Sequence = (i & 1) ? R.read1Sequence : 0;
				R.read2Coordinate = (i & 1) ? tarvic::alnio::ReadEndsBase::signedEncode(static_cast<int64_t>(rng() % 250000000)) : 0;
				R.read1IndexInFile = 2 * i;
				R.read2IndexInFile = (i & 1) ? 2 * i + 1 : 0;
				R.score = static_cast<uint32_t>(rng() % 6000);
				R.readGroup = 1;
				R.tile = static_cast<uint16_t>(1101 + rng() % 96);
				R.x = static_cast<uint32_t>(rng() % 30000);
				R.y = static_cast<uint32_t>(rng() % 30000);
				checksum += R.score;
				RC.put(R);
			}
			RC.flush();
			RC.releaseArray();
			double const tput = seconds(t0);
			std::cout << "put+sort+spill\t" << tput << " s\truns\t" << RC.getRuns().size() << std::endl;

			auto const t1 = std::chrono::steady_clock::now();
			auto D = RC.getDecoder();
			tarvic::alnio::ReadEnds prev, cur;
			uint64_t got = 0;
			while (D->getNext(cur))
			{
				// prev holds no record until got is 1; equal neighbours pass, since only a descent
				// breaks the order.
				if (got && prev > cur)
				{
					std::cerr << "order violated at record " << got << std::endl;
					return 1;
				}
				checksum -= cur.score;
				std::swap(prev, cur);
				++got;
			}
			std::cout << "merge\t" << seconds(t1) << " s\trecords\t" << got << std::endl;
			// The count reveals lost or extra records, while the sum covers the score field alone.
			if (got != n || checksum != 0)
			{
				std::cerr << "records lost or changed" << std::endl;
				return 1;
			}
		}
		// The block above has ended, so decoder and container are destroyed before the file is
		// measured and removed.
		struct stat st;
		if (::stat(tmp.c_str(), &st) == 0)
			std::cout << "temporary file\t" << st.st_size << " bytes" << std::endl;
		tarvic::aio::FileRemoval::removeFile(tmp);
		std::cout << "total\t" << seconds(t0) << " s\tpeak RSS\t" << peakRssKiB() << " KiB" << std::endl;
	}
	catch (std::exception const & e)
	{
		std::cerr << e.what() << std::endl;
		return 1;
	}
	return 0;
}
