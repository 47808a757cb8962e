/*
 * VCFFieldSplit: splits a VCF data column (a whole data line at tabs, INFO and FILTER at ';',
 * FORMAT and sample columns at ':') without copying it. VCF data text has no quoting: quote
 * characters and backslashes are data, so a stray quote never stops a run.
 *
 * Fields are (from, to) offsets relative to the base passed to parse and again to get. An empty
 * text gives no field, a separator at the very end adds no empty last field, and two adjacent
 * separators give an empty field between them. The offset array is reused between lines.
 */
#ifndef TARVIC_VCF_VCFFIELDSPLIT_HPP
#define TARVIC_VCF_VCFFIELDSPLIT_HPP

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace vcf
	{
		template<char sep>
		struct VCFFieldSplit
		{
			typedef std::pair<uint64_t, uint64_t> field_type;

			private:
			std::vector<field_type> fields;
			uint64_t n = 0;

			void push(uint64_t const from, uint64_t const to)
			{
				if (n == fields.size())
					fields.push_back(field_type(from, to));
				else
					fields[n] = field_type(from, to);
				++n;
			}

			public:
			// Splits [b, e), dropping the fields of the text split before.
			void parse(char const * const base, char const * b, char const * const e)
			{
				n = 0;
				while (b != e)
				{
					char const * s = static_cast<char const *>(std::memchr(b, sep, e - b));
					if (!s)
					{
						push(b - base, e - base);
						return;
					}
					push(b - base, s - base);
					b = s + 1;
				}
			}

			uint64_t size() const { return n; }
			// field i (i < size(), unchecked)
			field_type const & operator[](uint64_t const i) const { return fields[i]; }
			std::pair<char const *, char const *> get(uint64_t const i, char const * base) const
			{
				return std::make_pair(base + fields[i].first, base + fields[i].second);
			}
			std::string getString(uint64_t const i, char const * base) const
			{
				return std::string(base + fields[i].first, base + fields[i].second);
			}
		};
	}
}
#endif
