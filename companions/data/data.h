#ifndef DATA_H_
#define DATA_H_

/* Data: files encrypted and decrypted in place with a password.
 *
 * Both functions take the same seven arguments: the file's path (ANSI code
 * page on Windows, UTF-8 elsewhere), a reserved integer (pass 0), the
 * password, the code, and three more reserved integers (pass 0). A null
 * password or code counts as the empty text. The code is bound to the file:
 * decryption needs the same password and the same code.
 *
 * Windows exports them by ordinal only: 22 decrypts, 72 encrypts. Elsewhere
 * they are the named exports below. Both return 0 on success; on any failure
 * the file is left exactly as it was. */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define DATA_API
#else
#define DATA_API __attribute__((visibility("default")))
#endif

#define DATA_ORDINAL_DECRYPT 22
#define DATA_ORDINAL_ENCRYPT 72

#define DATA_OK 0
#define DATA_E_ARGUMENT 1     /* null path */
#define DATA_E_IO 2           /* the file cannot be read, or the new one written or renamed */
#define DATA_E_FORMAT 3       /* not a file this library encrypted, or a newer format */
#define DATA_E_AUTH 4         /* wrong password or code, or the file was changed or cut */
#define DATA_E_CRYPTO 5       /* the crypto library failed (memory, self-test) */

typedef int (*DATA_FILE_FUNCTION)(const char* path, int reserved1, const char* password, const char* code,
                                  int reserved5, int reserved6, int reserved7);

DATA_API int DATA_DecryptFile(const char* path, int reserved1, const char* password, const char* code, int reserved5,
                              int reserved6, int reserved7);
DATA_API int DATA_EncryptFile(const char* path, int reserved1, const char* password, const char* code, int reserved5,
                              int reserved6, int reserved7);

#ifdef __cplusplus
}
#endif

#endif /* DATA_H_ */
