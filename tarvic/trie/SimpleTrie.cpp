/*
 * Hands out state numbers and adds one wordNumber entry per new state, since insert indexes that
 * vector by state.
 */
#include <tarvic/trie/SimpleTrie.hpp>

tarvic::trie::SimpleTrie::SimpleTrie() : nextState(1), transitions(1), numWords(0), wordNumber(1, -1) {}

uint64_t tarvic::trie::SimpleTrie::insertTransition(uint64_t const s, uint8_t const c)
{
	// Unique while s stays below 2^56.
	uint64_t const key = (s << 8) | c;
	uint64_t t;
	if (transitions.contains(key, t))
		return t;

	while (transitions.loadFactor() >= critload)
		transitions.extendInternal(1);

	t = nextState;
	transitions.insert(key, t);
	nextState += 1;
	wordNumber.push_back(-1);
	return t;
}
