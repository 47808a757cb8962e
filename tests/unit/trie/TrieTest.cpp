/*
 * Checks word lookup in tries built from lists of words. Words are first collected in a Trie made
 * of linked nodes, which is then converted to a LinearHashTrie with an array of states and a
 * hashed transition table, and the lookups run on that result. SimpleTrie is tested by itself,
 * since it numbers words while they are inserted. Word ids and state numbers are separate: a
 * lookup answers with an id, or -1 if there is no single match.
 */
#include <tarvic/trie/LinearHashTrie.hpp>
#include <tarvic/trie/SimpleTrie.hpp>
#include <tarvic/trie/Trie.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvic::trie::LinearHashTrie;
using tarvic::trie::SimpleTrie;
using tarvic::trie::Trie;

namespace
{
	// The id of a word is its position in the list. Ownership moves from the converted result to
	// the shared pointer, and the intermediate Trie is gone once this returns.
	std::shared_ptr<LinearHashTrie<char, uint32_t> > freeze(std::vector<std::string> const & words)
	{
		Trie<char> T;
		T.insertContainer(words);
		return std::shared_ptr<LinearHashTrie<char, uint32_t> >(T.toLinearHashTrie<uint32_t>().release());
	}
}

TEST(LinearHashTrie, LookupOfWordsPrefixesAndStrangers)
{
	auto const L = freeze({"a", "ab", "b"});
	struct { std::string name; int64_t id; } const cases[] = {
		{"a", 0}, {"ab", 1}, {"b", 2}, {"abc", -1}, {"", -1}, {"ba", -1}, {"c", -1},
	};
	for (auto const & c : cases)
	{
		// The iterator form and the zero-terminated form must agree, also for the empty word and
		// for keys that run past a stored word, such as abc after ab.
		EXPECT_EQ(L->searchCompleteNoFailure(c.name.begin(), c.name.end()), c.id) << "'" << c.name << "'";
		EXPECT_EQ(L->searchCompleteNoFailureZ(c.name.c_str()), c.id) << "'" << c.name << "'";
	}

	// a copy answers alike
	auto const C = L->sclone();
	for (auto const & c : cases)
		EXPECT_EQ(C->searchCompleteNoFailure(c.name), c.id) << "'" << c.name << "'";
}

TEST(LinearHashTrie, EmptyWordAndRepeatedWords)
{
	// The empty word ends at the root itself, so its id 3 shows that the root can be a final
	// state.
	auto const L = freeze({"x", "y", "x", ""});
	EXPECT_EQ(L->searchCompleteNoFailure(std::string()), 3);
	// x was inserted with two numbers: no single answer
	EXPECT_EQ(L->searchCompleteNoFailure(std::string("x")), -1);
	EXPECT_EQ(L->searchCompleteNoFailure(std::string("y")), 1);
	EXPECT_EQ(L->searchCompleteNoFailureZ(""), 3);
	EXPECT_EQ(L->searchCompleteNoFailureZ("x"), -1);
	// a missing transition ends the walk: the rest of the key does not matter
	EXPECT_EQ(L->searchCompleteNoFailureZ("zy"), -1);

	auto const E = freeze({});
	EXPECT_EQ(E->searchCompleteNoFailure(std::string()), -1);
	EXPECT_EQ(E->searchCompleteNoFailure(std::string("a")), -1);
}

TEST(LinearHashTrie, HighBytesAreToldApart)
{
	// These 128 words differ in their first byte alone, from 0x80 with id 0 to 0xFF with id 127.
	// Such bytes are negative where char is signed, so a careless widening into the hash key could
	// mix them up.
	std::vector<std::string> words;
	for (int c = 0x80; c <= 0xFF; ++c)
		words.push_back(std::string(1, static_cast<char>(c)) + "\xff" + "rg");
	// 0xFF bytes after the dead state: keys near the reserved all-ones key
	words.push_back("\xff\xff\xff\xff");
	auto const L = freeze(words);
	for (size_t i = 0; i < words.size(); ++i)
		EXPECT_EQ(L->searchCompleteNoFailure(words[i]), static_cast<int64_t>(i));
	EXPECT_EQ(L->searchCompleteNoFailure(std::string("\x7f\xffrg")), -1);
	// One byte more than the stored word of four: the walk reaches a final state and must still
	// fail on the fifth byte.
	EXPECT_EQ(L->searchCompleteNoFailure(std::string("\xff\xff\xff\xff\xff")), -1);
	EXPECT_EQ(L->searchCompleteNoFailure(std::string("q\xff\xff\xff\xff\xff")), -1);
}

