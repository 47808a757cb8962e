/*
 * TrieState: a node of the pointer trie Trie. Children are kept in an ordered map by symbol;
 * final marks the end of a word and ids holds the numbers of the words ending here.
 */
#ifndef TARVIC_TRIE_TRIESTATE_HPP
#define TARVIC_TRIE_TRIESTATE_HPP

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace tarvic
{
	namespace trie
	{
		template<typename _char_type>
		struct TrieState
		{
			typedef _char_type char_type;
			typedef TrieState<char_type> this_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			std::map<char_type, shared_ptr_type> transitions;
			// failure link for pattern matching; nothing here sets it
			this_type * failure;
			bool final;
			std::set<uint64_t> ids;

			TrieState() : transitions(), failure(nullptr), final(false), ids() {}

			// Returns the child on c, creating it when missing.
			this_type * addTrieTransitionIfNotExists(char_type const c)
			{
				auto it = transitions.find(c);
				if (it == transitions.end())
					it = transitions.insert(std::make_pair(c, std::make_shared<this_type>())).first;
				return it->second.get();
			}
		};
	}
}
#endif
