// MD5 after RFC 1321: 64-byte chunks, four rounds of sixteen operations each.
#include <tarvic/md5/MD5.hpp>

#include <cstring>

namespace
{
	// c must lie between 1 and 31, as a shift by 32 is undefined; the amounts in S run from 4 to
	// 23.
	inline md5_word_t rotl(md5_word_t x, int c) { return (x << c) | (x >> (32 - c)); }

	// per-operation shift amounts, four per round
	int const S[64] = {
		7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
		5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
		4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
		6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21
	};

	// T[i] = floor(2^32 * abs(sin(i + 1)))
	md5_word_t const T[64] = {
		0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
		0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
		0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
		0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
		0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
		0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
		0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
		0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391
	};

	// Mixes one 64-byte chunk into abcd. The rounds work on copies, which are added to the old
	// values at the end, so the result depends on all chunks before it and chunks must come in
	// message order.
	void process(md5_state_t * pms, md5_byte_t const * data)
	{
		md5_word_t X[16];
		// Words are put together byte by byte, low byte first, so neither host byte order nor
		// alignment of data matters: 01 02 03 04 gives 0x04030201.
		for (int i = 0; i < 16; ++i)
			X[i] = static_cast<md5_word_t>(data[4 * i]) | (static_cast<md5_word_t>(data[4 * i + 1]) << 8) |
				(static_cast<md5_word_t>(data[4 * i + 2]) << 16) | (static_cast<md5_word_t>(data[4 * i + 3]) << 24);

		md5_word_t a = pms->abcd[0], b = pms->abcd[1], c = pms->abcd[2], d = pms->abcd[3];

		for (int i = 0; i < 64; ++i)
		{
			md5_word_t f;
			int g;
			if (i < 16)
			{
				f = (b & c) | (~b & d);
				g = i;
			}
			else if (i < 32)
			{
				f = (b & d) | (c & ~d);
				// i = 16 picks word 81 & 15 = 1, i = 17 picks 86 & 15 = 6. The steps 5, 3 and 7
				// are odd, so every round uses each of the sixteen words once.
				g = (5 * i + 1) & 15;
			}
			else if (i < 48)
			{
				f = b ^ c ^ d;
				g = (3 * i + 5) & 15;
			}
			else
			{
				f = c ^ (b | ~d);
				g = (7 * i) & 15;
			}
			// The four variables shift by one place per operation. The old a goes into the sum for
			// b, so a may be overwritten only after that.
			md5_word_t const tmp = d;
			d = c;
			c = b;
			b = b + rotl(a + f + T[i] + X[g], S[i]);
			a = tmp;
		}

		pms->abcd[0] += a;
		pms->abcd[1] += b;
		pms->abcd[2] += c;
		pms->abcd[3] += d;
	}
}

void md5_init(md5_state_t * pms)
{
	pms->count[0] = pms->count[1] = 0;
	pms->abcd[0] = 0x67452301;
	pms->abcd[1] = 0xefcdab89;
	pms->abcd[2] = 0x98badcfe;
	pms->abcd[3] = 0x10325476;
	std::memset(pms->buf, 0, sizeof(pms->buf));
}

// Tops up a partly filled buf first, then processes whole chunks straight from the caller's memory
// and keeps the rest in buf for the next call.
void md5_append(md5_state_t * pms, md5_byte_t const * data, int nbytes)
{
	if (nbytes <= 0)
		return;

	md5_byte_t const * p = data;
	uint64_t left = static_cast<uint64_t>(nbytes);
	// The fill level of buf is derived from the bit count, so it has to be read before the count
	// is raised.
	uint64_t const offset = (pms->count[0] >> 3) & 63;
	md5_word_t const nbits = static_cast<md5_word_t>(nbytes) << 3;

	// bit count, carrying into the high word
	pms->count[1] += static_cast<md5_word_t>(nbytes) >> 29;
	pms->count[0] += nbits;
	// A wrapped sum is smaller than what was added: 0xFFFFFFF8 + 16 gives 8, which is below 16, so
	// one is carried.
	if (pms->count[0] < nbits)
		pms->count[1]++;

	if (offset)
	{
		// With offset 60 and 10 new bytes, 4 complete the chunk and the other 6 end up at the
		// start of buf.
		uint64_t const copy = (offset + left > 64) ? 64 - offset : left;
		std::memcpy(pms->buf + offset, p, copy);
		if (offset + copy < 64)
			return;
		p += copy;
		left -= copy;
		process(pms, pms->buf);
	}

	for (; left >= 64; p += 64, left -= 64)
		process(pms, p);

	if (left)
		std::memcpy(pms->buf, p, left);
}

void md5_finish(md5_state_t * pms, md5_byte_t digest[16])
{
	static md5_byte_t const pad[64] = { 0x80 };
	md5_byte_t data[8];

	// the length before padding, little-endian
	for (int i = 0; i < 8; ++i)
		data[i] = static_cast<md5_byte_t>(pms->count[i >> 2] >> ((i & 3) << 3));

	// Pads by 1 to 64 bytes up to 56 modulo 64, so that the 8 length bytes complete a chunk: 3
	// message bytes get 53, 56 get 64. The length was saved beforehand because this call raises
	// the count too.
	md5_append(pms, pad, static_cast<int>(((55 - (pms->count[0] >> 3)) & 63) + 1));
	md5_append(pms, data, 8);

	for (int i = 0; i < 16; ++i)
		digest[i] = static_cast<md5_byte_t>(pms->abcd[i >> 2] >> ((i & 3) << 3));
}
