#include "core/auth/password_hasher.h"

#include <sodium.h>

#include <mutex>

namespace passwordhasher {
namespace {

bool ensureSodium() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

} // namespace

QByteArray makeVerifier(const QByteArray& password, Strength strength) {
    if (!ensureSodium())
        return {};
    const bool weak = strength == Strength::Minimal;
    const unsigned long long ops =
        weak ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = weak ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.constData(),
                              static_cast<unsigned long long>(password.size()), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    const QByteArray verifier(out);
    sodium_memzero(out, sizeof out);
    return verifier;
}

bool verify(const QByteArray& verifier, const QByteArray& password) {
    if (!ensureSodium())
        return false;
    // Only Argon2id verifiers are accepted; the string must fit libsodium's buffer.
    if (!verifier.startsWith("$argon2id$") || verifier.size() >= crypto_pwhash_STRBYTES)
        return false;
    char buf[crypto_pwhash_STRBYTES] = {};
    std::copy(verifier.cbegin(), verifier.cend(), buf);
    return crypto_pwhash_str_verify(buf, password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}

} // namespace passwordhasher
