/*
 * NameInput: reads the read-name file of duplicate marking: gzip data (one or more members)
 * holding, in input order, the serialised read name (length code, bytes) of every alignment.
 * The data is inflated in 64 KiB pieces (GzipMemberReader) on a thread of its own, up to four
 * pieces ahead, and the names are parsed from memory on the caller's thread.
 *
 * get(out) -> false at the end of the data, otherwise the next name in out. skip() -> the same
 * without copying the name. Opening errors, a damaged gzip stream, a malformed length code and
 * a name cut short throw a TarvicException. A length from the file allocates only as its bytes
 * arrive.
 */
#ifndef TARVIC_ALNIO_NAMEINPUT_HPP
#define TARVIC_ALNIO_NAMEINPUT_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/lz/GzipMemberReader.hpp>
#include <tarvic/parallel/BatchHandOff.hpp>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarvic
{
	namespace alnio
	{
		struct NameInput
		{
			typedef NameInput this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;

			tarvic::aio::InputStreamInstance ISI;
			tarvic::lz::GzipMemberReader GZ;

			explicit NameInput(std::string const & filename)
			: ISI(filename), GZ(ISI), handoff("NameInput", 64 * 1024, 4), current(nullptr), pa(nullptr), pe(nullptr), inflater()
			{
				inflater = std::thread([this] { inflate(); });
			}
			~NameInput()
			{
				handoff.stop();
				if (inflater.joinable())
					inflater.join();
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

			private:
			struct Piece
			{
				std::vector<char> data;
				uint64_t size;
				explicit Piece(uint64_t const n) : data(n), size(0) {}
			};
			tarvic::parallel::BatchHandOff<Piece> handoff;
			Piece * current;
			char const * pa;
			char const * pe;
			std::thread inflater;

			// the inflating thread: pieces in file order, then the end or the failure
			void inflate()
			{
				std::exception_ptr kept;
				try
				{
					while (Piece * P = handoff.takeFree())
					{
						P->size = GZ.read(P->data.data(), P->data.size());
						if (!P->size)
						{
							handoff.putFree(P);
							break;
						}
						handoff.putFull(P);
					}
				}
				catch (...)
				{
					kept = std::current_exception();
				}
				handoff.finish(kept);
			}

			bool fill()
			{
				if (current)
				{
					handoff.putFree(current);
					current = nullptr;
					pa = pe = nullptr;
				}
				current = handoff.takeFull();
				if (!current)
					return false;
				pa = current->data.data();
				pe = pa + current->size;
				return true;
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
