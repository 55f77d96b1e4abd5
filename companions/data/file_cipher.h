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

// The streaming halves, with the key already derived (the benchmark times
// them apart from the key derivation). DecryptWithKey's key must be the one
// for the file's own header.
int EncryptWithKey(const std::string& path, const Header& header, const uint8_t* key, const std::string& code);
int DecryptWithKey(const std::string& path, const uint8_t* key, const std::string& code);

}  // namespace data

#endif  // QOR_COMPANIONS_DATA_FILE_CIPHER_H_
