/*
 * NameInput: reads the read-name file of duplicate marking: gzip members as GzipMemberWriter
 * writes them (each recording its own size) holding, in input order, the serialised read name
 * (length code, bytes) of every alignment. The members are inflated by GzipMemberParallelReader
 * on `threads` worker threads (0: one per processor), a bounded number of pieces ahead, and the
 * names are parsed from memory on the caller's thread.
 *
 * get(out) -> false at the end of the data, otherwise the next name in out. skip() -> the same
 * without copying the name; skip(n) passes over up to n names and returns how many it passed. Opening errors, a damaged gzip stream, a malformed length code and
 * a name cut short throw a TarvicException (also a gzip file of another writer, whose members
 * do not record their size). A length from the file allocates only as its bytes arrive. The
 * destructor stops the workers without reading the rest of the file.
 */
#ifndef TARVIC_ALNIO_NAMEINPUT_HPP
#define TARVIC_ALNIO_NAMEINPUT_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/GzipMemberParallelReader.hpp>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvic
{
	namespace alnio
	{
		struct NameInput
		{
			typedef NameInput this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			tarvic::aio::InputStreamInstance ISI;
			tarvic::lz::GzipMemberParallelReader GZ;

			explicit NameInput(std::string const & filename, uint64_t const threads = 1)
			: ISI(filename), GZ(ISI, threads), pa(nullptr), pe(nullptr)
			{
			}
			NameInput(NameInput const &) = delete;
			NameInput & operator=(NameInput const &) = delete;

			bool get(std::string & out)
			{
				if (pa == pe && !fill())
					return false;
				uint64_t todo = getLength();
				uint64_t const here = std::min<uint64_t>(todo, pe - pa);
				out.assign(pa, here);
				pa += here;
				todo -= here;
				while (todo)
				{
					if (!fill())
						fail("EOF in ::tarvic::util::StringSerialisation::deserialiseString()");
					uint64_t const piece = std::min<uint64_t>(todo, pe - pa);
					out.append(pa, piece);
					pa += piece;
					todo -= piece;
				}
				return true;
			}

			bool skip()
			{
				// most names: a one-byte length code and the name inside the current piece
				if (pa != pe)
				{
					uint64_t const c = static_cast<uint8_t>(*pa);
					if (c < 0x80 && c < static_cast<uint64_t>(pe - pa))
					{
						pa += 1 + c;
						return true;
					}
				}
				if (pa == pe && !fill())
					return false;
				uint64_t todo = getLength();
				for (;;)
				{
					uint64_t const piece = std::min<uint64_t>(todo, pe - pa);
					pa += piece;
					todo -= piece;
					if (!todo)
						return true;
					if (!fill())
						fail("EOF in ::tarvic::util::StringSerialisation::deserialiseString()");
				}
			}

			// passes over up to n names; returns how many (fewer only at the end of the data)
			uint64_t skip(uint64_t const n)
			{
				uint64_t done = 0;
				while (done < n)
				{
					// the names with a one-byte length code that lie inside the current piece
					char const * p = pa;
					char const * const e = pe;
					while (done < n && p != e)
					{
						uint64_t const c = static_cast<uint8_t>(*p);
						if (c >= 0x80 || c >= static_cast<uint64_t>(e - p))
							break;
						p += 1 + c;
						++done;
					}
					pa = p;
					if (done == n)
						break;
					// any other name, or the next piece
					if (!skip())
						break;
					++done;
				}
				return done;
			}

			private:
			// the rest of the current piece of data
			char const * pa;
			char const * pe;

			bool fill()
			{
				pa = pe = nullptr;
				return GZ.next(pa, pe);
			}
			uint64_t getLength()
			{
				uint64_t v = 0;
				for (unsigned int shift = 0; ; shift += 7)
				{
					if (pa == pe && !fill())
						fail("EOF in ::tarvic::util::StringSerialisation::deserialiseString()");
					unsigned int const c = static_cast<uint8_t>(*pa++);
					if (shift > 63 || (shift == 63 && (c & 0x7E)))
						fail("malformed length in ::tarvic::util::StringSerialisation::deserialiseString()");
					v |= static_cast<uint64_t>(c & 0x7F) << shift;
					if (!(c & 0x80))
						return v;
				}
			}

			[[noreturn]] static void fail(char const * text)
			{
				tarvic::exception::TarvicException se;
				se.getStream() << text << std::endl;
				se.finish();
				throw se;
			}
		};
	}
}
#endif
