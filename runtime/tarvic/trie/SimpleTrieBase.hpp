/*
 * SimpleTrieBase: the process-wide data of SimpleTrie. critload is the load factor of the
 * transition map at which SimpleTrie doubles it before inserting a new transition.
 */
#ifndef TARVIC_TRIE_SIMPLETRIEBASE_HPP
#define TARVIC_TRIE_SIMPLETRIEBASE_HPP

namespace tarvic
{
	namespace trie
	{
		struct SimpleTrieBase
		{
			static double const critload;
		};
	}
}
#endif
