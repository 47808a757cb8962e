// The annotation cache file of GTFData: writing, loading, checking and comparing.
#include <tarvic/gtf/GTFData.hpp>

#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/FatalAssert.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <tarvic/util/NumberSerialisation.hpp>
#include <tarvic/util/StringSerialisation.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace
{
	char const * const eofBlockMessage = "[E] failed to read eof block in GTFData::deserialise";

	[[noreturn]] void fail(std::string const & text)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << text << std::endl;
		lme.finish();
		throw lme;
	}

	// The bytes from the current position to the end of a seekable stream, or -1 when the
	// stream cannot tell.
	int64_t bytesLeft(std::istream & in)
	{
		std::istream::pos_type const here = in.tellg();
		if (here == std::istream::pos_type(-1))
			return -1;
		in.seekg(0, std::ios::end);
		std::istream::pos_type const end = in.tellg();
		in.seekg(here);
		if (!in || end == std::istream::pos_type(-1) || end < here)
		{
			in.clear();
			in.seekg(here);
			return -1;
		}
		return static_cast<int64_t>(end - here);
	}

	// Takes n records of the given size from the byte budget of a seekable stream (left >= 0);
	// more than remain is a file cut short.
	void claim(int64_t & left, uint64_t const n, uint64_t const size)
	{
		if (left < 0)
			return;
		if (n > static_cast<uint64_t>(left) / size)
			fail(eofBlockMessage);
		left -= static_cast<int64_t>(n * size);
	}

	// Reads n record images into A (grown to at least n). With a known byte budget the array is
	// sized once and read in one block; otherwise it grows as the bytes arrive, so that a count
	// from a damaged file never allocates ahead of its data.
	template<typename T>
	void readBlock(std::istream & in, tarvic::autoarray::AutoArray<T> & A, uint64_t const n, bool const bounded)
	{
		uint64_t const piece = bounded ? n : std::max<uint64_t>(1, (1ull << 20) / sizeof(T));
		for (uint64_t done = 0; done < n; )
		{
			uint64_t const m = std::min(piece, n - done);
			if (A.size() < done + m)
				A.resize(done + m);
			in.read(reinterpret_cast<char *>(A.begin() + done), static_cast<std::streamsize>(m * sizeof(T)));
			if (static_cast<uint64_t>(in.gcount()) != m * sizeof(T))
				fail(eofBlockMessage);
			done += m;
		}
	}

	template<typename T>
	void writeBlock(std::ostream & out, tarvic::autoarray::AutoArray<T> const & A, uint64_t const n)
	{
		if (n)
			out.write(reinterpret_cast<char const *>(A.begin()), static_cast<std::streamsize>(n * sizeof(T)));
	}

	// The index of the first unequal pair among the first n records, or n.
	template<typename T>
	uint64_t firstMismatch(tarvic::autoarray::AutoArray<T> const & A, tarvic::autoarray::AutoArray<T> const & B, uint64_t const n)
	{
		for (uint64_t i = 0; i < n; ++i)
			if (!(A[i] == B[i]))
				return i;
		return n;
	}

	[[noreturn]] void failRecord(char const * kind, uint64_t const i)
	{
		std::ostringstream ostr;
		ostr << "[E] GTFData::deserialise: " << kind << " record " << i << " refers outside the annotation";
		fail(ostr.str());
	}

	bool inRange(uint64_t const start, uint64_t const end, uint64_t const n) { return start <= end && end <= n; }
}

std::string tarvic::gtf::GTFData::getCacheFileName(std::string const & fn)
{
	return fn + ".feature_cache";
}

bool tarvic::gtf::GTFData::validCacheExists(std::string const & fn)
{
	std::string const cache = getCacheFileName(fn);
	return tarvic::util::GetFileSize::fileExists(cache) && !tarvic::util::GetFileSize::isOlder(cache, fn);
}

std::string tarvic::gtf::GTFData::getEOF()
{
	std::string S;
	for (int i = 0; i < 8; ++i)
		S.push_back(static_cast<char>(i));
	S += "EOF";
	for (int i = 0; i < 8; ++i)
		S.push_back(static_cast<char>(0xff - i));
	return S;
}

bool tarvic::gtf::GTFData::readEOF(std::istream & in)
{
	std::string const E = getEOF();
	char buf[19];
	static_assert(sizeof(buf) == 19);
	in.read(&buf[0], sizeof(buf));
	return static_cast<uint64_t>(in.gcount()) == E.size() && std::memcmp(&buf[0], E.data(), E.size()) == 0;
}

bool tarvic::gtf::GTFData::readEOF(std::string const & fn)
{
	tarvic::aio::InputStreamInstance in(fn);
	in.seekg(-static_cast<std::streamoff>(getEOF().size()), std::ios::end);
	if (!in)
		return false;
	return readEOF(in);
}

