/*
 * SimpleTrie: a byte trie that gives every distinct word a dense number (0, 1, 2, ...) in the
 * order of first insertion.
 *
 * insert(a, e): the number of the word [a, e) (chars are taken as unsigned bytes); a word seen
 *   before keeps its number. The empty word is a word too (it ends at the root).
 * insertTransition(s, c): the child of state s on byte c, created when missing.
 * The transition map doubles whenever its load factor reaches critload; map failures throw the
 * SimpleHashMap messages.
 */
#ifndef TARVIC_TRIE_SIMPLETRIE_HPP
#define TARVIC_TRIE_SIMPLETRIE_HPP

#include <tarvic/trie/SimpleTrieBase.hpp>
#include <tarvic/util/SimpleHashMap.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace trie
	{
		struct SimpleTrie : public SimpleTrieBase
		{
			typedef SimpleTrie this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;

			private:
			uint64_t nextState;
			tarvic::util::SimpleHashMap<uint64_t, uint64_t> transitions;
			uint64_t numWords;
			std::vector<int64_t> wordNumber;

			public:
			SimpleTrie();

			uint64_t insertTransition(uint64_t s, uint8_t c);

			template<typename iterator>
			uint64_t insert(iterator ita, iterator ite)
			{
				uint64_t s = 0;
				for (; ita != ite; ++ita)
					s = insertTransition(s, static_cast<uint8_t>(*ita));
				if (wordNumber[s] < 0)
					wordNumber[s] = static_cast<int64_t>(numWords++);
				return static_cast<uint64_t>(wordNumber[s]);
			}

			// The number of distinct words inserted so far.
			uint64_t size() const { return numWords; }
		};
	}
}
#endif
