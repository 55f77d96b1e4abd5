/*
 * Encrypts or decrypts a file in place, chunk by chunk, with AES-256-GCM and a key from Argon2id.
 * EncryptFile and DecryptFile derive the key through DeriveKey, which first waits for a turn
 * within DerivationTurns' shared memory budget, then hand the key to the *WithKey halves. Those
 * open the source, create a PendingFile and let ForEachChunk share the chunks among up to 8
 * threads, each with its own cipher handle. Each chunk has its own nonce and authenticates the
 * header plus the code, so chunks can be processed and written at fixed offsets in any order. The
 * source's mode is set on the pending file before it is committed.
 */
#include "file_cipher.h"

#include <gcrypt.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/native_file.h"
#include "common/worker_threads.h"
#include "data.h"

namespace data {
namespace {

#if GCRYPT_VERSION_NUMBER < 0x010a00
#error "Argon2id needs libgcrypt 1.10 or newer"
#endif

// The lambda runs only on the first call, and C++ initialises the static once even under
// concurrent first calls; later calls return the cached outcome. Every entry point calls this
// before using libgcrypt.
bool InitialiseCrypto() {
  static bool ready = [] {
    // Fails when the libgcrypt loaded at run time is older than the headers this was compiled
    // against.
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    // Keys live in ordinary memory; the secure-memory pool is meant for
    // long-lived keys and would only warn here.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    // libgcrypt must be told that setup is finished before it is used for cryptography.
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}

// Wipes key material when it goes out of scope.
struct Key {
  uint8_t bytes[kKeySize] = {};
  ~Key() {
    // Writing through a volatile pointer keeps the compiler from removing the zeroing as dead
    // stores to an object about to die.
    volatile uint8_t* p = bytes;
    for (size_t i = 0; i < kKeySize; ++i) p[i] = 0;
  }
};

// Runs `work(chunk)` for chunks 0..count-1 on several threads, each with its
// own cipher handle; stops at the first failure and returns its code.
template <typename Work>
int ForEachChunk(uint64_t count, const uint8_t* key, Work work) {
  // next hands out chunk indexes to whichever thread asks first. failure holds the first non-OK
  // code that any thread reports.
  std::atomic<uint64_t> next{0};
  std::atomic<int> failure{DATA_OK};
  auto run = [&] {
    gcry_cipher_hd_t cipher;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0 ||
        gcry_cipher_setkey(cipher, key, kKeySize) != 0) {
      // Setting failure makes the other threads stop after their current chunk.
      failure = DATA_E_CRYPTO;
      return;
    }
    std::string buffer;
    // failure is checked before each new index is taken, so after a failure no thread starts
    // another chunk.
    for (uint64_t chunk; failure == DATA_OK && (chunk = next++) < count;) {
      int code = work(cipher, chunk, &buffer);
      int none = DATA_OK;
      // The exchange succeeds only while failure is still DATA_OK, so the first code is kept and
      // later failures from other threads are dropped.
      if (code != DATA_OK) failure.compare_exchange_strong(none, code);
    }
    gcry_cipher_close(cipher);
  };
  // hardware_concurrency may return 0, so the count is clamped to 1..8. Capping it at the chunk
  // count means a one-chunk file uses one thread and one cipher handle.
  unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
  unsigned threads = static_cast<unsigned>(std::min<uint64_t>(cores, count));
  companion::RunOnThreads(threads, run);
  return failure;
}

// The reset clears the previous chunk's state from the reused handle. The associated data is fed
// before any payload, which GCM requires.
bool StartChunk(gcry_cipher_hd_t cipher, const Header& header, uint64_t index, bool last, const std::string& aad) {
  uint8_t nonce[kNonceSize];
  ChunkNonce(header, index, last, nonce);
  return gcry_cipher_reset(cipher) == 0 && gcry_cipher_setiv(cipher, nonce, kNonceSize) == 0 &&
         gcry_cipher_authenticate(cipher, aad.data(), aad.size()) == 0;
}

// Opens an encrypted file and reads its header; DATA_E_FORMAT for anything
// this version did not write.
int ReadHeader(const std::string& path, Header* header, std::string* bytes, companion::File* keep_open = nullptr) {
  companion::File own;
  // With keep_open the caller keeps the handle to read the chunks later; otherwise own closes the
  // file on return.
  companion::File& in = keep_open ? *keep_open : own;
  std::string header_bytes(kHeaderSize, '\0');
  size_t got = 0;
  if (!in.OpenRead(path) || !in.ReadAt(0, &header_bytes[0], kHeaderSize, &got)) return DATA_E_IO;
  // A file shorter than the header reads short and is reported as a format error, not an I/O
  // error.
  if (got != kHeaderSize || !DecodeHeader(header_bytes, header)) return DATA_E_FORMAT;
  if (bytes) *bytes = header_bytes;
  return DATA_OK;
}

// Argon2 holds its memory for its whole run, and a page can start any
// number of decryptions at once (each tried up to ten times): in a 32-bit
// process a few dozen at once would leave no address space, and a right
// password would read as wrong. Derivations take turns within a budget of
// memory; one larger than the budget runs alone.
class DerivationTurns {
 public:
  // 1 GiB on 64-bit and 256 MiB on 32-bit. At the default 64 MiB per derivation, that lets 16 or 4
  // derivations run at once.
  static constexpr uint64_t kBudgetKib = sizeof(void*) >= 8 ? 1024 * 1024 : 256 * 1024;

