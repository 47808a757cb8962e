/*
 * TabEntry: splits one line of text into fields at a separator character without copying it.
 *
 * Template parameters: the separator, the quote and the escape character. A quoted stretch and
 * an escaped character never split; quote and escape characters stay in the field text. Fields
 * are stored as (from, to) byte offsets relative to a base pointer that the caller passes again
 * when reading them, so the caller keeps the text alive and in place.
 *
 * The offset array is shared by copies of an entry; an entry's fields occupy the slots from its
 * start index on. An empty text gives no field and a separator at the very end adds no empty
 * last field; two adjacent separators give an empty field between them.
 *
 * Errors (TarvicException, text ending in a line end): "[E] found incomplete escape sequence"
 * (escape character at the very end), "[E] found end of line within string" (quote left open),
 * an index not below size() in operator[]/get/getString/getParsed, a field getParsed cannot read.
 */
#ifndef TARVIC_UTIL_TABENTRY_HPP
#define TARVIC_UTIL_TABENTRY_HPP

#include <tarvic/autoarray/AutoArray.hpp>
#include <tarvic/exception/TarvicException.hpp>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace tarvic
{
	namespace util
	{
		template<char sep = '\t', char quote = '"', char escape = '\\'>
		struct TabEntry
		{
			typedef std::pair<uint64_t, uint64_t> field_type;
			typedef tarvic::autoarray::AutoArray<field_type> array_type;
			typedef std::shared_ptr<array_type> array_ptr_type;

			private:
			// Owner of the offset array when this entry (or a copy it was made from) made it.
			array_ptr_type owned;
			// The offset array in use: the owned one or one supplied by the caller.
			array_type * A;
			uint64_t start;
			uint64_t end;

			enum token_type { token_end, token_char, token_quote, token_sep };

			[[noreturn]] static void fail(std::string const & text)
			{
				tarvic::exception::TarvicException lme;
				lme.getStream() << text << std::endl;
				lme.finish();
				throw lme;
			}

			static token_type getNextToken(char const * & c, char const * const e)
			{
				if (c == e)
					return token_end;
				char const v = *c;
				if (v == escape)
				{
					if (c + 1 == e)
						fail("[E] found incomplete escape sequence");
					c += 2;
					return token_char;
				}
				++c;
				if (v == quote)
					return token_quote;
				if (v == sep)
					return token_sep;
				return token_char;
			}

			void push(char const * base, char const * from, char const * to)
			{
				A->push(end, field_type(static_cast<uint64_t>(from - base), static_cast<uint64_t>(to - base)));
			}

			void checkIndex(uint64_t const i, char const * what) const
			{
				if (i >= size())
				{
					std::ostringstream ostr;
					ostr << "[E] TabEntry<>::" << what << "[" << i << "]: argument is out of range [" << 0 << "," << size() << ")";
					fail(ostr.str());
				}
			}

			public:
			// A new, empty offset array; this entry's fields begin at index rstart.
			explicit TabEntry(uint64_t const rstart = 0)
			: owned(new array_type), A(owned.get()), start(rstart), end(rstart) {}

			// Uses the caller's offset array without owning it; the array must outlive the entry.
			TabEntry(array_type & rA, uint64_t const rstart)
			: owned(), A(&rA), start(rstart), end(rstart) {}

			TabEntry(TabEntry const &) = default;
			// Takes over the other entry's array (ownership included), start and end index; no
			// field is copied.
			TabEntry & operator=(TabEntry const &) = default;

			// Splits [b, e) and appends its fields with offsets relative to base; with reset
			// true the entry's earlier fields are dropped first.
			void parse(char const * base, char const * b, char const * const e, bool const reset = true)
			{
				if (reset)
					end = start;

				char const * fieldStart = b;
				char const * c = b;

				for (;;)
				{
					char const * const tokenStart = c;
					token_type const t = getNextToken(c, e);

					switch (t)
					{
						case token_char:
							break;
						case token_quote:
						{
							token_type q;
							while ((q = getNextToken(c, e)) != token_quote)
								if (q == token_end)
									fail("[E] found end of line within string");
							break;
						}
						case token_sep:
							push(base, fieldStart, tokenStart);
							fieldStart = c;
							break;
						case token_end:
							if (!(fieldStart == e))
								push(base, fieldStart, e);
							return;
					}
				}
			}

			uint64_t size() const { return end - start; }

			field_type const & operator[](uint64_t const i) const
			{
				checkIndex(i, "operator");
				return (*A)[start + i];
			}

			std::pair<char const *, char const *> get(uint64_t const i, char const * base) const
			{
				field_type const & F = (*this)[i];
				return std::make_pair(base + F.first, base + F.second);
			}

			std::string getString(uint64_t const i, char const * base) const
			{
				std::pair<char const *, char const *> const P = get(i, base);
				return std::string(P.first, P.second);
			}

			// Field i read by formatted stream input of T; the whole field must be consumed. A
			// negative value for an unsigned T is refused.
			template<typename T>
			T getParsed(uint64_t const i, char const * base) const
			{
				if (i >= size())
				{
					std::ostringstream ostr;
					ostr << "[E] TabEntry<>::getParsed[" << i << "]: argument is out of range [" << 0 << "," << size() << ")";
					if (size())
						ostr << "\n[E] " << std::string(base + (*A)[start].first, base + (*A)[end - 1].second);
					fail(ostr.str());
				}

				std::string const text = getString(i, base);
				std::istringstream istr(text);
				bool ok = true;
				if constexpr (std::is_unsigned_v<T>)
				{
					istr >> std::ws;
					ok = istr.peek() != '-';
				}
				T v = T();
				if (ok)
				{
					istr >> v;
					ok = istr && istr.peek() == std::istream::traits_type::eof();
				}
				if (!ok)
					fail("[E] TabEntry<>::getParsed: unable to parse " + text);
				return v;
			}
		};
	}
}
#endif