void tarvic::gtf::GTFData::serialise(std::ostream & out) const
{
	using tarvic::util::NumberSerialisation;
	NumberSerialisation::serialiseNumber(out, Aid_o);
	NumberSerialisation::serialiseNumber(out, next_gene_id);
	NumberSerialisation::serialiseNumber(out, next_transcript_id);
	NumberSerialisation::serialiseNumber(out, next_exon_id);
	NumberSerialisation::serialiseNumber(out, next_cds_id);
	NumberSerialisation::serialiseNumber(out, next_tag_id);
	writeBlock(out, Aid, Aid_o);
	writeBlock(out, Atag, next_tag_id);
	writeBlock(out, ACDS, next_cds_id);
	writeBlock(out, Aexon, next_exon_id);
	writeBlock(out, Atranscript, next_transcript_id);
	writeBlock(out, Agene, next_gene_id);
	// a failure so far is reported as this object's, not as the name list's
	if (out)
		tarvic::util::StringSerialisation::serialiseStringVector(out, Vchr);
	std::string const E = getEOF();
	out.write(E.data(), E.size());
	if (!out)
		fail("[E] failed to serialise GTFData object");
}

void tarvic::gtf::GTFData::deserialise(std::istream & in)
{
	using tarvic::util::NumberSerialisation;
	int64_t left = bytesLeft(in);
	Aid_o = NumberSerialisation::deserialiseNumber(in);
	next_gene_id = NumberSerialisation::deserialiseNumber(in);
	next_transcript_id = NumberSerialisation::deserialiseNumber(in);
	next_exon_id = NumberSerialisation::deserialiseNumber(in);
	next_cds_id = NumberSerialisation::deserialiseNumber(in);
	next_tag_id = NumberSerialisation::deserialiseNumber(in);

	bool const bounded = left >= 0;
	if (bounded)
	{
		claim(left, 6, sizeof(uint64_t));
		claim(left, Aid_o, 1);
		claim(left, next_tag_id, sizeof(Tag));
		claim(left, next_cds_id, sizeof(CDS));
		claim(left, next_exon_id, sizeof(Exon));
		claim(left, next_transcript_id, sizeof(Transcript));
		claim(left, next_gene_id, sizeof(Gene));
		// at least the name count and the end marker follow
		claim(left, 1 + getEOF().size(), 1);
	}

	readBlock(in, Aid, Aid_o, bounded);
	readBlock(in, Atag, next_tag_id, bounded);
	readBlock(in, ACDS, next_cds_id, bounded);
	readBlock(in, Aexon, next_exon_id, bounded);
	readBlock(in, Atranscript, next_transcript_id, bounded);
	readBlock(in, Agene, next_gene_id, bounded);
	Vchr = tarvic::util::StringSerialisation::deserialiseStringVector(in);

	if (!readEOF(in))
		fail(eofBlockMessage);

	checkRecords();
}

// Every index, range and text offset of the records lies inside the arrays and the pool, so that
// a damaged cache of plausible size is refused rather than read out of bounds later.
void tarvic::gtf::GTFData::checkRecords() const
{
	if (Aid_o && Aid[Aid_o - 1] != 0)
		fail("[E] GTFData::deserialise: the text pool does not end with a NUL byte");

	for (uint64_t i = 0; i < next_tag_id; ++i)
		if (!(Atag[i].tag_offset < Aid_o))
			failRecord("tag", i);
	for (uint64_t i = 0; i < next_cds_id; ++i)
	{
		CDS const & C = ACDS[i];
		if (C.id != i || !(C.exon_index < next_exon_id) || C.strand > 1)
			failRecord("CDS", i);
	}
	for (uint64_t i = 0; i < next_exon_id; ++i)
	{
		Exon const & E = Aexon[i];
		if (E.id != i || !(E.exon_id_offset < Aid_o) || !(E.transcript_index < next_transcript_id)
			|| !inRange(E.cds_start, E.cds_end, next_cds_id) || E.strand > 1)
			failRecord("exon", i);
	}
	for (uint64_t i = 0; i < next_transcript_id; ++i)
	{
		Transcript const & T = Atranscript[i];
		if (T.id != i || !(T.transcript_id_offset < Aid_o) || !(T.gene_index < next_gene_id)
			|| !inRange(T.exons_start, T.exons_end, next_exon_id) || !inRange(T.tags_start, T.tags_end, next_tag_id)
			|| T.strand > 1)
			failRecord("transcript", i);
	}
	for (uint64_t i = 0; i < next_gene_id; ++i)
	{
		Gene const & G = Agene[i];
		if (G.id != i || !(G.chr_name_offset < Aid_o) || !(G.gene_id_offset < Aid_o) || !(G.gene_name_offset < Aid_o)
			|| !(G.chr_id < Vchr.size()) || !inRange(G.transcripts_start, G.transcripts_end, next_transcript_id)
			|| G.strand > 1)
			failRecord("gene", i);
	}
}

