/*
 * Loads tab-separated index text into a vector of entries and a map from short name to position,
 * and reads a sequence's bases from a FASTA stream through its entry. A caller holding a name
 * turns it into an id with getSequenceIdByName and passes that id to readSequence. Ids are
 * positions in the vector, in the order of the index lines. Vector and map are filled together, so
 * neither may be changed alone.
 */
#include <tarvic/fastx/FastAIndex.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/stringFunctions.hpp>

#include <cctype>
#include <deque>
#include <limits>

namespace
{
	[[noreturn]] void throwMessage(std::string const & text)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << text << std::endl;
		lme.finish();
		throw lme;
	}

	// Line values of a sequence without lines are written as -1.
	uint64_t parseLineValue(std::string const & text)
	{
		// parseNumber accepts digits only, so the marker has to be caught before it is called.
		if (text == "-1")
			return std::numeric_limits<uint64_t>::max();
		return tarvic::fastx::FastAIndex::parseNumber(text);
	}
}

tarvic::fastx::FastAIndex::FastAIndex(std::istream & in)
{
	std::string line;
	while (std::getline(in, line))
	{
		if (line.empty())
			continue;
		std::deque<std::string> const F = tarvic::util::stringFunctions::tokenize(line, "\t");
		if (F.size() < 5)
			continue;

		FastAIndexEntry const E(F[0], parseNumber(F[1]), parseNumber(F[2]), parseLineValue(F[3]), parseLineValue(F[4]));
		// The size before the push is the position the entry is about to take, so this line must
		// stay ahead of push_back.
		shortNameToId[computeShortName(E.name)] = sequences.size();
		sequences.push_back(E);
	}
	// The loop also stops at the normal end of input; only the bad state tells a read error from
	// it.
	if (in.bad())
		throwMessage("FastAIndex: failed to read index");
}

tarvic::fastx::FastAIndex::unique_ptr_type tarvic::fastx::FastAIndex::load(std::string const & fileName)
{
	tarvic::aio::InputStreamInstance in(fileName);
	return unique_ptr_type(new FastAIndex(in));
}

std::string tarvic::fastx::FastAIndex::computeShortName(std::string const & text)
{
	std::string::size_type i = 0;
	while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
		++i;
	return text.substr(0, i);
}

uint64_t tarvic::fastx::FastAIndex::parseNumber(std::string const & text)
{
	uint64_t v = 0;
	std::string::size_type i = 0;
	while (i < text.size() && text[i] >= '0' && text[i] <= '9')
	{
		uint64_t const d = static_cast<uint64_t>(text[i] - '0');
		// Tests before multiplying, since v * 10 + d would wrap silently. With v =
		// 1844674407370955161, the digit 5 still fits (the bound equals v), while 6 lowers the
		// bound by one and throws.
		if (v > (std::numeric_limits<uint64_t>::max() - d) / 10)
			throwMessage("FastAIndexEntry::parseNumber(): cannot parse " + text + " as number");
		v = v * 10 + d;
		++i;
	}
	// Only a missing first digit is an error; "12x" gives 12.
	if (i == 0)
		throwMessage("FastAIndexEntry::parseNumber(): cannot parse " + text + " as number");
	return v;
}

uint64_t tarvic::fastx::FastAIndex::getSequenceIdByName(std::string const & name) const
{
	auto const it = shortNameToId.find(computeShortName(name));
	if (it == shortNameToId.end())
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "tarvic::fastx::FastAIndex::getSequenceIdByName(" << name << "): sequence is not in database" << "\n";
		lme.finish();
		throw lme;
	}
	return it->second;
}

tarvic::autoarray::AutoArray<char> tarvic::fastx::FastAIndex::readSequence(std::istream & in, int64_t const id) const
{
	if (id < 0 || static_cast<uint64_t>(id) >= size())
		throwMessage("FastAIndexEntry::readSequence(): sequence id " + std::to_string(id) + " is out of range");

	FastAIndexEntry const & E = sequences[id];
	std::string const failed = "FastAIndexEntry::readSequence(): failed to read sequence " + E.name;

	// Must come before the layout check, because a sequence without bases may carry -1 or 0 as
	// line values.
	if (!E.length)
		return tarvic::autoarray::AutoArray<char>();

	// A layout that reads nothing per line, or whose lines are shorter than their bases, can
	// not hold the sequence (and would never finish reading it).
	if (E.lineBases == 0 || E.lineBases == std::numeric_limits<uint64_t>::max() || E.lineWidth < E.lineBases)
		throwMessage("FastAIndexEntry::readSequence(): invalid line layout for sequence " + E.name);

	in.clear();
	// The bases must lie inside the file before their buffer is allocated.
	in.seekg(0, std::ios::end);
	std::streamoff const fileSize = in.tellg();
	// Subtracting avoids the wrap that offset + length could suffer: with 100 bytes and offset 90,
	// length 11 exceeds the remaining 10 and fails. Line ends are not counted, so the read checks
	// below are still needed.
	if (fileSize >= 0 && (E.offset > static_cast<uint64_t>(fileSize) || E.length > static_cast<uint64_t>(fileSize) - E.offset))
		throwMessage(failed);

	in.clear();
	in.seekg(static_cast<std::streamoff>(E.offset), std::ios::beg);
	if (!in)
		throwMessage(failed);

	tarvic::autoarray::AutoArray<char> A(E.length, false);
	uint64_t done = 0;
	// Bytes to pass over after each full line. For length 10, 4 bases and 5 bytes per line, the
	// loop reads 4, skips 1, reads 4, skips 1 and reads 2; nothing is skipped after the last base,
	// where the file may end.
	uint64_t const skip = E.lineWidth - E.lineBases;
	while (done < E.length)
	{
		uint64_t const toread = std::min(E.length - done, E.lineBases);
		in.read(A.begin() + done, static_cast<std::streamsize>(toread));
		if (static_cast<uint64_t>(in.gcount()) != toread)
			throwMessage(failed);
		done += toread;
		if (done < E.length && skip)
		{
			in.ignore(static_cast<std::streamsize>(skip));
			if (static_cast<uint64_t>(in.gcount()) != skip)
				throwMessage(failed);
		}
	}
	return A;
}
