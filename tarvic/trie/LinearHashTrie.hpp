/*
 * LinearHashTrie: a frozen trie for exact name lookup. States are numbered from 0 (the root);
 * the transition from state s on symbol c is stored in one SimpleHashMap under the key
 * (s << 32) | (c as an unsigned byte), with the target state number as value.
 *
 * LinearHashTrie(n, loadFactor): room for n transitions at the given load factor.
 * addTransition(s, c, t) / hasTransition(s, c) / getTransition(s, c).
 * searchCompleteNoFailure(a, e): the number of the word [a, e) when exactly one word with exactly
 *   these symbols was inserted, otherwise -1 (absent, a mere prefix, or inserted with two numbers).
 * searchCompleteNoFailureZ(key): the same for a NUL-terminated key.
 * fillDepthParent(): fills parent and depth of every state from the transitions.
 * sclone(): a shared deep copy.
 * Transition-map failures throw the SimpleHashMap messages.
 */
#ifndef TARVIC_TRIE_LINEARHASHTRIE_HPP
#define TARVIC_TRIE_LINEARHASHTRIE_HPP

#include <tarvic/math/ilog.hpp>
#include <tarvic/trie/LinearTrieStateBase.hpp>
#include <tarvic/util/SimpleHashMap.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace tarvic
{
	namespace trie
	{
		template<typename _char_type, typename _state_type = uint32_t>
		struct LinearHashTrie
		{
			typedef _char_type char_type;
			typedef _state_type state_type;
			typedef LinearHashTrie<char_type, state_type> this_type;
			typedef std::unique_ptr<this_type> unique_ptr_type;
			typedef std::shared_ptr<this_type> shared_ptr_type;
			typedef tarvic::util::SimpleHashMap<uint64_t, state_type> map_type;
			typedef typename map_type::unique_ptr_type map_ptr_type;

			static_assert(sizeof(char_type) == 1, "LinearHashTrie symbols are bytes");
			static_assert(sizeof(state_type) <= 4, "LinearHashTrie state numbers have at most 32 bits");

			std::vector<LinearTrieStateBase> states;
			map_ptr_type transitions;

			private:
			static unsigned int ensureSize(uint64_t const n, double const loadFactor)
			{
				unsigned int b = tarvic::math::ilog(static_cast<uint64_t>(static_cast<double>(n) / loadFactor));
				while ((uint64_t(1) << b) < n)
					++b;
				return b;
			}

			static uint64_t transitionKey(uint64_t const s, char_type const c)
			{
				return (s << 32) | static_cast<uint64_t>(static_cast<uint8_t>(c));
			}

			LinearHashTrie() : states(), transitions() {}

			public:
			static constexpr state_type noState() { return std::numeric_limits<state_type>::max(); }

			LinearHashTrie(uint64_t const n, double const loadFactor)
			: states(), transitions(new map_type(ensureSize(n, loadFactor)))
			{
			}

			void addTransition(uint64_t const s, char_type const c, state_type const t)
			{
				transitions->insert(transitionKey(s, c), t);
			}

			bool hasTransition(uint64_t const s, char_type const c) const
			{
				return transitions->contains(transitionKey(s, c));
			}

			bool getTransition(uint64_t const s, char_type const c, state_type & t) const
			{
				return transitions->contains(transitionKey(s, c), t);
			}

			template<typename iterator>
			int64_t searchCompleteNoFailure(iterator ita, iterator ite) const
			{
				uint64_t s = 0;
				for (; ita != ite; ++ita)
				{
					state_type t;
					if (!getTransition(s, static_cast<char_type>(*ita), t))
						return -1;
					s = t;
				}
				if (s < states.size() && states[s].final && states[s].ids.size() == 1)
					return static_cast<int64_t>(states[s].ids[0]);
				return -1;
			}

			template<typename container_type>
			int64_t searchCompleteNoFailure(container_type const & c) const
			{
				return searchCompleteNoFailure(c.begin(), c.end());
			}

			int64_t searchCompleteNoFailureZ(char_type const * key) const
			{
				char_type const * e = key;
				while (*e)
					++e;
				return searchCompleteNoFailure(key, e);
			}

			void fillDepthParent()
			{
				std::vector<uint64_t> keys;
				for (auto const & slot : *transitions)
				{
					uint64_t const k = slot.first.load();
					if (k == map_type::unused())
						continue;
					uint64_t const t = slot.second.load();
					if (t < states.size())
						states[t].parent = k >> 32;
					keys.push_back(k);
				}
				// Parents are numbered before their children, so in ascending key order a
				// state's own depth is known before the transitions leaving it are visited.
				std::sort(keys.begin(), keys.end());
				for (auto const k : keys)
				{
					uint64_t const s = k >> 32;
					uint64_t const t = transitions->get(k);
					if (s < states.size() && t < states.size())
						states[t].depth = states[s].depth + 1;
				}
			}

			shared_ptr_type sclone() const
			{
				shared_ptr_type O(new this_type);
				O->states = states;
				O->transitions = transitions->uclone();
				return O;
			}
		};
	}
}
#endif
