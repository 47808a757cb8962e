/*
 * FastAReaderTemplate: reads FASTA records one at a time into a Pattern: the header text after
 * ">" up to the line end (a carriage return before it stays) and the sequence with all white
 * space (isspace) removed. Records are split and cleaned, never validated: any other byte is
 * sequence. Text before the first ">" is skipped; a ">" inside a header line is header text, a
 * ">" anywhere else starts a record. A header line without a line end at the very end of the
 * input is no record.
 *
 * reader_base is the character source: aio::SynchronousFastReaderBase (a named file) or
 * StreamFastReaderBase (a caller's std::istream). The file form takes (name, unused int,
 * unused buffer count, chunk size, byte offset, first record id); the stream form
 * (stream, chunk size, unused). Both move to the first ">" at construction.
 *
 * getNextPatternUnlocked(P) -> true with the next record in P (P's record number is the record
 * id, counted from the first record id), false at the end. Read errors of the source are
 * thrown (TarvicException), never taken for the end of the input; a pipe or standard input is
 * read to its end.
 */
#ifndef TARVIC_FASTX_FASTAREADERTEMPLATE_HPP
#define TARVIC_FASTX_FASTAREADERTEMPLATE_HPP
#include <tarvic/fastx/CharTermTable.hpp>
#include <tarvic/fastx/EntityBuffer.hpp>
#include <tarvic/fastx/FastInterval.hpp>
#include <tarvic/fastx/Pattern.hpp>
#include <tarvic/fastx/SpaceTable.hpp>
#include <tarvic/fastx/StreamFastReaderBase.hpp>
#include <tarvic/util/GetFileSize.hpp>
#include <sys/stat.h>
#include <cstring>
#include <limits>
#include <string>

namespace tarvic
{
	namespace fastx
	{
		template<typename _reader_base>
		struct FastAReaderTemplate : public _reader_base
		{
			typedef _reader_base reader_base;
			typedef FastAReaderTemplate<reader_base> this_type;
			typedef Pattern pattern_type;

			SpaceTable const ST;
			CharTermTable const atterm;
			CharTermTable const newlineterm;
			EntityBuffer<char> idbuffer;
			EntityBuffer<char> patbuffer;
			bool stateAtMarker;
			uint64_t nextid;
			FastInterval const fqint;

			// the byte size that bounds a named input: a regular file's size, else no bound
			static uint64_t boundedSize(std::string const & filename)
			{
				struct stat sb;
				if (::stat(filename.c_str(), &sb) == 0 && S_ISREG(sb.st_mode))
					return tarvic::util::GetFileSize::getFileSize(filename);
				return std::numeric_limits<uint64_t>::max();
			}

			FastAReaderTemplate(std::string const & filename, int const /* token */, uint32_t const numbuffers, uint32_t const bufsize,
				uint64_t const offset, uint64_t const fileoffset)
			: reader_base(filename, numbuffers, bufsize, offset), ST(), atterm('>'), newlineterm('\n'), idbuffer(128), patbuffer(128),
			  stateAtMarker(false), nextid(fileoffset),
			  fqint(fileoffset, std::numeric_limits<uint64_t>::max(), offset, boundedSize(filename))
			{
				findNextMarker();
			}

			FastAReaderTemplate(std::istream * in, uint64_t const bufsize, uint64_t const /* unused */ = 0)
			: reader_base(in, bufsize), ST(), atterm('>'), newlineterm('\n'), idbuffer(128), patbuffer(128),
			  stateAtMarker(false), nextid(0),
			  fqint(0, std::numeric_limits<uint64_t>::max(), 0, std::numeric_limits<uint64_t>::max())
			{
				findNextMarker();
			}

