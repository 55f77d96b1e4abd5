#ifndef CHECK_AUDIO_H_
#define CHECK_AUDIO_H_

/* check_audio: judges a recorded RIFF/WAVE file (too quiet, too short,
 * clipped, noisy, or fine). */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define CHECK_AUDIO_API __declspec(dllexport)
#else
#define CHECK_AUDIO_API __attribute__((visibility("default")))
#endif

/* Judgements. */
#define CHECK_AUDIO_NORMAL 0
#define CHECK_AUDIO_NO_SPEECH 0x7001            /* no speech, or too quiet */
#define CHECK_AUDIO_TOO_SHORT 0x7002            /* the recording is shorter than 1 s */
#define CHECK_AUDIO_SEVERELY_LOW_SNR 0x7007
#define CHECK_AUDIO_LOW_SNR 0x7008
#define CHECK_AUDIO_NO_INPUT 0x7011             /* digital silence or a dead input */
#define CHECK_AUDIO_CLIPPING 0x7012
#define CHECK_AUDIO_SPEECH_TOO_SHORT 0x7014     /* too little speech in it */
#define CHECK_AUDIO_SEVERE_CLIPPING 0x7022

/* The file could not be judged. */
#define CHECK_AUDIO_E_OPEN (-1)        /* cannot be opened or read */
#define CHECK_AUDIO_E_FORMAT (-2)      /* not RIFF/WAVE, malformed or truncated */
#define CHECK_AUDIO_E_UNSUPPORTED (-3) /* an encoding other than PCM or float, or over 8 channels */

/* `path`: the ANSI code page on Windows, UTF-8 elsewhere. The three cells
 * and the factor are reserved: the cells are neither read nor written. */
CHECK_AUDIO_API int check_wav_process(const char* path, float* reserved1, float* reserved2, float* reserved3,
                                      double reserved_factor);

#ifdef __cplusplus
}
#endif

#endif /* CHECK_AUDIO_H_ */
