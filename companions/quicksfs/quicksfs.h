#ifndef QUICKSFS_H_
#define QUICKSFS_H_

/* QuickSfs: folders packed into standard ZIP files and back.
 * Paths are NUL-terminated narrow strings: the ANSI code page on Windows,
 * UTF-8 elsewhere. Every function returns 0 on success. */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define QSFS_API __declspec(dllexport)
#else
#define QSFS_API __attribute__((visibility("default")))
#endif

/* Open modes. */
#define QSFS_MODE_READ 0   /* an existing package, to extract */
#define QSFS_MODE_CREATE 2 /* a new package, to fill and close */

/* Result codes. */
#define QSFS_OK 0
#define QSFS_E_ARGUMENT 1    /* null or wrong-mode handle, bad path */
#define QSFS_E_IO 2          /* a file could not be read, written or renamed */
#define QSFS_E_CORRUPT 3     /* not a ZIP file, or its structure is damaged */
#define QSFS_E_UNSAFE 4      /* an entry would land outside the target folder */
#define QSFS_E_UNSUPPORTED 5 /* encrypted entries, or a method other than stored or deflate */
#define QSFS_E_CHECKSUM 6    /* an entry's data does not match its CRC-32 or size */

typedef void* QSFS_HANDLE;

/* Null when the package cannot be opened (mode 0) or its temporary file
 * cannot be made beside `path` (mode 2). */
QSFS_API QSFS_HANDLE QSFS_Open(const char* path, int mode);
/* Adds every file, folder (empty ones too) and symbolic link below `folder`,
 * with names relative to it. May be called more than once. */
QSFS_API int QSFS_AddAllFiles(QSFS_HANDLE handle, const char* folder);
/* Writes every entry below `folder`, creating it when missing. Refuses the
 * whole package, before writing anything, when one entry is unsafe. */
QSFS_API int QSFS_ExtractAllFiles(QSFS_HANDLE handle, const char* folder);
/* Mode 2: completes the package and renames it over `path`; after any
 * earlier failure it discards it instead, returns that failure and leaves
 * `path` as it was. Frees the handle in every case. */
QSFS_API int QSFS_Close(QSFS_HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif /* QUICKSFS_H_ */
