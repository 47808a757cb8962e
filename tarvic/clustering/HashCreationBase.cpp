/*
 * Fills three 256-entry tables by passing every byte value through tarvic::fastx::mapChar, whose
 * result 4 marks a non-base. Both code tables store 0 for such bytes, which is also a real base's
 * code, so only the error table tells them apart.
 */
#include <tarvic/clustering/HashCreationBase.hpp>
#include <tarvic/fastx/DNABaseCodes.hpp>

tarvic::autoarray::AutoArray<uint32_t> tarvic::clustering::HashCreationBase::createErrorMap()
{
	tarvic::autoarray::AutoArray<uint32_t> A(256);
	for (unsigned i = 0; i < 256; ++i)
		A[i] = tarvic::fastx::mapChar(static_cast<char>(i)) < 4 ? 0 : 1;
	return A;
}

tarvic::autoarray::AutoArray<uint8_t> tarvic::clustering::HashCreationBase::createSymMap()
{
	tarvic::autoarray::AutoArray<uint8_t> A(256);
	for (unsigned i = 0; i < 256; ++i)
	{
		uint8_t const c = tarvic::fastx::mapChar(static_cast<char>(i));
		A[i] = c < 4 ? c : 0;
	}
	return A;
}

tarvic::autoarray::AutoArray<uint8_t> tarvic::clustering::HashCreationBase::createRevSymMap()
{
	tarvic::autoarray::AutoArray<uint8_t> A(256);
	for (unsigned i = 0; i < 256; ++i)
	{
		// The codes of complementary bases add up to 3: C is 1 and gives 2, which is G.
		uint8_t const c = tarvic::fastx::mapChar(static_cast<char>(i));
		A[i] = c < 4 ? static_cast<uint8_t>(3 - c) : 0;
	}
	return A;
}
