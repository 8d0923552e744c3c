/*
 * MD5 in three steps over OpenSSL's EVP interface: md5_init, any number of md5_append calls, then
 * md5_finish.
 */
#include "vnwebtools/md5.h"

#include <cstring>

#include <openssl/evp.h>

namespace vnwt {

void md5_init(md5_state_s* state)
{
    if (!state)
        return;
    // Frees a context left by an unfinished run, so the field must be null or valid before the
    // first call.
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state->context));
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context && EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        context = nullptr;
    }
    state->context = context;
}

void md5_append(md5_state_s* state, uint8_t const* bytes, std::size_t count)
{
    if (state && state->context && bytes && count)
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state->context), bytes, count);
}

void md5_finish(md5_state_s* state, uint8_t digest[16])
{
    if (!state || !digest)
        return;
    // Without a context the digest is sixteen zero bytes.
    std::memset(digest, 0, 16);
    auto* context = static_cast<EVP_MD_CTX*>(state->context);
    unsigned size = 0;
    if (context)
        EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    // Nulled so that a second finish neither frees the context twice nor reads it.
    state->context = nullptr;
}

} // namespace vnwt