  explicit DerivationTurns(uint64_t kib) : kib_(kib) {
    std::unique_lock<std::mutex> hold(Lock());
    // Waits until nothing is in use or this derivation fits. The first condition lets one
    // derivation larger than the budget run alone instead of waiting forever.
    Changed().wait(hold, [&] { return InUse() == 0 || InUse() + kib_ <= kBudgetKib; });
    InUse() += kib_;
  }
  ~DerivationTurns() {
    {
      std::lock_guard<std::mutex> hold(Lock());
      InUse() -= kib_;
    }
    // Notifies all waiters because one release may let several smaller derivations fit at once.
    Changed().notify_all();
  }

 private:
  static std::mutex& Lock() {
    // Allocated once and never deleted, so the mutex and condition variable stay usable through
    // static destruction.
    static auto* lock = new std::mutex;
    return *lock;
  }
  static std::condition_variable& Changed() {
    static auto* changed = new std::condition_variable;
    return *changed;
  }
  static uint64_t& InUse() {
    // Shared by every DerivationTurns object and changed only while Lock is held.
    static uint64_t in_use = 0;
    return in_use;
  }
  uint64_t kib_;
};

}  // namespace

bool DeriveKey(const Header& header, const std::string& password, uint8_t key[kKeySize]) {
  if (!InitialiseCrypto()) return false;
  // turn lives until the function returns, so the memory stays counted through both compute and
  // final.
  DerivationTurns turn(header.memory_kib);
  // Output length, passes, memory in KiB and lanes, in the order libgcrypt's Argon2 expects.
  const unsigned long params[4] = {kKeySize, header.passes, header.memory_kib, header.lanes};
  // libgcrypt refuses an empty passphrase; one fixed byte in front keeps the
  // empty password usable.
  const std::string input = '\x01' + password;
  gcry_kdf_hd_t kdf;
  if (gcry_kdf_open(&kdf, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, params, 4, input.data(), input.size(), header.salt,
                    kSaltSize, nullptr, 0, nullptr, 0) != 0)
    return false;
  // The && chain calls final only after compute succeeded; the handle is closed either way.
  bool ok = gcry_kdf_compute(kdf, nullptr) == 0 && gcry_kdf_final(kdf, kKeySize, key) == 0;
  gcry_kdf_close(kdf);
  return ok;
}

int EncryptFile(const std::string& path, const std::string& password, const std::string& code) {
  if (!InitialiseCrypto()) return DATA_E_CRYPTO;
  Header header;
  // A fresh random salt and nonce prefix on each encryption give a new key and new nonces even for
  // the same password and file.
  gcry_randomize(header.salt, kSaltSize, GCRY_STRONG_RANDOM);
  gcry_randomize(header.nonce_prefix, kNoncePrefixSize, GCRY_STRONG_RANDOM);
  // The Key destructor wipes the key on every return path.
  Key key;
  if (!DeriveKey(header, password, key.bytes)) return DATA_E_CRYPTO;
  return EncryptWithKey(path, header, key.bytes, code);
}

int EncryptWithKey(const std::string& path, const Header& header, const uint8_t* key, const std::string& code) {
  companion::File in;
  uint64_t size = 0;
  if (!in.OpenRead(path) || !in.Size(&size)) return DATA_E_IO;
  const std::string header_bytes = EncodeHeader(header);
  const std::string aad = header_bytes + code;
  const uint64_t chunk_size = header.chunk_size();
  // Rounds up, so 2.5 MiB in 1 MiB chunks gives 3 chunks with a 0.5 MiB last one. An empty file
  // gives max(1, 0) = 1 chunk, which stores the tag alone.
  const uint64_t chunks = std::max<uint64_t>(1, (size + chunk_size - 1) / chunk_size);
  // The nonce holds only 32 bits of the chunk index.
  if (chunks > 0xFFFFFFFFu) return DATA_E_ARGUMENT;

  companion::PendingFile out(path);
  // The header goes to offset 0 first; each chunk then lands at an offset computed from its index,
  // so chunks can be written out of order.
  if (!out.Create() || !out.file().WriteAt(0, header_bytes.data(), header_bytes.size()))
    return DATA_E_IO;
  int result = ForEachChunk(chunks, key, [&](gcry_cipher_hd_t cipher, uint64_t index, std::string* buffer) {
    uint64_t offset = index * chunk_size;
    // The last chunk takes only what remains. For an empty file, offset 0 and size 0 give length
    // 0.
    size_t length = static_cast<size_t>(std::min(chunk_size, size - offset));
    // The buffer holds the plaintext and room for the tag; the plaintext is encrypted in place.
    buffer->resize(length + kTagSize);
    size_t got = 0;
    if (!in.ReadAt(offset, &(*buffer)[0], length, &got) || got != length) return DATA_E_IO;
    char* bytes = &(*buffer)[0];
    // gcry_cipher_final marks the next encrypt call as the last data for this nonce. An empty
    // chunk skips the encrypt call and only produces a tag.
    if (!StartChunk(cipher, header, index, index + 1 == chunks, aad) ||
        gcry_cipher_final(cipher) != 0 || (length > 0 && gcry_cipher_encrypt(cipher, bytes, length, nullptr, 0) != 0) ||
        gcry_cipher_gettag(cipher, bytes + length, kTagSize) != 0)
      return DATA_E_CRYPTO;
    // Stored chunk i begins at 44 + i × (chunk_size + 16). With 1 MiB chunks, chunk 2 begins at 44
    // + 2 × 1048592 = 2097228.
    if (!out.file().WriteAt(kHeaderSize + index * (chunk_size + kTagSize), bytes, length + kTagSize))
      return DATA_E_IO;
    return DATA_OK;
  });
  if (result != DATA_OK) return result;
  // The source's mode is carried over to the file that replaces it.
  out.set_mode(in.Mode());
  return out.Commit(true, &in) ? DATA_OK : DATA_E_IO;
}

int DecryptFile(const std::string& path, const std::string& password, const std::string& code) {
  if (!InitialiseCrypto()) return DATA_E_CRYPTO;
  Header header;
  // The header is read here only to derive the key; DecryptWithKey opens the file and reads the
  // header again itself.
  int result = ReadHeader(path, &header, nullptr);
  if (result != DATA_OK) return result;
  Key key;
  if (!DeriveKey(header, password, key.bytes)) return DATA_E_CRYPTO;
  return DecryptWithKey(path, key.bytes, code);
}

int DecryptWithKey(const std::string& path, const uint8_t* key, const std::string& code) {
  companion::File in;
  Header header;
  std::string header_bytes;
  int opened = ReadHeader(path, &header, &header_bytes, &in);
  if (opened != DATA_OK) return opened;
  uint64_t size = 0;
  if (!in.Size(&size)) return DATA_E_IO;
  // The smallest valid file is the header plus one empty chunk's tag: 60 bytes.
  if (size < kHeaderSize + kTagSize) return DATA_E_FORMAT;
  const uint64_t chunk_size = header.chunk_size();
  const uint64_t stored_chunk = chunk_size + kTagSize;
  const uint64_t body = size - kHeaderSize;
  // With 1 MiB chunks and a body of 2 × 1048592 + 100 bytes, chunks = 3 and last_stored = 100,
  // which holds 84 plaintext bytes. A body that is an exact multiple of stored_chunk ends with a
  // full chunk.
  const uint64_t chunks = (body + stored_chunk - 1) / stored_chunk;
  const uint64_t last_stored = body - (chunks - 1) * stored_chunk;
  // A last piece shorter than a tag can only come from truncation, so it is reported as an
  // authentication failure.
  if (last_stored < kTagSize || chunks > 0xFFFFFFFFu) return DATA_E_AUTH;  // cut inside a tag

  // The header bytes exactly as read are used, so any change to the header fails every chunk's
  // tag.
  const std::string aad = header_bytes + code;
  companion::PendingFile out(path);
  if (!out.Create()) return DATA_E_IO;
  int result = ForEachChunk(chunks, key, [&](gcry_cipher_hd_t cipher, uint64_t index, std::string* buffer) {
    bool last = index + 1 == chunks;
    size_t stored = static_cast<size_t>(last ? last_stored : stored_chunk);
    size_t length = stored - kTagSize;
    buffer->resize(stored);
    size_t read = 0;
    if (!in.ReadAt(kHeaderSize + index * stored_chunk, &(*buffer)[0], stored, &read) || read != stored)
      return DATA_E_IO;
    char* bytes = &(*buffer)[0];
    if (!StartChunk(cipher, header, index, last, aad) || gcry_cipher_final(cipher) != 0 ||
        (length > 0 && gcry_cipher_decrypt(cipher, bytes, length, nullptr, 0) != 0))
      return DATA_E_CRYPTO;
    // The tag is checked before the write, so plaintext from a chunk that fails authentication is
    // never written.
    if (gcry_cipher_checktag(cipher, bytes + length, kTagSize) != 0) return DATA_E_AUTH;
    // Plaintext chunks sit back to back from offset 0, with no header and no tags.
    if (!out.file().WriteAt(index * chunk_size, bytes, length)) return DATA_E_IO;
    return DATA_OK;
  });
  if (result != DATA_OK) return result;
  out.set_mode(in.Mode());
  return out.Commit(true, &in) ? DATA_OK : DATA_E_IO;
}

}  // namespace data
