// hitsxmlconv: BLASTN results in XML form (blastn -outfmt 5) on standard input to BAM on
// standard output: one record per accepted high-scoring pair (HSP), placed on the hit
// (subject) sequence, with the whole query as read sequence.
//
//   hitsxmlconv hits.fa queries.fa [hitfrac=0.8] [range=name[:start[-end]]] < blast.xml > out.bam
//
// The two FASTA files are those the search used; their full header texts are matched against
// Hit_def and Iteration_query-def (so build the database without -parse_seqids). The hit
// records become the references of the header, named by their header up to the first blank,
// in file order; a record's reference id is its index in the file, which is its @SQ line.
// Two hit records with one short name are refused, since they would give two equal @SQ lines.
//
// The first HSP of a query is always written (flag 0); later ones, across all hits of the
// query, only when they score at least hitfrac times the first (flag 0x100). A negative
// product of the frames gives a reverse record (flag 0x10, reversed CIGAR, reverse-complemented
// query). The CIGAR is soft clip, then =, X, I and D from the aligned texts, then soft clip;
// the aligned texts are checked against the FASTA sequences. The XML is parsed without loading
// any DTD or external entity and with a limit on entity expansion. A failed run leaves the BAM
// without its end-of-file block.
#include <orvane/Licensing.hpp>
#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/BamWriter.hpp>
#include <tarvic/alnio/CramRange.hpp>
#include <tarvic/aio/SynchronousFastReaderBase.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/fastx/DNABaseCodes.hpp>
#include <tarvic/fastx/FastAReaderTemplate.hpp>
#include <tarvic/util/ArgInfo.hpp>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/DocumentHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Turns a stream of XML events into BAM records, one HSP at a time, without building a document
// tree. hitsxmlconv loads both FASTA files into maps, writes the reference list from the hit file,
// then hands control to the Xerces parser, which calls back into the handler. Start tags reset and
// open text collectors, character events fill them, and the end of an Hsp element makes processHsp
// filter the collected fields and writeRecord check and encode them. The handler keeps references
// to the maps, writer and transcoder, so these locals must outlive the parse. Xerces has to be
// initialised before any of these objects exists and terminated after they are gone, which main
// takes care of.
XERCES_CPP_NAMESPACE_USE

namespace
{
	// Throws on every call, so code after a call may rely on the tested condition; parseNumber,
	// for instance, does not return an unset value.
	[[noreturn]] void fail(std::string const & text)
	{
		tarvic::exception::TarvicException se;
		se.getStream() << text << std::endl;
		se.finish();
		throw se;
	}

	// Needs XMLPlatformUtils::Initialize to have run, because the constructor takes the global
	// transcoding service from it. The object must also be gone before Terminate; it is a local of
	// hitsxmlconv for that reason.
	struct XercesUtf8Transcoder
	{
		std::unique_ptr<XMLTranscoder> transcoder;

		XercesUtf8Transcoder()
		{
			XMLTransService::Codes code;
			transcoder.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor("UTF-8", code, 8192));
			if (!transcoder || code != XMLTransService::Ok)
				fail("Failed to instantiate xerces transcoder for code UTF-8");
		}

		// n UTF-16 units from text as UTF-8, converted in steps of at most 1,024 output bytes;
		// what UTF-8 cannot represent becomes the replacement character
		std::string transcodeStringToUtf8(XMLCh const * text, XMLSize_t n) const
		{
			std::string out;
			XMLByte buffer[1024];
			// Each round converts as much as fits into the buffer and moves on by the units
			// consumed. Input and output lengths can differ, since one UTF-16 unit may need up to
			// three bytes, so the loop follows eaten and not produced.
			while (n)
			{
				XMLSize_t eaten = 0;
				XMLSize_t const produced = transcoder->transcodeTo(text, n, buffer, sizeof(buffer), eaten, XMLTranscoder::UnRep_RepChar);
				// A round that consumes nothing would repeat forever with the same n, so it ends
				// the run.
				if (eaten == 0)
					fail("[E] failed to transcode XML text to UTF-8");
				out.append(reinterpret_cast<char const *>(buffer), produced);
				text += eaten;
				n -= eaten;
			}
			return out;
		}

