/* The plain functions that libzelkit.so offers to other programs, besides its plug-in class: the network cipher
 * of texts in memory and of files, the key-file tools and a few small services.
 *
 * Texts are NUL-terminated byte strings; a NULL text reads as the empty text (a missing key folder is the empty
 * path: the key files are then looked for under "Clefs/" in the working folder). Results handed out in "char **"
 * arguments are new buffers, ended by a NUL, that the caller frees with ZelcDisposePtr; on failure they are set to
 * NULL. Results written into the caller's buffers need the sizes given below. Every function that returns an int
 * returns 0 on success or a negative code; -50 when a result argument is missing or a length is negative. */
#ifndef ZELKIT_API_H
#define ZELKIT_API_H

#include "zelkit_visibility.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Buffer sizes, NUL included: a message identifier made by encryption, one handed back by decryption (the value
 * of its "#ID" parameter) or a reply address, and an acknowledgement. */
#define ZELKIT_NEW_ID_SIZE 41
#define ZELKIT_PARAM_SIZE 250
#define ZELKIT_ACKNOWLEDGEMENT_SIZE 366

/* Texts in memory. Encryption uses the year's Master key and the user's key of keyFolder and advances both; the
 * armoured text starts with the two key comment lines. identifier, when not NULL, receives the new message
 * identifier, which is then carried in the "#ID" parameter. */
ZELKIT_API int crypterMem4(const char *text, char **armoured, const char *user, const char *keyFolder,
                           const char *to, const char *cc, const char *bcc, const char *param, char *identifier);
ZELKIT_API int crypterMem3(const char *text, char **armoured, const char *user, const char *keyFolder,
                           const char *to, const char *cc, const char *bcc, const char *param);
ZELKIT_API int crypterMem2(const char *text, char **armoured, const char *user, const char *keyFolder,
                           const char *to, const char *cc, const char *bcc);
ZELKIT_API int crypterMem(const char *text, char **armoured, const char *user, const char *to, const char *cc,
                          const char *bcc);
/* Carries replyTo in the "#REPLYTO" parameter. */
ZELKIT_API int crypterMemPriv3(const char *text, char **armoured, const char *user, const char *keyFolder,
                               const char *to, const char *cc, const char *bcc, const char *replyTo);

/* clear: the text before the envelope's recipient part; tail: the envelope from it. identifier and replyTo
 * (ZELKIT_PARAM_SIZE bytes) receive their parameter's value, the empty text when there is none or on failure. */
ZELKIT_API int decrypterMem3(const char *armoured, char **clear, const char *keyFolder, char **tail);
ZELKIT_API int decrypterMem4(const char *armoured, char **clear, const char *keyFolder, char *identifier);
ZELKIT_API int decrypterMem2(const char *armoured, char **clear, const char *keyFolder);
ZELKIT_API int decrypterMem(const char *armoured, char **clear);
ZELKIT_API int decrypterMemPriv3(const char *armoured, char **clear, const char *keyFolder, char *replyTo);

/* Raw bytes through the two layers: the block is 448 bytes longer than the data. */
ZELKIT_API int crypterbinaireMem2(const char *data, int32_t length, char **block, int32_t *blockLength,
                                  const char *user, const char *keyFolder, int verbose);
ZELKIT_API int decrypterbinaireMem2(const char *block, int32_t length, char **data, int32_t *dataLength,
                                    const char *keyFolder, int verbose);

/* Files. When the work succeeds the target holds the result; when it fails there is no target afterwards (unless
 * the target is the source itself, which is kept), and no key file has moved on unless the finished result could
 * not be written. */
ZELKIT_API int crypter4(const char *source, const char *target, const char *user, const char *keyFolder,
                        const char *to, const char *cc, const char *bcc, const char *ignored, int verbose);
ZELKIT_API int crypter3(const char *source, const char *target, const char *user, const char *keyFolder,
                        const char *to, const char *cc, const char *bcc, int verbose);
/* target: source + ".zel". */
ZELKIT_API int crypter2(const char *source, const char *user, const char *keyFolder, const char *to, const char *cc,
                        const char *bcc, int verbose);
ZELKIT_API int crypter(const char *source, const char *user, const char *to, const char *cc, const char *bcc);
ZELKIT_API int crypterPriv3(const char *source, const char *target, const char *user, const char *keyFolder,
                            const char *to, const char *cc, const char *bcc, const char *replyTo, int verbose);

/* An empty target is source + ".txt". */
ZELKIT_API int decrypter3(const char *source, const char *target, const char *keyFolder, int verbose);
ZELKIT_API int decrypter2(const char *source, const char *keyFolder, int verbose);
ZELKIT_API int decrypter(const char *source);
ZELKIT_API int decrypterPriv3(const char *source, const char *target, const char *keyFolder, char *replyTo,
                              int verbose);

ZELKIT_API int crypterbinaire2(const char *source, const char *target, const char *user, const char *keyFolder,
                               int verbose);
/* target: source + ".zqb". */
ZELKIT_API int crypterbinaire(const char *source, const char *user, const char *keyFolder, int verbose);
/* target: the source path without its last four characters. */
ZELKIT_API int decrypterbinaire(const char *source, const char *keyFolder, int verbose);

/* Key files. */
ZELKIT_API int VerificationCRCClefs(const char *keyFilePath);
ZELKIT_API int SetCRC32(const char *user, const char *keyFolder, int32_t year);
ZELKIT_API int infoclefs(const char *keyFilePath, int verbose);

/* The text signature's check: 0 when the last signature block of signedText is the signature, by the key its
 * block names, of the text without the block; the public key (PEM public key or certificate) is
 * publicKeyFolder + key id + ".pem". -404 no block (or one not as the signature writes it), -131 a block cut
 * before its mode, -132 an unknown mode, -133 a signature that is not 512 bytes long; an mbed TLS code when the
 * public key cannot be read or the signature does not match. */
ZELKIT_API int Tessarin2Verify(const char *signedText, const char *publicKeyFolder);

/* Small services. out: ZELKIT_ACKNOWLEDGEMENT_SIZE bytes. */
ZELKIT_API void GenererAccuse(const char *ignored, const char *identifier, char *out);
ZELKIT_API void ZelcDisposePtr(void *buffer);
ZELKIT_API int MyPos(const char *text, const char *part);
ZELKIT_API int Myupperstring(char *text);
ZELKIT_API int ZELCheminParDefaut(char *path);
ZELKIT_API int ZELClefParDefaut(const char *path, char *name);

#ifdef __cplusplus
}
#endif

#endif
