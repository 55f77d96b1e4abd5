// Encrypts and decrypts a 512 MiB file with the Data library, and measures
// libgcrypt's own AES-256-GCM speed (one thread, in memory, in the same 1 MiB
// chunks), a plain copy of the file and `age` (Debian's modern file
// encryption tool, to a recipient key so that no passphrase work counts) on
// the same file in the same run. The file throughputs are the library's own
// streaming code with the key already derived; the key derivation is timed on
// its own.

#include <gcrypt.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "data.h"
#include "file_cipher.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSize = size_t{512} << 20;
constexpr size_t kChunk = size_t{1} << 20;

double Seconds(bench::Clock::time_point start) { return bench::MicrosSince(start) / 1e6; }

double RawGcmSeconds() {
  gcry_cipher_hd_t cipher;
  gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
  unsigned char key[32] = {1}, nonce[12] = {}, tag[16];
  gcry_cipher_setkey(cipher, key, sizeof key);
  std::vector<unsigned char> buffer(kChunk, 0x5A);
  auto start = bench::Clock::now();
  for (size_t done = 0; done < kSize; done += kChunk) {
    nonce[0] = static_cast<unsigned char>(done >> 20);
    nonce[1] = static_cast<unsigned char>(done >> 28);
    gcry_cipher_reset(cipher);
    gcry_cipher_setiv(cipher, nonce, sizeof nonce);
    gcry_cipher_authenticate(cipher, key, 44);
    gcry_cipher_final(cipher);
    gcry_cipher_encrypt(cipher, buffer.data(), buffer.size(), nullptr, 0);
    gcry_cipher_gettag(cipher, tag, sizeof tag);
  }
  double seconds = Seconds(start);
  gcry_cipher_close(cipher);
  return seconds;
}

// Seconds `step` took, after a pause so that no step pays for the one
// before: the library's call returns before the replaced file's pages are
// freed, and the bench removes each copy after timing it.
template <typename Step>
double SettledSeconds(Step step) {
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  auto start = bench::Clock::now();
  step();
  return Seconds(start);
}

// Seconds `command` took; negative when it failed.
double TimeCommand(const std::string& command) {
  bool ok = true;
  double seconds = SettledSeconds([&] { ok = std::system(command.c_str()) == 0; });
  return ok ? seconds : -1;
}

}  // namespace

int main() {
  if (!gcry_check_version(GCRYPT_VERSION)) return 1;
  // A memory file system when there is one: the figure is about the
  // library's work, not about this machine's disk.
  fs::path folder = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path path = folder / ("data-bench-" + std::to_string(getpid()));
  {
    std::string block(kChunk, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + (i >> 9));
    FILE* file = std::fopen(path.c_str(), "wb");
    for (size_t done = 0; done < kSize; done += kChunk) std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
  }
  data::Header header;
  uint8_t key[data::kKeySize];
  auto start = bench::Clock::now();
  if (!data::DeriveKey(header, "benchmark password", key)) return 1;
  double kdf = Seconds(start);

  // age, when it is installed: encrypt to a recipient, decrypt with its identity.
  const std::string age_key = path.string() + ".agekey", age_out = path.string() + ".age";
  bool have_age = std::system(("age-keygen -o " + age_key + " >/dev/null 2>&1").c_str()) == 0;
  std::string recipient;
  if (have_age) {
    FILE* key_file = std::fopen(age_key.c_str(), "r");
    char line[256];
    while (key_file && std::fgets(line, sizeof line, key_file)) {
      std::string text = line;
      if (text.rfind("# public key: ", 0) == 0) recipient = text.substr(14, text.find_last_not_of("\r\n") - 13);
    }
    if (key_file) std::fclose(key_file);
    have_age = !recipient.empty();
  }

  // Rounds after a warm-up. The copy and the library take turns going first,
  // and each ratio is the median of the rounds' own ratios: a copy is held
  // against the encryption and decryption next to it, so that the machine's
  // slower and faster spells cancel out.
  constexpr int kRounds = 7;
  std::vector<double> enc, dec, raw, copy, age_enc, age_dec;
  std::vector<double> enc_copy, dec_copy, enc_age, dec_age;
  for (int round = -1; round < kRounds; ++round) {
    double e = 0, d = 0, c = 0;
    bool ok = true;
    auto time_library = [&] {
      e = SettledSeconds([&] { ok = ok && data::EncryptWithKey(path.string(), header, key, "code") == DATA_OK; });
      d = SettledSeconds([&] { ok = ok && data::DecryptWithKey(path.string(), key, "code") == DATA_OK; });
    };
    // The floor of any in-place rewrite: copying the file, no crypto at all.
    auto time_copy = [&] {
      c = SettledSeconds(
          [&] { fs::copy_file(path, path.string() + ".copy", fs::copy_options::overwrite_existing); });
      fs::remove(path.string() + ".copy");
    };
    bench::InAlternatingOrder(round + 1, time_library, time_copy);
    if (!ok) return 1;
    double r = RawGcmSeconds();
    double ae = -1, ad = -1;
    if (have_age) {
      ae = TimeCommand("age -r " + recipient + " -o " + age_out + " " + path.string());
      ad = TimeCommand("age -d -i " + age_key + " -o " + path.string() + ".plain " + age_out);
      fs::remove(age_out);
      fs::remove(path.string() + ".plain");
      have_age = ae > 0 && ad > 0;
    }
    if (round < 0) continue;
    copy.push_back(c);
    enc.push_back(e);
    dec.push_back(d);
    raw.push_back(r);
    enc_copy.push_back(c / e);
    dec_copy.push_back(c / d);
    age_enc.push_back(ae);
    age_dec.push_back(ad);
    enc_age.push_back(ae / e);
    dec_age.push_back(ad / d);
  }
  fs::remove(path);
  fs::remove(age_key);
  const double mib = kSize / 1048576.0;
  double raw_speed = mib / bench::Median(raw);
  double enc_speed = mib / bench::Median(enc);
  double dec_speed = mib / bench::Median(dec);
  double copy_speed = mib / bench::Median(copy);
  bench::PrintFigure("data.kdf_seconds", kdf, "s");
  bench::PrintFigure("data.raw_gcm_mib_per_s", raw_speed, "MiB/s");
  bench::PrintFigure("data.enc_mib_per_s", enc_speed, "MiB/s");
  bench::PrintFigure("data.dec_mib_per_s", dec_speed, "MiB/s");
  bench::PrintFigure("data.copy_mib_per_s", copy_speed, "MiB/s");
  bench::PrintFigure("data.copy_ratio", copy_speed / raw_speed, "x");
  bench::PrintFigure("data.enc_ratio", enc_speed / raw_speed, "x");
  bench::PrintFigure("data.dec_ratio", dec_speed / raw_speed, "x");
  // Against the floor of any file tool here: a plain copy of the same file.
  bench::PrintFigure("data.enc_copy_ratio", bench::Median(enc_copy), "x");
  bench::PrintFigure("data.dec_copy_ratio", bench::Median(dec_copy), "x");
  if (have_age) {
    bench::PrintFigure("data.age_enc_mib_per_s", mib / bench::Median(age_enc), "MiB/s");
    bench::PrintFigure("data.age_dec_mib_per_s", mib / bench::Median(age_dec), "MiB/s");
    bench::PrintFigure("data.enc_age_ratio", bench::Median(enc_age), "x");
    bench::PrintFigure("data.dec_age_ratio", bench::Median(dec_age), "x");
  } else {
    std::fprintf(stderr, "data bench: no age here (scripts/setup.sh installs it); its figures are left out\n");
  }
  return 0;
}
