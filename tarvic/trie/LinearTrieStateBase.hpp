/*
 * LinearTrieStateBase: a state of the frozen trie LinearHashTrie. failure and parent are -1
 * (all bits set) when absent; ids are the numbers of the words ending here, ascending.
 */
#ifndef TARVIC_TRIE_LINEARTRIESTATEBASE_HPP
#define TARVIC_TRIE_LINEARTRIESTATEBASE_HPP

#include <cstdint>
#include <vector>

namespace tarvic
{
	namespace trie
	{
		struct LinearTrieStateBase
		{
			uint64_t failure;
			bool final;
			std::vector<uint64_t> ids;
			uint64_t parent;
			uint64_t depth;

			LinearTrieStateBase() : failure(~uint64_t(0)), final(false), ids(), parent(~uint64_t(0)), depth(0) {}

			template<typename iterator>
			LinearTrieStateBase(uint64_t const rfailure, bool const rfinal, iterator ita, iterator ite)
			: failure(rfailure), final(rfinal), ids(ita, ite), parent(~uint64_t(0)), depth(0)
			{
			}
		};
	}
}
#endif