bool tarvic::gtf::GTFData::operator==(GTFData const & o) const
{
	std::pair<uint64_t, uint64_t> const counters[] = {
		{Aid_o, o.Aid_o}, {next_gene_id, o.next_gene_id}, {next_transcript_id, o.next_transcript_id},
		{next_exon_id, o.next_exon_id}, {next_cds_id, o.next_cds_id}, {next_tag_id, o.next_tag_id}};
	char const * const names[] = {"Aid_o", "next_gene_id", "next_transcript_id", "next_exon_id", "next_cds_id", "next_tag_id"};
	for (uint64_t i = 0; i < 6; ++i)
		if (counters[i].first != counters[i].second)
		{
			std::cerr << "[E] " << names[i] << " mismatch" << std::endl;
			return false;
		}

	if (Aid_o && std::memcmp(Aid.begin(), o.Aid.begin(), Aid_o) != 0)
	{
		std::cerr << "[E] Aid mismatch" << std::endl;
		return false;
	}

	uint64_t const tag = firstMismatch(Atag, o.Atag, next_tag_id);
	if (tag != next_tag_id)
	{
		std::cerr << "[E] Atag mismatch at index " << tag << "/" << next_tag_id << std::endl;
		return false;
	}
	uint64_t const cds = firstMismatch(ACDS, o.ACDS, next_cds_id);
	if (cds != next_cds_id)
	{
		std::cerr << "[E] ACDS mismatch at index " << cds << "/" << next_cds_id << std::endl;
		return false;
	}
	if (firstMismatch(Aexon, o.Aexon, next_exon_id) != next_exon_id)
	{
		std::cerr << "[E] Aexon mismatch" << std::endl;
		return false;
	}
	if (firstMismatch(Atranscript, o.Atranscript, next_transcript_id) != next_transcript_id)
	{
		std::cerr << "[E] Atranscript mismatch" << std::endl;
		return false;
	}
	if (firstMismatch(Agene, o.Agene, next_gene_id) != next_gene_id)
	{
		std::cerr << "[E] Agene mismatch" << std::endl;
		return false;
	}
	if (Vchr != o.Vchr)
	{
		std::cerr << "[E] Vchr mismatch" << std::endl;
		return false;
	}
	return true;
}

void tarvic::gtf::GTFData::createCacheIf(std::string const & fn, int const verbose) const
{
	std::string const cache = getCacheFileName(fn);
	if (validCacheExists(fn) && readEOF(cache))
		return;

	if (verbose)
		std::cerr << "[V] cache fn " << cache << std::endl;

	// Written under a temporary name beside the cache and renamed into place when complete, so
	// that an interrupted run never leaves a cut cache that is newer than the GTF file, and two
	// runs writing at once do not write into one file.
	std::string const temp = cache + "_" + tarvic::util::ArgInfo::getDefaultTmpFileName("tmp");
	tarvic::util::TempFileRemovalContainer::addTempFile(temp);
	try
	{
		{
			tarvic::aio::OutputStreamInstance out(temp);
			serialise(out);
			out.flush();
			if (!out)
				fail("[E] failed to serialise GTFData object");
		}
		// temporary files are private to their creator; the cache gets the GTF file's read and
		// write permissions, so that whoever may read the annotation may load it
		struct stat st;
		if (::stat(fn.c_str(), &st) == 0)
			::chmod(temp.c_str(), st.st_mode & 0666);
		{
			tarvic::aio::InputStreamInstance in(temp);
			GTFData back;
			back.deserialise(in);
			bool const same = (back == *this);
			TARVIC_FATAL_ASSERT(same);
		}
		tarvic::aio::OutputStreamFactoryContainer::rename(temp, cache);
	}
	catch (...)
	{
		tarvic::aio::FileRemoval::removeFile(temp);
		throw;
	}
}

tarvic::gtf::GTFData::unique_ptr_type tarvic::gtf::GTFData::obtain(std::string const & fn, int const verbose)
{
	if (validCacheExists(fn))
	{
		std::string const cache = getCacheFileName(fn);
		unique_ptr_type G(new GTFData);
		try
		{
			tarvic::aio::InputStreamInstance in(cache);
			G->deserialise(in);
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			std::string const what = ex.what();
			tarvic::exception::TarvicException lme;
			lme.getStream() << what << ((what.size() && what.back() == '\n') ? "" : "\n") << "[E] cannot load the annotation cache " << cache
				<< " (remove it to parse " << fn << " again)" << std::endl;
			lme.finish();
			throw lme;
		}
		if (verbose)
			std::cerr << "[V] obtained GTF data from cache" << std::endl;
		return G;
	}

	unique_ptr_type G(new GTFData(fn, verbose));
	G->createCacheIf(fn, verbose);
	return G;
}
