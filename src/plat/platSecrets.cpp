/*
 * Seals UTF-16 texts with AES-256-GCM and opens them again, under a 32-byte key kept in a file in
 * the config folder. Both directions get the key from GetKey, which serves it from a process-wide
 * cache and goes to the file, creating it if missing, when the cached path differs from the
 * current one. The cache's mutex is held only while the key is fetched; the cipher then works on a
 * local copy that is wiped afterwards. A key file replaced under the same path goes unnoticed
 * until ForgetSecretKey is called.
 */
#include "platSecrets.h"

#include "platDirs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

// Also the exact size a key file must have: with another value here, ReadKeyFile would refuse
// existing files and GetKey would not replace them.
constexpr size_t kKeySize = 32;
// The nonce and tag sizes fix the offsets inside a sealed text, so changing either makes stored
// texts impossible to open.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Binds the cipher text to this format, so a later format cannot be fed a
// text of this one by mistake.
constexpr unsigned char kAad[] = {'p', 'r', 'o', 't', '1'};

// A non-empty path means that key holds that file's 32 bytes. Both fields are read and changed
// under lock.
struct KeyCache {
  std::mutex lock;
  std::string path;  // the key file the bytes came from; empty: none held
  unsigned char key[kKeySize] = {0};
};

KeyCache& Cache()
{
  static KeyCache cache;
  return cache;
}

// Wipes a byte vector before it goes back to the heap.
struct Wiped {
  std::vector<unsigned char> bytes;
  // Runs on each return path. It wipes size() bytes of the present buffer, so the vector must not
  // be reallocated while it holds plain text.
  ~Wiped()
  {
    if (!bytes.empty())
      OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

// A read may deliver less than asked, so it repeats until n bytes are in. End of file before that
// is a failure, and out may then be partly filled.
bool ReadAll(int fd, unsigned char* out, size_t n)
{
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool SecretWriteAll(int fd, const unsigned char* in, size_t n)
{
  size_t put = 0;
  while (put < n) {
    ssize_t w = write(fd, in + put, n - put);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    put += static_cast<size_t>(w);
  }
  return true;
}

// 1 read, 0 missing, -1 unusable (not ours, wrong size, unreadable). A file
// that others may read is narrowed to 0600 first: we own it.
int ReadKeyFile(const std::string& path, unsigned char* key)
{
  // O_NOFOLLOW makes a symbolic link in the file's place fail to open, which gives -1 rather than
  // 0.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Only a missing file gives 0, the one result on which GetKey makes a new key; a file that
  // merely cannot be opened must not lead there.
  if (fd < 0)
    return errno == ENOENT ? 0 : -1;
  struct stat st {};
  int result = -1;
  // Checks the open descriptor, not the path, so the file examined is the one read even if the
  // name is changed meanwhile.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
      st.st_size == static_cast<off_t>(kKeySize)) {
    if ((st.st_mode & 077) != 0)
      fchmod(fd, 0600);
    if (ReadAll(fd, key, kKeySize))
      result = 1;
  }
  close(fd);
  return result;
}

// Writes a new random key under a temporary name and links it into place, so
// two processes starting at once agree on one key (the loser reads the
// winner's). false when the folder is not writable.
bool CreateKeyFile(const std::string& path)
{
  std::string dir = path.substr(0, path.rfind('/'));
  MakeDirs(dir);
  // The temporary file sits in the same folder because a hard link cannot cross file systems.
  // mkstemp replaces the six X's in the string itself.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());  // mode 0600
  if (fd < 0)
    return false;
  unsigned char key[kKeySize];
  // The key is written and synced before it gets its final name, so a reader of that name does not
  // meet a half-written file.
  bool ok = RAND_bytes(key, static_cast<int>(kKeySize)) == 1 && fchmod(fd, 0600) == 0 &&
            SecretWriteAll(fd, key, kKeySize) && fsync(fd) == 0;
  OPENSSL_cleanse(key, sizeof key);
  // close stands first so that it runs even when an earlier step failed.
  ok = close(fd) == 0 && ok;
  // Unlike rename, link never replaces an existing file. EEXIST means another process was first;
  // its key stands, and GetKey reads that one back.
  if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
    ok = false;
  unlink(temp.c_str());
  return ok;
}

// Copies the user's key into key; false when it can be neither read nor made.
bool GetKey(unsigned char* key)
{
  KeyCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  const std::string path = SecretKeyFile();
  if (c.path != path) {
    // Cleared before reading, since a failed read may leave c.key partly overwritten and the old
    // path would then vouch for wrong bytes.
    c.path.clear();
    int r = ReadKeyFile(path, c.key);
    if (r == 0 && CreateKeyFile(path))
      r = ReadKeyFile(path, c.key);
    if (r != 1) {
      OPENSSL_cleanse(c.key, sizeof c.key);
      return false;
    }
    c.path = path;
  }
  std::memcpy(key, c.key, kKeySize);
  return true;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends to out, which lets ProtectSecret put the prefix there first.
void Base64(const std::vector<unsigned char>& in, std::u16string& out)
{
  size_t i = 0;
  // Three bytes become four 6-bit digits: 1, 2, 3 give v = 0x010203, digits 0, 16, 8, 3, and so
  // "AQID".
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // One byte left over fills two digits, the second padded with zero bits: 0xFF gives 63 and 48,
  // so "/w==".
  if (i + 1 == in.size()) {
    uint32_t v = in[i] << 16;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += u"==";
  } else if (i + 2 == in.size()) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += u'=';
  }
}

int B64Value(char16_t c)
{
  if (c >= u'A' && c <= u'Z')
    return c - u'A';
  if (c >= u'a' && c <= u'z')
    return c - u'a' + 26;
  if (c >= u'0' && c <= u'9')
    return c - u'0' + 52;
  if (c == u'+')
    return 62;
  if (c == u'/')
    return 63;
  return -1;
}

// Strict: whole groups of four, padding only at the end.
bool Unbase64(std::u16string_view in, std::vector<unsigned char>& out)
{
  if (in.size() % 4 != 0)
    return false;
  for (size_t i = 0; i < in.size(); i += 4) {
    const bool last = i + 4 == in.size();
    int pad = 0;
    if (last && in[i + 3] == u'=')
      pad = in[i + 2] == u'=' ? 2 : 1;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero digits. An '=' elsewhere reaches B64Value, gets -1 and fails
      // the text. "AQ==" has pad 2 and v = 0x010000, so one byte, 1, comes out.
      int d = k < 4 - pad ? B64Value(in[i + k]) : 0;
      if (d < 0)
        return false;
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    out.push_back(static_cast<unsigned char>(v >> 16));
    if (pad < 2)
      out.push_back(static_cast<unsigned char>(v >> 8));
    if (pad < 1)
      out.push_back(static_cast<unsigned char>(v));
  }
  return true;
}

}  // namespace

std::string SecretKeyFile()
{
  return ConfigDir() + "/secrets.key";
}

void ForgetSecretKey()
{
  KeyCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.path.clear();
  OPENSSL_cleanse(c.key, sizeof c.key);
}

bool IsProtectedSecret(std::u16string_view stored)
{
  return stored.substr(0, kSecretPrefix.size()) == kSecretPrefix;
}

bool ProtectSecret(std::u16string_view secret, std::u16string& out)
{
  out.clear();
  unsigned char key[kKeySize];
  if (!GetKey(key))
    return false;

  Wiped plain;
  // Reserved in full so that push_back never moves the buffer, which would leave an unwiped copy
  // of the secret on the heap.
  plain.bytes.reserve(secret.size() * 2);
  for (char16_t c : secret) {
    plain.bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    plain.bytes.push_back(static_cast<unsigned char>(c >> 8));
  }

  // Three code units take 12 + 6 + 16 = 34 bytes, which become 48 base64 characters.
  std::vector<unsigned char> sealed(kNonceSize + plain.bytes.size() + kTagSize);
  // A fresh nonce for each sealing, as GCM must not see the same nonce twice under one key. The
  // same secret therefore seals to a different text each time.
  bool ok = RAND_bytes(sealed.data(), static_cast<int>(kNonceSize)) == 1;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  int tail = 0;
  // The order matters: cipher, nonce length, then key and nonce, then the bound data (no output
  // buffer), then the text. The tag exists only after the final call.
  ok = ok && ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
       EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, sealed.data()) == 1 &&
       EVP_EncryptUpdate(ctx, nullptr, &n, kAad, static_cast<int>(sizeof kAad)) == 1 &&
       EVP_EncryptUpdate(ctx, sealed.data() + kNonceSize, &n, plain.bytes.data(),
                         static_cast<int>(plain.bytes.size())) == 1 &&
       EVP_EncryptFinal_ex(ctx, sealed.data() + kNonceSize + n, &tail) == 1 &&
       static_cast<size_t>(n + tail) == plain.bytes.size() &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                           sealed.data() + kNonceSize + plain.bytes.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(key, sizeof key);
  if (!ok)
    return false;
  out.assign(kSecretPrefix);
  Base64(sealed, out);
  return true;
}

