#include <tarvic/trie/SimpleTrieBase.hpp>

// Open addressing with double hashing stays fast well past half full; doubling at 0.8 keeps
// probe sequences short while wasting little memory.
double const tarvic::trie::SimpleTrieBase::critload = 0.8;
