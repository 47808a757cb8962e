/*
 * SingleFileFragmentMerge: merges sorted fragments (byte ranges [start, end)) of one file of
 * fixed-size records (memory images of T, ordered by T's operator<) into a new file.
 *
 * merge(filename, fragments) writes every record of every fragment in order (ties: smaller
 * fragment index first) to filename + ".tmp", which is registered as temporary before it is
 * created, and returns that name. Read or write failures throw a TarvicException.
 */
#ifndef TARVIC_AIO_SINGLEFILEFRAGMENTMERGE_HPP
#define TARVIC_AIO_SINGLEFILEFRAGMENTMERGE_HPP

#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <cstdint>
#include <queue>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvic
{
	namespace aio
	{
		template<typename data_type>
		struct SingleFileFragmentMerge
		{
			static_assert(std::is_trivially_copyable<data_type>::value, "records are memory images");

			private:
			typedef std::pair<uint64_t, data_type> entry_type;
			struct EntryGreater
			{
				bool operator()(entry_type const & a, entry_type const & b) const
				{
					if (a.second < b.second)
						return false;
					if (b.second < a.second)
						return true;
					return a.first > b.first;
				}
			};

			std::string filename;
			InputStreamInstance in;
			std::vector<std::pair<uint64_t, uint64_t> > frags;
			std::priority_queue<entry_type, std::vector<entry_type>, EntryGreater> Q;

			SingleFileFragmentMerge(std::string const & rfilename, std::vector<std::pair<uint64_t, uint64_t> > const & rfrags)
			: filename(rfilename), in(filename), frags(rfrags), Q()
			{
				for (uint64_t i = 0; i < frags.size(); ++i)
					refill(i);
			}

			void refill(uint64_t const i)
			{
				if (frags[i].first + sizeof(data_type) > frags[i].second)
					return;
				in.clear();
				in.seekg(frags[i].first);
				data_type v;
				in.read(reinterpret_cast<char *>(&v), sizeof(data_type));
				if (!in || in.gcount() != static_cast<std::streamsize>(sizeof(data_type)))
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "SingleFileFragmentMerge: failed to read from " << filename << std::endl;
					se.finish();
					throw se;
				}
				frags[i].first += sizeof(data_type);
				Q.push(entry_type(i, v));
			}

			public:
			static std::string merge(std::string const & filename, std::vector<std::pair<uint64_t, uint64_t> > const & frags)
			{
				std::string const outname = filename + ".tmp";
				tarvic::util::TempFileRemovalContainer::addTempFile(outname);
				SingleFileFragmentMerge M(filename, frags);
				OutputStreamInstance out(outname);
				while (!M.Q.empty())
				{
					entry_type const e = M.Q.top();
					M.Q.pop();
					out.write(reinterpret_cast<char const *>(&e.second), sizeof(data_type));
					M.refill(e.first);
				}
				out.flush();
				if (!out)
				{
					tarvic::exception::TarvicException se;
					se.getStream() << "SingleFileFragmentMerge: failed to write " << outname << std::endl;
					se.finish();
					throw se;
				}
				return outname;
			}
		};
	}
}
#endif