bool UnprotectSecret(std::u16string_view stored, std::u16string& out)
{
  out.clear();
  if (!IsProtectedSecret(stored)) {
    out.assign(stored);
    return true;
  }
  std::vector<unsigned char> sealed;
  // At least 28 bytes are needed for nonce and tag; without this test the unsigned subtraction
  // below would wrap around.
  if (!Unbase64(stored.substr(kSecretPrefix.size()), sealed) ||
      sealed.size() < kNonceSize + kTagSize)
    return false;
  const size_t cipherSize = sealed.size() - kNonceSize - kTagSize;
  if (cipherSize % 2 != 0)
    return false;

  unsigned char key[kKeySize];
  if (!GetKey(key))
    return false;
  Wiped plain;
  plain.bytes.resize(cipherSize + 1);  // never a zero-sized buffer for the cipher
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  int tail = 0;
  // The final call compares the tag, so the decrypted bytes count for nothing until it succeeds.
  // That is why out is filled only after ok is known.
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, sealed.data()) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &n, kAad, static_cast<int>(sizeof kAad)) == 1 &&
            EVP_DecryptUpdate(ctx, plain.bytes.data(), &n, sealed.data() + kNonceSize,
                              static_cast<int>(cipherSize)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                                sealed.data() + kNonceSize + cipherSize) == 1 &&
            EVP_DecryptFinal_ex(ctx, plain.bytes.data() + n, &tail) == 1 &&
            static_cast<size_t>(n + tail) == cipherSize;
  EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(key, sizeof key);
  if (!ok)
    return false;
  out.reserve(cipherSize / 2);
  for (size_t i = 0; i + 1 < cipherSize; i += 2)
    out.push_back(static_cast<char16_t>(plain.bytes[i] | (plain.bytes[i + 1] << 8)));
  return true;
}

}  // namespace plat
