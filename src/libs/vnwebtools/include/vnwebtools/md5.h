#pragma once
// MD5 in steps (RFC 1321), over OpenSSL's digest.
#include <cstddef>
#include <cstdint>

namespace vnwt {

struct md5_state_s {
    void* context = nullptr;   // OpenSSL's digest context, made by md5_init
};

void md5_init(md5_state_s* state);
void md5_append(md5_state_s* state, uint8_t const* bytes, std::size_t count);
// Writes the 16-byte digest and releases the context.
void md5_finish(md5_state_s* state, uint8_t digest[16]);

} // namespace vnwt
