/*
 * Reads and writes the record of a sequence's length and name, padded to a multiple of 8 bytes.
 * The constructor takes the fields in the order in which serialise writes them, so the two must
 * change together.
 */
#include <tarvic/fastx/FastAInfo.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/CountPutObject.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/UTF8.hpp>

#include <algorithm>

namespace
{
	[[noreturn]] void throwEOF()
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "FastAInfo(std::istream &): unexpected EOF/IO failure" << std::endl;
		lme.finish();
		throw lme;
	}
}

tarvic::fastx::FastAInfo::FastAInfo(std::istream & in, uint64_t const maxNameLength) : name(), seqlen(0)
{
	seqlen = tarvic::util::NumberSerialisation::deserialiseNumber(in);
	uint64_t codelen = 0;
	uint64_t const namelen = tarvic::util::UTF8::decodeUTF8(in, codelen);
	if (namelen > maxNameLength)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << "FastAInfo(std::istream &): name length " << namelen << " is out of range" << std::endl;
		lme.finish();
		throw lme;
	}

	char piece[4096];
	// Growing the name as bytes arrive makes a false length in a damaged record end in a short
	// read, not in one huge allocation.
	while (name.size() < namelen)
	{
		uint64_t const use = std::min<uint64_t>(namelen - name.size(), sizeof(piece));
		in.read(piece, static_cast<std::streamsize>(use));
		if (static_cast<uint64_t>(in.gcount()) != use)
			throwEOF();
		name.append(piece, use);
	}

	uint64_t const used = 8 + codelen + namelen;
	// A 4-byte name with a 1-byte length code uses 13 bytes and needs 3 more; the outer remainder
	// turns 8 into 0 for a full record.
	uint64_t const pad = (8 - (used % 8)) % 8;
	in.read(piece, static_cast<std::streamsize>(pad));
	if (static_cast<uint64_t>(in.gcount()) != pad)
		throwEOF();
}

uint64_t tarvic::fastx::FastAInfo::serialise(std::ostream & out) const
{
	tarvic::util::CountPutObject count;
	tarvic::util::NumberSerialisation::serialiseNumber(count, seqlen);
	// A plain cast would turn a size of 2^32 + 5 into 5; the clamp keeps it too large for the
	// encoder, which throws here before anything reaches out.
	tarvic::util::UTF8::encodeUTF8(static_cast<uint32_t>(std::min<uint64_t>(name.size(), UINT32_MAX)), count);
	count.write(name.data(), name.size());
	uint64_t const pad = (8 - (count.c % 8)) % 8;

	tarvic::util::NumberSerialisation::serialiseNumber(out, seqlen);
	tarvic::util::UTF8::encodeUTF8(static_cast<uint32_t>(std::min<uint64_t>(name.size(), UINT32_MAX)), out);
	out.write(name.data(), name.size());
	for (uint64_t i = 0; i < pad; ++i)
		out.put(0);
	return count.c + pad;
}
