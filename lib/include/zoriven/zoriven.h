/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * zoriven: Uzbek text between the Latin and the Cyrillic alphabet, as a C library.
 *
 * A converter is made once from a direction, a rule set, an apostrophe style and an encoding,
 * and then converts any number of texts, each either at once (zoriven_convert) or in pieces
 * (zoriven_feed ... zoriven_finish). It is not shared between threads; separate converters may be
 * used by separate threads at the same time.
 *
 * Every function reports failure by its return value: no C++ exception and no allocation failure
 * leaves the library. Texts are byte strings with a length (they may hold NUL bytes); nothing is
 * NUL-terminated unless this header says so.
 *
 *   zoriven_converter *c;
 *   if (zoriven_converter_new(&c, ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT,
 *                             ZORIVEN_APOSTROPHE_DEFAULT, ZORIVEN_ENCODING_UTF8) == ZORIVEN_OK) {
 *     char out[256];
 *     size_t n;
 *     if (zoriven_convert(c, "Шаҳар", 10, out, sizeof out, &n) == ZORIVEN_OK)
 *       fwrite(out, 1, n, stdout);                                  // "Shahar"
 *     zoriven_converter_free(c);
 *   }
 */
#ifndef ZORIVEN_ZORIVEN_H
#define ZORIVEN_ZORIVEN_H

#include <stddef.h>
#include <stdint.h>

#include "zoriven/version.h"

#if defined(__GNUC__) && !defined(_WIN32)
#define ZORIVEN_API __attribute__((visibility("default")))
#else
#define ZORIVEN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The alphabet to convert to. */
typedef enum zoriven_direction {
  ZORIVEN_TO_LATIN = 1,   /* Cyrillic to Latin */
  ZORIVEN_TO_CYRILLIC = 2 /* Latin to Cyrillic */
} zoriven_direction;

/* The rules of the conversion. */
typedef enum zoriven_rules {
  /* The official rules for UTF-8, the classic tables for Windows-1251 (as the command line). */
  ZORIVEN_RULES_DEFAULT = 0,
  /* The official Uzbek Latin alphabet of 1995 and its spelling rules; UTF-8 only. */
  ZORIVEN_RULES_OFFICIAL = 1,
  /* The classic byte-by-byte rule tables, as the window converts by default. */
  ZORIVEN_RULES_CLASSIC = 2
} zoriven_rules;

/* How the official rules write o', g' and the hard sign; the classic rules always write '. */
typedef enum zoriven_apostrophe {
  ZORIVEN_APOSTROPHE_DEFAULT = 0,  /* the modifier letters */
  ZORIVEN_APOSTROPHE_MODIFIER = 1, /* U+02BB (oʻ, gʻ) and U+02BC (the hard sign) */
  ZORIVEN_APOSTROPHE_ASCII = 2     /* ' for all three */
} zoriven_apostrophe;

/* The encoding of input and output. */
typedef enum zoriven_encoding {
  ZORIVEN_ENCODING_UTF8 = 0,  /* UTF-8; a byte order mark at a text's start is kept */
  ZORIVEN_ENCODING_CP1251 = 1 /* the raw bytes of Windows-1251 */
} zoriven_encoding;

/* What a call did. */
typedef enum zoriven_status {
  ZORIVEN_OK = 0,
  ZORIVEN_ERROR_ARGUMENT = 1,         /* a null pointer, or a value outside its enum */
  ZORIVEN_ERROR_UNSUPPORTED = 2,      /* the official rules with Windows-1251, or the apostrophe
                                         style with the classic rules */
  ZORIVEN_ERROR_INVALID_UTF8 = 3,     /* the input holds invalid UTF-8 (zoriven_error_offset) */
  ZORIVEN_ERROR_TRUNCATED_UTF8 = 4,   /* the text ends inside a UTF-8 sequence (likewise) */
  ZORIVEN_ERROR_BUFFER_TOO_SMALL = 5, /* the output needs *out_size bytes; nothing written */
  ZORIVEN_ERROR_NO_MEMORY = 6,        /* memory ran out */
  ZORIVEN_ERROR_SINK = 7,             /* the caller's sink asked to stop */
  ZORIVEN_ERROR_BUSY = 8,             /* zoriven_convert while a text is being fed in pieces */
  ZORIVEN_ERROR_INTERNAL = 9          /* an unexpected failure inside the library */
} zoriven_status;

typedef struct zoriven_converter zoriven_converter;

/* The library's version as "MAJOR.MINOR.PATCH" (static storage), which may be newer than the
 * ZORIVEN_VERSION of the header a program was built with. */
ZORIVEN_API const char *zoriven_version(void);

/* A short English description of a status (static storage, never NULL). */
ZORIVEN_API const char *zoriven_status_text(zoriven_status status);

/* Makes a converter into *converter (set to NULL on failure). ZORIVEN_ERROR_UNSUPPORTED for the
 * official rules with Windows-1251, and for an apostrophe style other than the default with
 * the classic rules (which always write '). */
ZORIVEN_API zoriven_status zoriven_converter_new(zoriven_converter **converter,
                                                 zoriven_direction direction, zoriven_rules rules,
                                                 zoriven_apostrophe apostrophe,
                                                 zoriven_encoding encoding);

/* Frees a converter; NULL is allowed. */
ZORIVEN_API void zoriven_converter_free(zoriven_converter *converter);

/* Converts the whole text in[0..in_size) into out[0..out_capacity) and stores the output's size
 * in *out_size. When the output does not fit, the result is ZORIVEN_ERROR_BUFFER_TOO_SMALL and
 * *out_size is the size needed: out may be NULL with out_capacity 0 to ask for it. On invalid
 * UTF-8, zoriven_error_offset tells where it is. After any failure the contents of out are
 * unspecified. in may be NULL when in_size is 0. */
ZORIVEN_API zoriven_status zoriven_convert(zoriven_converter *converter, const char *in,
                                           size_t in_size, char *out, size_t out_capacity,
                                           size_t *out_size);

/* Receives converted output while a text is fed in pieces; returns 0 to go on, anything else to
 * stop (the call then fails with ZORIVEN_ERROR_SINK). data is valid only during the call. */
typedef int (*zoriven_sink)(void *context, const char *data, size_t size);

/* Feeds the next piece of a text. Output goes to sink as soon as it no longer depends on what
 * follows (a character is held back only while its rule waits for the next one or two), so the
 * pieces' output joined is what zoriven_convert gives for the whole text, however the text is
 * cut. On failure the text is given up: the next zoriven_feed starts a new text. */
ZORIVEN_API zoriven_status zoriven_feed(zoriven_converter *converter, const char *piece,
                                        size_t piece_size, zoriven_sink sink, void *context);

/* Ends the text fed so far: the rest of its output goes to sink, and the converter is ready for
 * a new text, whatever the result. */
ZORIVEN_API zoriven_status zoriven_finish(zoriven_converter *converter, zoriven_sink sink,
                                          void *context);

/* What went wrong in the converter's last failed call, e.g. "invalid UTF-8 at byte 12"
 * (NUL-terminated, valid until the next call on the converter; "" when nothing has failed). */
ZORIVEN_API const char *zoriven_error_message(const zoriven_converter *converter);

/* For ZORIVEN_ERROR_INVALID_UTF8 and ZORIVEN_ERROR_TRUNCATED_UTF8: the byte offset, from the
 * start of the text, of the sequence that is invalid or cut short. */
ZORIVEN_API uint64_t zoriven_error_offset(const zoriven_converter *converter);

#ifdef __cplusplus
}
#endif

#endif /* ZORIVEN_ZORIVEN_H */
