#ifndef QOR_COMPANIONS_DATA_FILE_CIPHER_H_
#define QOR_COMPANIONS_DATA_FILE_CIPHER_H_

#include <cstdint>
#include <string>

#include "data_format.h"

namespace data {

// Encrypts or decrypts `path` in place: the result goes to a temporary file
// beside it, which replaces the file only when every chunk succeeded.
// Returns a DATA_* code.
int EncryptFile(const std::string& path, const std::string& password, const std::string& code);
int DecryptFile(const std::string& path, const std::string& password, const std::string& code);

// The key for a header's salt and costs; false when the crypto library fails.
bool DeriveKey(const Header& header, const std::string& password, uint8_t key[kKeySize]);

}  // namespace data

#endif  // QOR_COMPANIONS_DATA_FILE_CIPHER_H_
