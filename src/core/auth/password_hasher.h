#pragma once

#include <QByteArray>

// Argon2id password verifiers (libsodium). A verifier is the self-describing
// text "$argon2id$v=19$m=...,t=...,p=...$salt$hash"; the password itself is
// never kept.
namespace passwordhasher {

enum class Strength {
    Interactive, // for real accounts
    Minimal,     // for tests only: fast, weak
};

// Makes a new salted verifier of the password (UTF-8). Empty on failure
// (out of memory).
QByteArray makeVerifier(const QByteArray& password, Strength strength = Strength::Interactive);

// True only when the verifier is well formed and matches the password.
bool verify(const QByteArray& verifier, const QByteArray& password);

} // namespace passwordhasher