TEST(LinearHashTrie, ManyNamesAndDepthParent)
{
	std::vector<std::string> words;
	// Numbers divisible by 3 get no suffix, which is why chr2997 and chr1_random below are both
	// stored words.
	for (int i = 0; i < 3000; ++i)
		words.push_back("chr" + std::to_string(i) + (i % 3 ? "_random" : ""));
	auto const L = freeze(words);
	for (size_t i = 0; i < words.size(); ++i)
		ASSERT_EQ(L->searchCompleteNoFailure(words[i]), static_cast<int64_t>(i));

	// every state reached by a word of length d has depth d and the right parent chain
	for (auto const & w : {std::string("chr1_random"), std::string("chr2997")})
	{
		uint64_t s = 0;
		for (size_t j = 0; j < w.size(); ++j)
		{
			uint32_t t;
			// The assertion has to stop the test on a missing transition, because t would
			// otherwise be read without a value.
			ASSERT_TRUE(L->getTransition(s, w[j], t));
			EXPECT_EQ(L->states[t].parent, s);
			EXPECT_EQ(L->states[t].depth, j + 1);
			s = t;
		}
		EXPECT_TRUE(L->states[s].final);
	}
	EXPECT_EQ(L->states[0].depth, 0u);
	// The root has no parent, which is marked by the 64-bit value with all bits set.
	EXPECT_EQ(L->states[0].parent, ~uint64_t(0));
}

TEST(LinearHashTrie, TransitionMapSize)
{
	// room for n transitions at load factor 0.7, never fewer slots than transitions
	struct { uint64_t n; uint64_t slots; } const cases[] = {{0, 1}, {1, 1}, {2, 2}, {10, 16}, {16, 16}, {17, 32}, {100, 128}};
	// Each expected count is the smallest power of two not below n, with 1 for n = 0: 16 stays at
	// 16 and 17 goes to 32.
	for (auto const & c : cases)
	{
		LinearHashTrie<char, uint32_t> L(c.n, 0.7);
		EXPECT_EQ(L.transitions->getTableSize(), c.slots) << c.n;
	}
}

TEST(SimpleTrie, DenseNumbersInFirstInsertionOrder)
{
	SimpleTrie T;
	std::vector<std::string> const words = {"", "x", "y", "x", "xy", "", "\x80\xff", "\x81\xff", "y"};
	// A repeated word returns its first number and uses up none, so xy gets 3 although it is the
	// fifth word, and the nine insertions leave a size of 6.
	std::vector<uint64_t> const expect = {0, 1, 2, 1, 3, 0, 4, 5, 2};
	for (size_t i = 0; i < words.size(); ++i)
		EXPECT_EQ(T.insert(words[i].begin(), words[i].end()), expect[i]) << i;
	EXPECT_EQ(T.size(), 6u);

	// enough words to double the transition map many times
	SimpleTrie U;
	for (int i = 0; i < 5000; ++i)
	{
		std::string const w = "read" + std::to_string(i);
		ASSERT_EQ(U.insert(w.begin(), w.end()), static_cast<uint64_t>(i));
	}
	// Inserting again after all the growth must find the old entries, so read7 still answers 7.
	for (int i = 0; i < 5000; i += 7)
	{
		std::string const w = "read" + std::to_string(i);
		ASSERT_EQ(U.insert(w.begin(), w.end()), static_cast<uint64_t>(i));
	}
}

TEST(Trie, DepthFirstNumberingAndFailureLinks)
{
	Trie<char> T;
	T.insert(std::string("b"), 0);
	// The returned node is kept so that its failure link can be set by hand before the conversion,
	// which has to translate the pointer into a state number.
	auto * ab = T.insert(std::string("ab"), 1);
	// the only failure link: ab -> b
	ab->failure = T.root->transitions.find('b')->second.get();
	auto const L = T.toLinearHashTrie<uint32_t>();

	// depth first, children in ascending symbol order: root 0, a 1, ab 2, b 3
	uint32_t t = 0;
	ASSERT_TRUE(L->getTransition(0, 'a', t));
	EXPECT_EQ(t, 1u);
	ASSERT_TRUE(L->getTransition(1, 'b', t));
	EXPECT_EQ(t, 2u);
	ASSERT_TRUE(L->getTransition(0, 'b', t));
	EXPECT_EQ(t, 3u);
	// State 3 is the leaf for b. Its missing transition is reported as missing, with no detour
	// through another state.
	EXPECT_FALSE(L->hasTransition(3, 'a'));
	ASSERT_EQ(L->states.size(), 4u);
	EXPECT_EQ(L->states[2].failure, 3u);
	EXPECT_EQ(L->states[1].failure, ~uint64_t(0));
	EXPECT_FALSE(L->states[1].final);
	EXPECT_EQ(L->states[2].ids, std::vector<uint64_t>{1});
	EXPECT_EQ(L->states[2].depth, 2u);
	EXPECT_EQ(L->states[3].depth, 1u);
	EXPECT_EQ(L->states[3].parent, 0u);
}
