// "jiami" and "extract": files encrypted and decrypted in place through Data.
#include <memory>
#include <mutex>
#include <string>

#include "caddo_actions.h"
#include "caddo_common.h"
#include "shared/companion_library.h"
#include "file_system.h"
#include "file_turns.h"
#include "protected_files.h"

namespace caddo {
namespace {

using FileFunction = int (*)(const char* path, int reserved1, const char* password, const char* code, int reserved5,
                             int reserved6, int reserved7);

constexpr int kDecryptOrdinal = 22;
constexpr int kEncryptOrdinal = 72;
constexpr int kExtractAttempts = 10;
// Data's results (its data.h) that another attempt with the same file and
// secrets cannot change: a wrong password or code, a file it did not make.
// Each attempt costs a key derivation, so these end the attempts; the rest
// (a missing library, a failed read or write, memory) may pass.
constexpr int kDataWrongFormat = 3;
constexpr int kDataWrongSecrets = 4;
constexpr int kNoDataLibrary = -1;

const std::u16string kDecrypted = u"解密成功";
const std::u16string kNotDecrypted = u"解密失败";

// Calls one direction of Data on `file`: Data's result (0: done), or
// kNoDataLibrary when the library or its export is missing. An empty
// password passes no password and no code.
int CallData(int ordinal, const char* export_name, const char* logged_as, const std::string& file,
              const std::string& password, const std::string& code) {
  std::string why;
  std::unique_ptr<platform::NativeLibrary> library = qor_module::LoadCompanionLibrary("Data", &why);
  if (!library) {
    LogTagged("Data.dll加载失败 ");
    LogTagged("Data.dll: " + why);  // the design's line says only that it failed
    return kNoDataLibrary;
  }
  auto work = reinterpret_cast<FileFunction>(library->GetOrdinal(ordinal, export_name));
  if (!work) {
    LogTagged("Data.dll方法调用失败 ");
    return kNoDataLibrary;
  }
  // Passwords and codes never reach the log, which any user may read.
  LogTagged(std::string(logged_as) + "文件是：" + Shown(file));
  LogTagged(std::string(logged_as) + "文件密码是：[" + Masked(password) + "]");
  LogTagged(std::string(logged_as) + "文件代码是：[" + Masked(code) + "]");
  bool no_password = password.empty();
  return work(file.c_str(), 0, no_password ? nullptr : password.c_str(), no_password ? nullptr : code.c_str(), 0, 0,
              0);
}

std::u16string encrypt(const std::string& file, const std::string& password, const std::string& code) {
  return CallData(kEncryptOrdinal, "DATA_EncryptFile", "加密", file, password, code) == 0 ? u"加密成功" : u"加密失败";
}

// The name a decrypted ".epf" file takes; "" for other files.
std::string ZipNameOf(const std::string& file) {
  const std::string kEncryptedEnding = ".epf";
  if (file.size() < kEncryptedEnding.size() ||
      file.compare(file.size() - kEncryptedEnding.size(), kEncryptedEnding.size(), kEncryptedEnding) != 0) {
    return "";
  }
  return file.substr(0, file.size() - kEncryptedEnding.size()) + ".zip";
}

// A decrypted ".epf" file takes the ".zip" name, replacing an older one.
// Data's result.
int decrypt(const std::string& file, const std::string& password, const std::string& code) {
  int result = CallData(kDecryptOrdinal, "DATA_DecryptFile", "解压", file, password, code);
  if (result != 0) return result;
  std::string zip = ZipNameOf(file);
  if (!zip.empty()) RenameOver(file, zip);
  return 0;
}

struct Secrets {
  std::string file, password, code;
};

std::optional<Secrets> ReadSecrets(const PlnChar* args) {
  std::optional<std::string> file = ReadArgsMemberAsSystemText(args, "res");
  std::optional<std::string> password = ReadArgsMemberAsSystemText(args, "pwd");
  std::optional<std::string> code = ReadArgsMemberAsSystemText(args, "dict");
  if (!file || !password || !code) return std::nullopt;
  return Secrets{*file, *password, *code};
}

}  // namespace

void EncryptAction(const PlnChar* args, std::u16string& answer) {
  LogTagged(std::string(kActionPrefix) + "jiami.");
  std::optional<Secrets> secrets = ReadSecrets(args);
  if (!secrets) {
    answer += u"获取参数失败";
    return;
  }
  if (RefusedAsProtected(secrets->file, "jiami")) {
    answer += u"加密失败";
    return;
  }
  FileTurns turns({secrets->file});
  answer += encrypt(secrets->file, secrets->password, secrets->code);
}

// Decrypts with a backup beside the file, restoring it after every failed
// attempt; without a backup nothing is tried.
void ExtractAction(const PlnChar* args, std::u16string& answer) {
  LogTagged(std::string(kActionPrefix) + "extract.");
  std::optional<Secrets> secrets = ReadSecrets(args);
  if (!secrets) {
    answer += u"获取参数失败";
    return;
  }
  const std::string& file = secrets->file;
  if (!Exists(file)) {
    LogTagged("要解密的文件不存在：" + Shown(file));
    answer += kNotDecrypted;
    return;
  }
  if (RefusedAsProtected(file, "extract")) {
    answer += kNotDecrypted;
    return;
  }
  // Every "extract" in one folder shares its backup file.
  std::string backup = DriveAndFolderOf(file) + "D_temp";
  FileTurns turns({file, backup, ZipNameOf(file)});
  LogTagged("备份的文件是：" + Shown(backup));
  std::string backed_up = output2(file, backup);
  LogTagged("备份结果(1成功，0失败)：" + backed_up);
  if (backed_up != "1") {
    answer += kNotDecrypted;
    return;
  }
  for (int attempt = 0; attempt < kExtractAttempts; ++attempt) {
    LogTagged("解密文件：" + Shown(file) + "  次数 time:" + std::to_string(attempt));
    int result = decrypt(file, secrets->password, secrets->code);
    if (result == 0) {
      LogTagged(Shown(file) + "  解密成功  ok！");
      answer += kDecrypted;
      return;
    }
    LogTagged(Shown(file) + "  解密失败  fail！");
    // The backup is copied over the file in one step: the file is never missing.
    LogTagged("还原文件结果(1成功，0失败)：" + output2(backup, file));
    if (result == kDataWrongSecrets || result == kDataWrongFormat) {
      LogTagged("the password or code does not open this file (Data's result " + std::to_string(result) +
                "): another attempt cannot change that");
      break;
    }
  }
  answer += kNotDecrypted;
}

}  // namespace caddo
