/*
 * MD5 message digest (RFC 1321).
 *
 * md5_init(state) starts a digest; md5_append(state, data, n) adds n bytes (n >= 0, any number of
 * calls); md5_finish(state, digest) pads, writes the 16-byte digest and leaves the state used up
 * (start again with md5_init). No call allocates or throws.
 */
#ifndef TARVIC_MD5_MD5_HPP
#define TARVIC_MD5_MD5_HPP

#include <cstdint>

typedef uint8_t md5_byte_t;
typedef uint32_t md5_word_t;

struct md5_state_t
{
	md5_word_t count[2]; // message length in bits, low word first
	md5_word_t abcd[4];  // digest buffer
	md5_byte_t buf[64];  // pending input
};

void md5_init(md5_state_t * pms);
void md5_append(md5_state_t * pms, md5_byte_t const * data, int nbytes);
void md5_finish(md5_state_t * pms, md5_byte_t digest[16]);

#endif
