/*
 * Trie: a pointer trie that collects words and their numbers, then freezes into LinearHashTrie.
 *
 * insert(word, id): adds word (any container of symbols); marks its last state final and adds
 *   id to that state's numbers when id >= 0. Returns the last state (owned by the trie).
 * insertContainer(words): insert(words[i], i) for every i.
 * toLinearHashTrie(): a new frozen copy. States are numbered depth-first from the root, children
 *   in ascending symbol order; throws the SimpleHashMap messages on failure.
 */
#ifndef TARVIC_TRIE_TRIE_HPP
#define TARVIC_TRIE_TRIE_HPP

#include <tarvic/exception/TarvicException.hpp>
#include <tarvic/trie/LinearHashTrie.hpp>
#include <tarvic/trie/TrieState.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace tarvic
{
	namespace trie
	{
		template<typename _char_type>
		struct Trie
		{
			typedef _char_type char_type;
			typedef Trie<char_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;
			typedef TrieState<char_type> state_type;

			std::unique_ptr<state_type> root;

			Trie() : root(new state_type) {}

			template<typename container_type>
			state_type * insert(container_type const & word, int64_t const id = -1)
			{
				state_type * cur = root.get();
				for (auto const c : word)
					cur = cur->addTrieTransitionIfNotExists(static_cast<char_type>(c));
				cur->final = true;
				if (id >= 0)
					cur->ids.insert(static_cast<uint64_t>(id));
				return cur;
			}

			template<typename container_type>
			void insertContainer(container_type const & words)
			{
				int64_t id = 0;
				for (auto const & w : words)
					insert(w, id++);
			}

			template<typename lstate_type = uint32_t>
			typename LinearHashTrie<char_type, lstate_type>::unique_ptr_type toLinearHashTrie() const
			{
				typedef LinearHashTrie<char_type, lstate_type> linear_type;

				// First walk: number the states in depth-first order and count the transitions.
				std::map<state_type const *, uint64_t> numbers;
				uint64_t transitionCount = 0;
				{
					std::vector<state_type const *> S(1, root.get());
					while (!S.empty())
					{
						state_type const * s = S.back();
						S.pop_back();
						uint64_t const num = numbers.size();
						numbers[s] = num;
						transitionCount += s->transitions.size();
						for (auto it = s->transitions.rbegin(); it != s->transitions.rend(); ++it)
							S.push_back(it->second.get());
					}
				}

				if (numbers.size() - 1 > static_cast<uint64_t>(std::numeric_limits<lstate_type>::max()) - 1)
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "Trie::toLinearHashTrie(): too many states (" << numbers.size() << ")" << std::endl;
					lme.finish();
					throw lme;
				}

				typename linear_type::unique_ptr_type L(new linear_type(transitionCount, 0.7));

				// Second walk in the same order: states and transitions.
				std::vector<state_type const *> S(1, root.get());
				while (!S.empty())
				{
					state_type const * s = S.back();
					S.pop_back();
					uint64_t const num = numbers.find(s)->second;

					uint64_t failure = ~uint64_t(0);
					if (s->failure)
					{
						auto const fit = numbers.find(s->failure);
						if (fit != numbers.end())
							failure = fit->second;
					}
					L->states.push_back(LinearTrieStateBase(failure, s->final, s->ids.begin(), s->ids.end()));

					for (auto const & tr : s->transitions)
						L->addTransition(num, tr.first, static_cast<lstate_type>(numbers.find(tr.second.get())->second));
					for (auto it = s->transitions.rbegin(); it != s->transitions.rend(); ++it)
						S.push_back(it->second.get());
				}

				L->fillDepthParent();
				return L;
			}
		};
	}
}
#endif