		std::string transcodeStringToUtf8(XMLCh const * text) const { return transcodeStringToUtf8(text, XMLString::stringLen(text)); }
	};

	// Spelled out in Xerces character constants because XMLCh is a UTF-16 unit and a plain char
	// literal has another type; chNull ends the string.
	XMLCh const textXmlContentType[] = {chLatin_t, chLatin_e, chLatin_x, chLatin_t, chForwardSlash, chLatin_x, chLatin_m, chLatin_l, chNull};

	// Xerces byte input over a std::istream (not owned); a read error is thrown
	struct StdInputBinStream : public BinInputStream
	{
		std::istream & in;
		XMLFilePos pos;

		explicit StdInputBinStream(std::istream & rin) : in(rin), pos(0) {}
		~StdInputBinStream() override {}
		XMLFilePos curPos() const override { return pos; }
		XMLSize_t readBytes(XMLByte * const toFill, XMLSize_t const maxToRead) override
		{
			// A short read at the end of the input sets eofbit and failbit but not badbit, so the
			// last bytes are still delivered through gcount. The next call then returns 0, which
			// Xerces takes as the end of the input.
			in.read(reinterpret_cast<char *>(toFill), maxToRead);
			if (in.bad())
				fail("[E] failed to read the XML input");
			XMLSize_t const n = in.gcount();
			pos += n;
			return n;
		}
		XMLCh const * getContentType() const override { return textXmlContentType; }
	};

	struct StdISOInputSource : public InputSource
	{
		std::istream & in;
		explicit StdISOInputSource(std::istream & rin) : InputSource(XMLPlatformUtils::fgMemoryManager), in(rin) {}
		// The caller takes ownership of the returned stream, as Xerces requires. Each stream reads
		// on from the current place of the same std::istream, so the source serves for one parse
		// only.
		BinInputStream * makeStream() const override { return new StdInputBinStream(in); }
	};

	typedef std::map<std::string, std::string> sequence_map;
	typedef std::map<std::string, uint64_t> position_map;

	// Collects the text of one XML element. While in is set, character data is appended to text;
	// seen is set at the end tag and tells an element that was present but empty from one that was
	// absent. The name is a borrowed pointer to a string literal.
	struct TrackedElement
	{
		char const * name;
		bool in = false;
		std::string text;
		bool seen = false;
		explicit TrackedElement(char const * rname) : name(rname) {}
	};

	// the number at the start of an element's text, of type number_type
	template<typename number_type>
	number_type parseNumber(std::string const & text)
	{
		// Reading stops at the first character that does not belong to the number, so "12 x" gives
		// 12; empty text fails.
		std::istringstream istr(text);
		number_type v;
		istr >> v;
		if (istr.fail())
			fail("Failed to parse " + text + " as number.");
		return v;
	}

	int64_t parseInteger(std::string const & text) { return parseNumber<int64_t>(text); }

	double parseDouble(std::string const & text) { return parseNumber<double>(text); }

	// Holds the parse state between callbacks: the current query, the current hit and the current
	// HSP. Fields live as long as their level, so Hit_def stays valid for all HSPs of a hit and
	// the query text for all hits of an iteration. It serves as error handler too, so parser
	// errors end in fail.
	struct BlastNDocumentHandler : public DocumentHandler, public ErrorHandler
	{
		enum Element
		{
			// The values index elements, so their order must match the name list in the
			// constructor. Fields of a hit come first and those of an HSP from BitScore on, since
			// startElement clears the two groups as index ranges.
			HitDef, HitLen, BitScore, Score, Evalue, QueryFrom, QueryTo, HitFrom, HitTo, QueryFrame, HitFrame,
			Identity, Positive, Gaps, AlignLen, Qseq, Hseq, NumElements
		};
		// Splits the indices: 0 and 1 are cleared at each Hit, 2 to 16 at each Hsp. A new field
		// must be put on the right side of this border.
		static unsigned int const firstHsp = BitScore;

		sequence_map const & hitseqs;
		sequence_map const & queryseqs;
		XercesUtf8Transcoder const & transcoder;
		TrackedElement querydef = TrackedElement("Iteration_query-def");
		std::vector<TrackedElement> elements;
		// Number of HSPs already ended in the current Iteration, counted across its hits and
		// including those that were not written.
		uint64_t hspid = 0;
		position_map const hitpos;
		position_map const querypos;
		tarvic::alnio::BamWriter & writer;
		// Score of the first HSP of the current query, not a running maximum; the hitfrac
		// threshold is taken from it.
		double bestscore = -1;
		double const hitfrac;
		std::vector<tarvic::alnio::CramRange> const * ranges;

		BlastNDocumentHandler(sequence_map const & rhitseqs, sequence_map const & rqueryseqs, position_map const & rhitpos,
			position_map const & rquerypos, tarvic::alnio::BamWriter & rwriter, XercesUtf8Transcoder const & rtranscoder,
			double const rhitfrac, std::vector<tarvic::alnio::CramRange> const * rranges)
		: hitseqs(rhitseqs), queryseqs(rqueryseqs), transcoder(rtranscoder), hitpos(rhitpos), querypos(rquerypos), writer(rwriter),
		  hitfrac(rhitfrac), ranges(rranges)
		{
			// Same order as the Element enumeration; a name added here needs its value at the same
			// place there.
			for (char const * name : {"Hit_def", "Hit_len", "Hsp_bit-score", "Hsp_score", "Hsp_evalue", "Hsp_query-from", "Hsp_query-to",
				"Hsp_hit-from", "Hsp_hit-to", "Hsp_query-frame", "Hsp_hit-frame", "Hsp_identity", "Hsp_positive", "Hsp_gaps",
				"Hsp_align-len", "Hsp_qseq", "Hsp_hseq"})
				elements.push_back(TrackedElement(name));
		}
		~BlastNDocumentHandler() override {}

		TrackedElement * find(std::string const & name)
		{
			if (name == querydef.name)
				return &querydef;
			for (TrackedElement & E : elements)
				if (name == E.name)
					return &E;
			// Null means the element is not tracked, and the callbacks then ignore it.
			return nullptr;
		}

		void characters(XMLCh const * const chars, XMLSize_t const length) override
		{
			// A SAX parser may deliver the text of one element in several calls, so the pieces are
			// appended. Text outside the tracked elements, such as indentation, finds no open
			// collector and is dropped.
			std::string const text = transcoder.transcodeStringToUtf8(chars, length);
			if (querydef.in)
				querydef.text += text;
			for (TrackedElement & E : elements)
				if (E.in)
					E.text += text;
		}

		void startElement(XMLCh const * const xname, AttributeList &) override
		{
			std::string const name = transcoder.transcodeStringToUtf8(xname);
			if (name == "Iteration")
			{
				// A new query starts a new count, so its first HSP sets bestscore again. The count
				// is not reset at a Hit, which makes the threshold and the 0x100 flag apply to the
				// query as a whole.
				querydef.seen = false;
				hspid = 0;
			}
			else if (name == "Hit")
				for (unsigned int i = HitDef; i < firstHsp; ++i)
				{
					// Clearing at the parent's start tag keeps a field that is absent from this
					// hit from showing the value of the previous one.
					elements[i].text.clear();
					elements[i].seen = false;
				}
			else if (name == "Hsp")
				for (unsigned int i = firstHsp; i < NumElements; ++i)
				{
					// Clearing seen as well lets processHsp notice a field missing from this HSP
					// instead of using the last one's.
					elements[i].text.clear();
					elements[i].seen = false;
				}
			else if (name == querydef.name)
			{
				querydef.in = true;
				querydef.text.clear();
			}
			else if (TrackedElement * E = find(name))
				E->in = true;
		}

		void endElement(XMLCh const * const xname) override
		{
			std::string const name = transcoder.transcodeStringToUtf8(xname);
			if (name == "Hsp")
			{
				// At this end tag all child elements of the HSP are closed, so their texts are
				// complete. The count goes up afterwards, so processHsp sees 0 for the first HSP
				// of a query.
				processHsp();
				++hspid;
			}
			else if (TrackedElement * E = find(name))
			{
				E->in = false;
				E->seen = true;
			}
		}

		void ignorableWhitespace(XMLCh const * const, XMLSize_t const) override {}
		void processingInstruction(XMLCh const * const, XMLCh const * const) override {}
		void resetDocument() override {}
		void setDocumentLocator(Locator const * const) override {}
		void startDocument() override {}
		void endDocument() override {}
		void resetErrors() override {}

		void warning(SAXParseException const & e) override
		{
			// Warnings are only reported and the parse goes on, whereas error and fatalError
			// throw.
			std::cerr << "[W] " << transcoder.transcodeStringToUtf8(e.getMessage()) << std::endl;
		}
		void error(SAXParseException const & e) override
		{
			fail("[E] XML parsing error: " + transcoder.transcodeStringToUtf8(e.getMessage()));
		}
		void fatalError(SAXParseException const & e) override { error(e); }

		std::string const & text(Element e) const { return elements[e].text; }
		int64_t integer(Element e) const { return parseInteger(elements[e].text); }

		bool inRange(std::string const & hitname, int64_t const start, int64_t const end) const
		{
			// Without a range argument the pointer is null and each hit interval passes.
			if (!ranges)
				return true;
			tarvic::alnio::CramRange const R(hitname, start, end);
			for (tarvic::alnio::CramRange const & U : *ranges)
				if (!U.intersect(R).empty())
					return true;
			return false;
		}

		void processHsp();
		void writeRecord(std::string const & hitseq, int64_t hitstart, int64_t hitend, int64_t score);
	};

	void BlastNDocumentHandler::processHsp()
	{
		// The lookup uses the full query text, not the short read name. An HSP with an unknown
		// query or with any of its fields missing is skipped without a message.
		bool complete = queryseqs.find(querydef.text) != queryseqs.end();
		for (unsigned int i = firstHsp; i < NumElements; ++i)
			complete = complete && elements[i].seen;

		// The score is parsed only when present, because integer throws on empty text. This
		// happens before the completeness test, so the first HSP sets bestscore even when it is
		// skipped.
		int64_t const score = elements[Score].seen ? integer(Score) : -1;
		if (hspid == 0)
			bestscore = static_cast<double>(score);
		// With hitfrac 0.8 and a first score of 100, a later HSP with score 80 is kept and one
		// with 79 is dropped.
		if (!complete || !(hspid == 0 || static_cast<double>(score) >= bestscore * hitfrac))
			return;

		std::string const & hitname = text(HitDef);
		int64_t const hitfrom = integer(HitFrom), hitto = integer(HitTo);
		// BLAST positions are 1-based and inclusive, and from is larger than to on the reverse
		// strand. From 500 and to 401 give hitstart 400 and hitend 499, both 0-based and
		// inclusive.
		int64_t const hitstart = std::min(hitfrom, hitto) - 1, hitend = std::max(hitfrom, hitto) - 1;
		auto const hit = hitseqs.find(hitname);
		if (hit != hitseqs.end() && !inRange(hitname, hitstart, hitend))
		{
			std::cerr << "[E] dropping " << hitname << ":" << hitstart << "-" << hitend << std::endl;
			return;
		}
		// HSPs on a hit that is not in the FASTA file are skipped silently; only those outside the
		// range are logged above.
		if (hit != hitseqs.end())
			writeRecord(hit->second, hitstart, hitend, score);
	}

	// Expects a query known to queryseqs and a hit known to hitseqs, which processHsp has checked,
	// and a 0-based inclusive hit interval. All consistency checks come before encodeAlignment, so
	// an HSP that fails them adds no partial record.
	void BlastNDocumentHandler::writeRecord(std::string const & hitseq, int64_t const hitstart, int64_t const hitend, int64_t const score)
	{
		std::string const & qdef = querydef.text;
		std::string const & hitname = text(HitDef);
		std::string const & query = queryseqs.find(qdef)->second;
		std::string const where = " (query " + qdef + ", hit " + hitname + ")";

		int64_t const queryframe = integer(QueryFrame), hitframe = integer(HitFrame);
		// Frames 1 and -1 give the product -1 and thus a reverse record; equal signs give a
		// forward one.
		bool const reverse = queryframe * hitframe < 0;
		int64_t const qfrom = integer(QueryFrom), qto = integer(QueryTo);
		int64_t const qstart = std::min(qfrom, qto) - 1;
		int64_t const qlen = std::max(qfrom, qto) - std::min(qfrom, qto) + 1;
		int64_t const frontclip = qstart;
		// For a query of 100 bases aligned from 11 to 90, qstart is 10, qlen 80 and backclip 100 -
		// 10 - 80 = 10.
		int64_t const backclip = static_cast<int64_t>(query.size()) - qstart - qlen;
		// A start below 1 makes frontclip negative and an end beyond the query makes backclip
		// negative, so the substr call further down stays within the sequence.
		if (frontclip < 0 || backclip < 0)
			fail("[E] query interval outside the query sequence" + where);
		if (hitstart < 0 || hitend >= static_cast<int64_t>(hitseq.size()))
			fail("[E] hit interval outside the hit sequence" + where);

		std::cerr << qdef << "[" << hspid << "]" << " queryFrame " << queryframe << " hitFrame " << hitframe
			<< " query coord [" << text(QueryFrom) << "," << text(QueryTo) << "]"
			<< " hit coord [" << text(HitFrom) << "," << text(HitTo) << "]"
			<< " hit score " << score << "/" << bestscore << " hspId=" << hspid << std::endl;

		// Both pieces are cut in FASTA direction, then reverse-complemented where their frame is
		// negative, so that they can be compared base by base with the aligned texts.
		std::string hitpiece = hitseq.substr(hitstart, hitend - hitstart + 1);
		std::string querypiece = query.substr(qstart, qlen);
		if (hitframe < 0)
			hitpiece = tarvic::fastx::reverseComplementUnmapped(hitpiece);
		if (queryframe < 0)
			querypiece = tarvic::fastx::reverseComplementUnmapped(querypiece);

		std::string const & qseq = text(Qseq);
		std::string const & hseq = text(Hseq);
		if (qseq.size() != hseq.size())
			fail("[E] aligned query and hit texts differ in length" + where);

		// The cast matters because toupper is undefined for negative values other than EOF, which
		// a signed char can give.
		auto const upper = [](char const c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
		// One letter per alignment column, with clipped bases as S; the letters are packed into a
		// CIGAR only after the possible reversal.
		std::string ops(frontclip, 'S');
		uint64_t qi = 0, hi = 0;
		for (uint64_t i = 0; i < qseq.size(); ++i)
		{
			char const q = qseq[i], h = hseq[i];
			if (q == '-' && h == '-')
				fail("[E] gap in both aligned texts" + where);
			// A gap in the query text is a deletion, a gap in the hit text an insertion. Query
			// AC-T over hit ACGA gives ==DX.
			ops.push_back(q == '-' ? 'D' : (h == '-' ? 'I' : (q == h ? '=' : 'X')));
			if (q != '-')
			{
				if (qi >= querypiece.size())
					fail("[E] aligned query text longer than the query piece" + where);
				// qi and hi advance only on bases, not on gaps, so each counts the bases used from
				// its own piece. A differing query base only gives a warning, while a differing
				// hit base ends the run.
				char const p = querypiece[qi++];
				if (upper(q) != upper(p))
					std::cerr << "[W] " << upper(q) << " != " << upper(p) << std::endl;
			}
			if (h != '-')
			{
				if (hi >= hitpiece.size())
					fail("[E] aligned hit text longer than the hit piece" + where);
				if (upper(h) != upper(hitpiece[hi++]))
					fail("[E] aligned hit text differs from the hit sequence" + where);
			}
		}
		if (qi != querypiece.size() || hi != hitpiece.size())
			fail("[E] aligned texts do not cover the HSP's query and hit intervals" + where);
		ops.append(backclip, 'S');
		// With a forward query on a reverse hit the letters follow the query, while BAM wants
		// ascending reference order: 5S10=2S becomes 2S10=5S.
		if (reverse)
			std::reverse(ops.begin(), ops.end());

		// Packs runs of equal letters: SS===D becomes 2S3=1D.
		std::string cigar;
		for (uint64_t i = 0; i < ops.size();)
		{
			uint64_t j = i;
			while (j < ops.size() && ops[j] == ops[i])
				++j;
			cigar += std::to_string(j - i);
			cigar += ops[i];
			i = j;
		}

		std::string const seq = reverse ? tarvic::fastx::reverseComplementUnmapped(query) : query;
		// A quality of 255 for each base is BAM's mark for missing qualities, as FASTA input has
		// none.
		std::string const qual(query.size(), static_cast<char>(255));
		std::string const name = qdef.substr(0, std::find_if(qdef.begin(), qdef.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }) - qdef.begin());
		uint32_t const flags = (hspid ? 0x100u : 0u) | (reverse ? 0x10u : 0u);

		// The hitpos lookup cannot miss, because loadFastAFile fills it with the same keys as
		// hitseqs. The -1, -1 and 0 stand for no mate reference, no mate position and no template
		// length.
		writer.encodeAlignment(name, static_cast<int32_t>(hitpos.find(hitname)->second), static_cast<int32_t>(hitstart), 0, flags, cigar,
			-1, -1, 0, seq, qual, 0);
		writer.putAuxNumber<int32_t>("AS", 'i', static_cast<int32_t>(integer(Score)));
		writer.putAuxNumber<float>("ZA", 'f', static_cast<float>(parseDouble(text(BitScore))));
		writer.putAuxNumber<int32_t>("ZB", 'i', static_cast<int32_t>(integer(Score)));
		writer.putAuxNumber<float>("ZC", 'f', static_cast<float>(parseDouble(text(Evalue))));
		// ints and tags are parallel arrays, so ZD holds Hsp_query-from and ZM holds
		// Hsp_align-len. Positions are stored as BLAST gives them, 1-based, unlike the record's
		// own position.
		Element const ints[] = {QueryFrom, QueryTo, HitFrom, HitTo, QueryFrame, HitFrame, Identity, Positive, Gaps, AlignLen};
		char const * const tags[] = {"ZD", "ZE", "ZF", "ZG", "ZH", "ZI", "ZJ", "ZK", "ZL", "ZM"};
		for (unsigned int i = 0; i < sizeof(ints) / sizeof(ints[0]); ++i)
			writer.putAuxNumber<int32_t>(tags[i], 'i', static_cast<int32_t>(integer(ints[i])));
		writer.commit();
	}

	std::string stripAfterSpace(std::string const & s)
	{
		// Without white space find_if returns the end and the whole text stays.
		return s.substr(0, std::find_if(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }) - s.begin());
	}

	void loadFastAFile(std::string const & filename, sequence_map & seqs, std::vector<std::pair<std::string, uint64_t>> & lengths, position_map & positions)
	{
		tarvic::fastx::FastAReaderTemplate<tarvic::aio::SynchronousFastReaderBase> reader(filename, -1, 16, 16 * 1024, 0, 0);
		tarvic::fastx::Pattern P;
		while (reader.getNextPatternUnlocked(P))
		{
			seqs[P.sid] = P.spattern;
			lengths.emplace_back(P.sid, P.patlen);
			// The size is taken before operator[] inserts the new key, so the first record gets 0.
			// A repeated name would not enlarge the map and would shift later numbers; for hits
			// the short-name check in hitsxmlconv refuses such a file.
			uint64_t const n = positions.size();
			positions[P.sid] = n;
		}
	}

	// a text copied into a header field: tabs and line ends become blanks
	std::string headerField(std::string s)
	{
		for (char & c : s)
			if (c == '\t' || c == '\n' || c == '\r')
				c = ' ';
		return s;
	}

	int hitsxmlconv(tarvic::util::ArgInfo const & arginfo)
	{
		double const hitfrac = arginfo.getValue<double>("hitfrac", 0.8);
		std::string const hitfile = arginfo.getUnparsedRestArg(0);
		std::string const queryfile = arginfo.getUnparsedRestArg(1);
		std::unique_ptr<std::vector<tarvic::alnio::CramRange>> ranges;
		if (arginfo.hasArg("range"))
			ranges.reset(new std::vector<tarvic::alnio::CramRange>(1, tarvic::alnio::CramRange(arginfo.getUnparsedValue("range", std::string()))));

		sequence_map hitseqs, queryseqs;
		std::vector<std::pair<std::string, uint64_t>> hitlengths, querylengths;
		position_map hitpos, querypos;
		loadFastAFile(hitfile, hitseqs, hitlengths, hitpos);
		loadFastAFile(queryfile, queryseqs, querylengths, querypos);

		// reference ids are file indices, so each hit record must be its own @SQ line
		std::set<std::string> shortnames;
		std::ostringstream headerstr;
		headerstr << "@HD\tVN:1.4\tSO:unknown\n";
		for (auto const & P : hitlengths)
		{
			std::string const sn = stripAfterSpace(P.first);
			if (!shortnames.insert(sn).second)
				fail("[E] two hit sequences in " + hitfile + " have the name " + sn);
			headerstr << "@SQ\tSN:" << sn << "\tLN:" << P.second << "\n";
		}
		headerstr << "@PG\tID:hitsxmlconv\tPN:hitsxmlconv\tCL:" << headerField(arginfo.commandLine) << "\tVN:" << orvane::Licensing::getVersion() << "\n";
		tarvic::alnio::BamHeader const header(headerstr.str());
		std::cerr << header.text;

		tarvic::alnio::BamWriter writer(std::cout, header, tarvic::alnio::BamWriter::getDefaultCompression());
		XercesUtf8Transcoder const transcoder;
		StdISOInputSource source(std::cin);
		SAXParser parser(nullptr, XMLPlatformUtils::fgMemoryManager);
		// BLAST output names an external DTD in its DOCTYPE. These settings let the parse run
		// without fetching or applying it.
		parser.setValidationScheme(SAXParser::Val_Never);
		parser.setLoadExternalDTD(false);
		parser.setDisableDefaultEntityResolution(true);
		// The parser keeps only a pointer to this object, so it has to exist until parse returns.
		SecurityManager security;
		security.setEntityExpansionLimit(10000);
		parser.setSecurityManager(&security);
		BlastNDocumentHandler handler(hitseqs, queryseqs, hitpos, querypos, writer, transcoder, hitfrac, ranges.get());
		parser.setDocumentHandler(&handler);
		parser.setErrorHandler(&handler);
		try
		{
			// All records are written inside this call, through the handler's endElement.
			parser.parse(source);
		}
		catch (XMLException const & e)
		{
			// Xerces exceptions do not derive from std::exception, so main would not catch them;
			// they are turned into the program's own exception here.
			fail("[E] XML parsing error: " + transcoder.transcodeStringToUtf8(e.getMessage()));
		}
		catch (SAXException const & e)
		{
			fail("[E] XML parsing error: " + transcoder.transcodeStringToUtf8(e.getMessage()));
		}
		parser.setDocumentHandler(nullptr);
		// The writer must empty its buffers into std::cout before that stream is flushed and
		// tested, otherwise a failed write of the last blocks, for instance on a full disk, would
		// go unnoticed.
		writer.flush();
		std::cout.flush();
		if (!std::cout)
			fail("[E] failed to write output");
		return 0;
	}
}

int main(int argc, char * argv[])
{
	try
	{
		XMLPlatformUtils::Initialize();
	}
	catch (XMLException const & e)
	{
		// The exception's own text is UTF-16 and the transcoder depends on the initialisation that
		// just failed, so a fixed message is printed.
		std::cerr << "[E] failed to initialise the XML parser" << std::endl;
		return 1;
	}
	int r = 1;
	try
	{
		// Has to come before the first use of the standard streams, since a later call has an
		// implementation-defined effect.
		std::ios::sync_with_stdio(false);
		tarvic::util::ArgInfo const arginfo(argc, argv);
		r = hitsxmlconv(arginfo);
	}
	catch (std::exception const & ex)
	{
		std::cerr << ex.what() << std::endl;
		r = 1;
	}
	// The Xerces objects are locals of hitsxmlconv, so they are destroyed by now, on return as
	// well as after a caught exception; destroying them after Terminate would use released library
	// state.
	XMLPlatformUtils::Terminate();
	return r;
}
