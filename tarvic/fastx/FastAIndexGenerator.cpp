/*
 * Builds index lines from FASTA text in a single pass and puts the result in place through
 * temporary files. In writeIndex one SequenceState collects the sequence being read: sequence
 * lines update it, and the next header or the end of input writes it out. generate asks needRun
 * first, lets writeIndex fill the temporary files, and renames them only after the outputs have
 * been flushed and checked.
 */
#include <tarvic/fastx/FastAIndexGenerator.hpp>
#include <tarvic/fastx/FastAIndex.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/util/ArgInfo.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <tarvic/util/LineBuffer.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <cctype>
#include <iostream>
#include <memory>

namespace
{
	[[noreturn]] void throwMessage(std::string const & text)
	{
		tarvic::exception::TarvicException lme;
		lme.getStream() << text << std::endl;
		lme.finish();
		throw lme;
	}

	// The state of the sequence being read.
	struct SequenceState
	{
		std::string shortName;
		std::string longName;
		uint64_t bases = 0;
		uint64_t offset = 0;
		// Negative until the first line of the sequence has been seen, which is how writeIndex
		// recognises that line; 0 means a first line without bases.
		int64_t lineBases = -1;
		int64_t lineWidth = -1;
		// A line differing from the first was seen; only lines without bases may follow.
		bool irregular = false;
		// Lets blank lines end a sequence while bases after them are refused.
		bool lastHadNoBases = false;

		void write(std::ostream & index, std::ostream * longNames) const
		{
			index << shortName << '\t' << bases << '\t' << offset << '\t' << lineBases << '\t' << lineWidth << '\n';
			if (longNames)
				(*longNames) << longName << '\n';
		}
	};
}

void tarvic::fastx::FastAIndexGenerator::writeIndex(std::istream & fasta, std::ostream & index, std::ostream * longNames)
{
	SequenceState S;
	uint64_t position = 0;
	uint64_t lineNumber = 0;
	tarvic::util::LineBuffer LB(fasta, 8192);
	char const * la = nullptr;
	char const * le = nullptr;

	while (LB.getline(la, le))
	{
		++lineNumber;
		uint64_t const lineLength = static_cast<uint64_t>(le - la);

		if (lineLength && la[0] == '>')
		{
			// The name is empty before the first header, so there is nothing to write yet. Lines
			// ahead of that header are counted but dropped by the reset below.
			if (S.shortName.size())
				S.write(index, longNames);
			S.longName = std::string(la + 1, le);
			S.shortName = FastAIndex::computeShortName(S.longName);
			// A sequence without a name could be neither listed nor found again.
			if (S.shortName.empty())
				throwMessage("[E] FastAIndexGenerator::generate: header line " + std::to_string(lineNumber) + " has no sequence name");
			S.bases = 0;
			S.lineBases = -1;
			S.lineWidth = -1;
			S.irregular = false;
			S.lastHadNoBases = false;
		}
		else
		{
			uint64_t c = 0;
			while (c < lineLength && !std::isspace(static_cast<unsigned char>(la[c])))
				++c;
			// The added 1 stands for the newline, which is outside [la, le). "ACGT" with a
			// carriage return has lineLength 5, c = 4 and width 6. A last line without a newline
			// is given the same width as if it had one.
			int64_t const width = static_cast<int64_t>(lineLength) + 1;

			if (S.lineBases < 0)
			{
				S.lineBases = static_cast<int64_t>(c);
				S.lineWidth = width;
				// position still holds the start of this line, as it is advanced only at the end
				// of the loop.
				S.offset = position;
				S.irregular = (c == 0);
			}
			else if (S.shortName.size())
			{
				// Offsets worked out from the line layout would miss bases that follow a blank
				// line.
				if (c && S.lastHadNoBases)
					throwMessage("[E] FastAIndexGenerator::generate: line " + std::to_string(lineNumber)
						+ " of sequence " + S.shortName + " holds bases after a line without bases");
				// A shorter line passes once and marks the sequence irregular, so any later line
				// with bases throws. Lines of 4, 4 and 2 bases are accepted; 4, 2, 4 fails at the
				// third line and 4, 5 at the second.
				if (static_cast<int64_t>(c) > S.lineBases || (c && S.irregular))
					throwMessage("[E] FastAIndexGenerator::generate: line lengths vary inside sequence "
						+ S.shortName + " (line " + std::to_string(lineNumber) + ")");
				if (static_cast<int64_t>(c) != S.lineBases || width != S.lineWidth)
					S.irregular = true;
			}
			S.lastHadNoBases = (c == 0);
			S.bases += c;
		}

		// Advanced for headers and sequence lines alike, to stay the byte offset of the next line.
		position += lineLength + 1;
	}

	// No header follows the last sequence, so it is written here; input without a header writes
	// nothing.
	if (S.shortName.size())
		S.write(index, longNames);
}

bool tarvic::fastx::FastAIndexGenerator::needRun(std::string const & fastaName, std::string const & indexName, std::string const & longNameFile)
{
	using tarvic::util::GetFileSize;
	// Existence is tested first, so that the age is compared only for an index that is there.
	if (!GetFileSize::fileExists(indexName) || GetFileSize::isOlder(indexName, fastaName))
		return true;
	if (longNameFile.size() && (!GetFileSize::fileExists(longNameFile) || GetFileSize::isOlder(longNameFile, fastaName)))
		return true;
	return false;
}

void tarvic::fastx::FastAIndexGenerator::generate(
	std::string const & fastaName, std::string const & indexName, int const verbose,
	std::string const & longNameFile, std::string const & tempName)
{
	if (!needRun(fastaName, indexName, longNameFile))
		return;

	if (verbose > 0)
		std::cerr << "[V] generating " << indexName << "...";

	std::string const base = tempName.size() ? tempName : tarvic::util::ArgInfo::getDefaultTmpFileName(indexName);
	std::string const indexTemp = base + ".faitmp";
	std::string const longTemp = base + ".longnametmp";
	// Both names are registered before a stream is opened, so a failure while writing finds them
	// already registered.
	tarvic::util::TempFileRemovalContainer::addTempFile(indexTemp);
	tarvic::util::TempFileRemovalContainer::addTempFile(longTemp);

	{
		// The inner scope destroys the output streams before the files are renamed.
		tarvic::aio::InputStreamInstance in(fastaName);
		std::unique_ptr<tarvic::aio::OutputStreamInstance> indexOut(new tarvic::aio::OutputStreamInstance(indexTemp));
		std::unique_ptr<tarvic::aio::OutputStreamInstance> longOut;
		if (longNameFile.size())
			longOut.reset(new tarvic::aio::OutputStreamInstance(longTemp));

		// Without a long-name file the pointer is null and writeIndex leaves those lines out.
		writeIndex(in, *indexOut, longOut.get());

		// Both files must be complete before either replaces an older one.
		indexOut->flush();
		if (longOut)
			longOut->flush();
		// Tested after the flush, because an error in writing buffered bytes may show only then.
		if (!*indexOut || (longOut && !*longOut))
			throwMessage("[E] FastAIndexGenerator::generate: unable to write output");
	}

	tarvic::aio::OutputStreamFactoryContainer::rename(indexTemp, indexName);
	if (longNameFile.size())
		tarvic::aio::OutputStreamFactoryContainer::rename(longTemp, longNameFile);

	if (verbose > 0)
		std::cerr << "done." << std::endl;
}