			void findNextMarker()
			{
				stateAtMarker = false;
				while (reader_base::fill())
				{
					uint8_t const * const pc = reader_base::pc;
					uint64_t const n = reader_base::pe - pc;
					void const * const q = std::memchr(pc, '>', n);
					if (q)
					{
						uint64_t const used = static_cast<uint8_t const *>(q) - pc + 1;
						reader_base::pc += used;
						reader_base::consume(used);
						stateAtMarker = true;
						return;
					}
					reader_base::pc += n;
					reader_base::consume(n);
				}
			}

			// true when [p, e) holds a white-space byte: isspace of the C locale, written so that
			// the compiler can test many bytes at once
			static bool hasSpace(uint8_t const * p, uint8_t const * const e)
			{
				unsigned int acc = 0;
				for (; p != e; ++p)
					acc |= (*p == ' ') | (static_cast<uint8_t>(*p - 9) < 5);
				return acc != 0;
			}

			// appends [p, e) to the sequence buffer without its white space, a line at a time
			void appendWithoutSpace(uint8_t const * p, uint8_t const * const e)
			{
				patbuffer.reserveMore(e - p);
				char * out = patbuffer.buffer + patbuffer.length;
				bool const * const nonspace = ST.nonSpaceFlags.begin();
				while (p != e)
				{
					void const * const q = std::memchr(p, '\n', e - p);
					uint8_t const * const le = q ? static_cast<uint8_t const *>(q) : e;
					if (!hasSpace(p, le))
					{
						std::memcpy(out, p, le - p);
						out += le - p;
					}
					else
						for (uint8_t const * c = p; c != le; ++c)
						{
							*out = static_cast<char>(*c);
							out += nonspace[*c];
						}
					p = q ? le + 1 : le;
				}
				patbuffer.length = out - patbuffer.buffer;
			}

			bool getNextPatternUnlocked(pattern_type & pattern)
			{
				if (!stateAtMarker || nextid >= fqint.high)
					return false;
				if (reader_base::getC() >= fqint.fileoffsethigh - fqint.fileoffset)
					return false;

				stateAtMarker = false;
				idbuffer.reset();
				bool lineEnd = false;
				while (!lineEnd && reader_base::fill())
				{
					uint8_t const * const pc = reader_base::pc;
					uint64_t const n = reader_base::pe - pc;
					void const * const q = std::memchr(pc, '\n', n);
					uint64_t const take = q ? (static_cast<uint8_t const *>(q) - pc) : n;
					idbuffer.put(reinterpret_cast<char const *>(pc), take);
					uint64_t const used = q ? take + 1 : take;
					reader_base::pc += used;
					reader_base::consume(used);
					lineEnd = (q != nullptr);
				}
				if (!lineEnd)
					return false;
				pattern.sid.assign(idbuffer.begin(), idbuffer.length);

				patbuffer.reset();
				bool atMarker = false;
				while (!atMarker && reader_base::fill())
				{
					uint8_t const * const pc = reader_base::pc;
					uint64_t const n = reader_base::pe - pc;
					void const * const q = std::memchr(pc, '>', n);
					uint64_t const take = q ? (static_cast<uint8_t const *>(q) - pc) : n;
					appendWithoutSpace(pc, pc + take);
					uint64_t const used = q ? take + 1 : take;
					reader_base::pc += used;
					reader_base::consume(used);
					atMarker = (q != nullptr);
				}

				pattern.spattern.assign(patbuffer.begin(), patbuffer.length);
				pattern.pattern = pattern.spattern.c_str();
				pattern.patlen = pattern.spattern.size();
				pattern.patid = nextid++;
				stateAtMarker = atMarker;
				return true;
			}
		};

		// the stream form over a caller's std::istream, read in chunks of 16,384 bytes
		struct StreamFastAReaderWrapper : public FastAReaderTemplate<StreamFastReaderBase>
		{
			explicit StreamFastAReaderWrapper(std::istream & in) : FastAReaderTemplate<StreamFastReaderBase>(&in, 16 * 1024) {}
		};
	}
}
#endif
