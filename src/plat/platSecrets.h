// Protected secrets: stands in for the per-user data protection of Windows
// (CryptProtectData), which the options store uses for account tokens and
// passwords.
//
// A secret is sealed with AES-256-GCM under a random key of the current user.
// The key lives in "secrets.key" (32 bytes, mode 0600) in the config folder,
// beside the registry store, and is made on first use. Sealed text reads
// "prot1:" followed by the base64 of the 12-byte nonce, the cipher text and
// the 16-byte tag; the plain text sealed is the secret's UTF-16LE code units.
//
// Differences from Windows: anyone who can read the user's key file can open
// the secrets (as anyone logged in as the user can with DPAPI); copying the
// store to another account or machine without the key file makes the secrets
// unreadable.
//
// Plain values written by earlier versions are not sealed: UnprotectSecret
// hands them back unchanged, so callers can read them and seal them on the
// next write. No function here logs or prints a secret.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The mark that opens every sealed text.
inline constexpr std::u16string_view kSecretPrefix = u"prot1:";

// True when the text carries the sealed-text mark.
bool IsProtectedSecret(std::u16string_view stored);

// Seals the secret into out. False (out emptied) when the user's key cannot
// be read or made, or the cipher fails; the caller then stores nothing.
bool ProtectSecret(std::u16string_view secret, std::u16string& out);

// Opens a sealed text into out; a text without the mark is a plain legacy
// value and comes back unchanged. False (out emptied) when a sealed text
// cannot be opened: damaged, sealed under another key, or no key.
bool UnprotectSecret(std::u16string_view stored, std::u16string& out);

// Full path of the user's key file (inside ConfigDir()).
std::string SecretKeyFile();

// Forgets the key held in memory; the next call reads the key file again
// (after the config folder has changed, for instance).
void ForgetSecretKey();

}  // namespace plat
