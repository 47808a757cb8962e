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
#include <unordered_map>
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

				// First walk: count the states and transitions.
				uint64_t stateCount = 0;
				uint64_t transitionCount = 0;
				{
					std::vector<state_type const *> S(1, root.get());
					while (!S.empty())
					{
						state_type const * s = S.back();
						S.pop_back();
						stateCount += 1;
						transitionCount += s->transitions.size();
						for (auto const & tr : s->transitions)
							S.push_back(tr.second.get());
					}
				}

				if (stateCount - 1 >= static_cast<uint64_t>(std::numeric_limits<lstate_type>::max()))
				{
					tarvic::exception::TarvicException lme;
					lme.getStream() << "Trie::toLinearHashTrie(): too many states (" << stateCount << ")" << std::endl;
					lme.finish();
					throw lme;
				}

				typename linear_type::unique_ptr_type L(new linear_type(transitionCount, 0.7));
				L->states.reserve(stateCount);

				// Second walk, depth first with the children of a state pushed in reverse symbol
				// order, so that they are visited (and numbered) in ascending symbol order. A state
				// gets its number when it is visited; the transition into it is added then.
				// Failure links are not followed by anything here; one that points to a state
				// numbered later is resolved after the walk.
				struct Entry
				{
					state_type const * state;
					uint64_t parent;
					char_type symbol;
				};
				std::vector<Entry> S(1, Entry{root.get(), ~uint64_t(0), char_type()});
				std::vector<state_type const *> order;
				order.reserve(stateCount);
				while (!S.empty())
				{
					Entry const E = S.back();
					S.pop_back();
					uint64_t const num = L->states.size();
					order.push_back(E.state);
					L->states.push_back(LinearTrieStateBase(~uint64_t(0), E.state->final, E.state->ids.begin(), E.state->ids.end()));
					if (E.parent != ~uint64_t(0))
						L->addTransition(E.parent, E.symbol, static_cast<lstate_type>(num));
					for (auto it = E.state->transitions.rbegin(); it != E.state->transitions.rend(); ++it)
						S.push_back(Entry{it->second.get(), num, it->first});
				}

				bool anyFailure = false;
				for (auto const * s : order)
					anyFailure = anyFailure || (s->failure != nullptr);
				if (anyFailure)
				{
					std::unordered_map<state_type const *, uint64_t> numbers;
					for (uint64_t i = 0; i < order.size(); ++i)
						numbers[order[i]] = i;
					for (uint64_t i = 0; i < order.size(); ++i)
						if (order[i]->failure)
						{
							auto const fit = numbers.find(order[i]->failure);
							if (fit != numbers.end())
								L->states[i].failure = fit->second;
						}
				}

				L->fillDepthParent();
				return L;
			}
		};
	}
}
#endif
