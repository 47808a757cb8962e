/*
 * GTFData: a whole gene annotation read from a GTF file, in flat arrays whose records refer to
 * each other by index, with every identifier text kept once (per line that names it) in one text
 * pool Aid. Only the features "gene", "transcript", "exon" and "CDS" are kept; every record must
 * sit inside the record read last on the level above (a transcript in the gene line before it,
 * an exon in the transcript line before it, a CDS part in the exon line before it).
 *
 * Layout (the cache file stores exactly this, see below):
 * - Aid with Aid_o used bytes: NUL-terminated texts; per gene line its gene id, chromosome name
 *   and gene name; per transcript line its transcript id and then its tags; per exon line its
 *   exon id.
 * - Atag, ACDS, Aexon, Atranscript, Agene with next_tag_id, next_cds_id, next_exon_id,
 *   next_transcript_id and next_gene_id used records (the arrays may be longer). Records are in
 *   file order, each record's id is its index, and the children ranges of consecutive parents are
 *   adjacent and cover the child array in order.
 * - Vchr: the distinct chromosome names of the genes in byte order; Vchr[gene.chr_id] is the
 *   gene's chromosome name. The genes themselves stay in file order.
 *
 * GTFData(name, verbose): parses the GTF file, plain or gzip (PlainOrGzipStream); it completes
 *   or throws a TarvicException whose text the parser's rules below give. With verbose non-zero,
 *   progress lines "[V] processed N annotation lines" (every 2^20 lines) and the totals go to
 *   standard error.
 *
 * Line rules: empty lines and lines starting with "#" are skipped, as are lines of 7 tab fields
 * or fewer and lines of other features (without any check). Column 9 is split at ";" and each
 * attribute, less one leading white-space character, at blanks; only attributes of exactly two
 * fields count (key, value without one pair of enclosing double quotes). A gene line needs
 * gene_id and gene_name; a transcript line gene_id and gene_name equal to its gene's, and
 * transcript_id; an exon line the same ids as its transcript, exon_id and an exon_number that
 * counts 1, 2, 3, ... within the transcript; a CDS line the ids, exon_number (and exon_id when
 * given) of its exon. Transcripts and exons must lie on their gene's chromosome. Start and end
 * are unsigned decimal numbers, strand "+" or "-", a CDS frame a number.
 *
 * Cache file (name + ".feature_cache"): six big-endian 8-byte counters (Aid_o, next_gene_id,
 * next_transcript_id, next_exon_id, next_cds_id, next_tag_id), the Aid_o pool bytes, the record
 * images of tags, CDS parts, exons, transcripts and genes (8-byte little-endian words), Vchr
 * (StringSerialisation) and the 19-byte end marker getEOF().
 * - validCacheExists(gtf): the cache exists and is not older than the GTF file.
 * - serialise(out): writes the layout; throws "[E] failed to serialise GTFData object" when the
 *   stream has failed (the counters' own writer throws its message first).
 * - deserialise(in): reads the layout into an empty object. Counts and lengths are checked
 *   against the bytes left in a seekable stream before anything is allocated, and every index,
 *   range and pool offset of the records against the counts, so a damaged cache is an error
 *   ("[E] failed to read eof block in GTFData::deserialise" for a cut or unterminated file,
 *   "[E] GTFData::deserialise: ..." for inconsistent records), never a read out of bounds.
 * - createCacheIf(gtf, verbose): writes the cache unless a valid one ending in the marker
 *   exists. It is written under a registered temporary name beside the cache, read back and
 *   compared, and renamed into place, so a cut run never leaves a cache that looks current.
 * - obtain(gtf, verbose): loads a valid cache (a damaged one is an error naming the cache file;
 *   no parsing in its place), otherwise parses the GTF file and writes the cache.
 * - operator==: compares counters, pool, records and Vchr, stopping at the first difference with
 *   one "[E] ... mismatch" line on standard error.
 */
#ifndef TARVIC_GTF_GTFDATA_HPP
#define TARVIC_GTF_GTFDATA_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/gtf/CDS.hpp>
#include <tarvic/gtf/Exon.hpp>
#include <tarvic/gtf/Gene.hpp>
#include <tarvic/gtf/GeneChrComparator.hpp>
#include <tarvic/gtf/Tag.hpp>
#include <tarvic/gtf/Transcript.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace gtf
	{
		struct GTFData
		{
			typedef GTFData this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::pair<char const *, char const *> range_type;

			tarvic::autoarray::AutoArray<char> Aid;
			tarvic::autoarray::AutoArray<Tag> Atag;
			tarvic::autoarray::AutoArray<CDS> ACDS;
			tarvic::autoarray::AutoArray<Exon> Aexon;
			tarvic::autoarray::AutoArray<Transcript> Atranscript;
			tarvic::autoarray::AutoArray<Gene> Agene;
			std::vector<std::string> Vchr;
			uint64_t Aid_o;
			uint64_t next_gene_id;
			uint64_t next_transcript_id;
			uint64_t next_exon_id;
			uint64_t next_cds_id;
			uint64_t next_tag_id;

			GTFData();
			GTFData(std::string const & fn, int const verbose);
			GTFData(GTFData const &) = delete;
			GTFData & operator=(GTFData const &) = delete;

			// sets the six counters to 0
			void reset();

			// parsing helpers
			static void clipQuotes(range_type & R);
			static uint64_t copyString(tarvic::autoarray::AutoArray<char> & buffer, range_type const & R);
			static uint64_t pushId(tarvic::autoarray::AutoArray<char> & pool, uint64_t & o, char const * s);
			static uint64_t pushId(tarvic::autoarray::AutoArray<char> & pool, uint64_t & o, char const * s, uint64_t n);
			static uint64_t parseNumber(range_type const & R);
			static bool parseStrand(range_type const & R);

			// cache file
			static std::string getCacheFileName(std::string const & fn);
			static bool validCacheExists(std::string const & fn);
			static std::string getEOF();
			static bool readEOF(std::istream & in);
			static bool readEOF(std::string const & fn);
			void serialise(std::ostream & out) const;
			void deserialise(std::istream & in);
			bool operator==(GTFData const & o) const;
			bool operator!=(GTFData const & o) const { return !(*this == o); }
			void createCacheIf(std::string const & fn, int const verbose) const;
			static unique_ptr_type obtain(std::string const & fn, int const verbose);

			private:
			void parse(std::istream & in, int const verbose);
			void assignChromosomeIds();
			void checkRecords() const;
		};
	}
}
#endif
