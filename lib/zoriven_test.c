/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * Tests of the C API, in C as its users write it: every status, one-shot conversion into buffers
 * of every size, streaming in random pieces against the one-shot result, and where invalid UTF-8
 * is reported. Ends with the line "N passed, N failed".
 */
#include "zoriven/zoriven.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int passed, failed;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (cond) {                                                          \
      ++passed;                                                          \
    } else {                                                             \
      ++failed;                                                          \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                    \
  } while (0)

/* A growing byte buffer that a sink appends to. */
typedef struct {
  char data[1 << 16];
  size_t size;
  int stopAfter; /* the sink asks to stop on this call (0: never) */
  int calls;
} Collected;

static int collect(void *context, const char *data, size_t size) {
  Collected *c = (Collected *)context;
  ++c->calls;
  if (c->stopAfter && c->calls >= c->stopAfter) return 1;
  if (c->size + size > sizeof c->data) return 1;
  memcpy(c->data + c->size, data, size);
  c->size += size;
  return 0;
}

static zoriven_converter *make(zoriven_direction d, zoriven_rules r, zoriven_encoding e) {
  zoriven_converter *c = NULL;
  zoriven_status s = zoriven_converter_new(&c, d, r, ZORIVEN_APOSTROPHE_DEFAULT, e);
  CHECK(s == ZORIVEN_OK && c != NULL);
  return c;
}

/* The whole text at once into a buffer large enough; its size in *size. */
static zoriven_status convert_all(zoriven_converter *c, const char *in, char *out, size_t *size) {
  return zoriven_convert(c, in, strlen(in), out, 1 << 16, size);
}

static int same(const char *got, size_t size, const char *expected) {
  return size == strlen(expected) && memcmp(got, expected, size) == 0;
}

static void test_version(void) {
  CHECK(strcmp(zoriven_version(), ZORIVEN_VERSION) == 0);
  CHECK(ZORIVEN_VERSION_MAJOR >= 2);
}

static void test_known_outputs(void) {
  struct {
    zoriven_direction direction;
    zoriven_rules rules;
    zoriven_apostrophe apostrophe;
    zoriven_encoding encoding;
    const char *in, *out;
  } cases[] = {
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT, ZORIVEN_APOSTROPHE_DEFAULT, ZORIVEN_ENCODING_UTF8,
       "Шаҳар, цирк, Ўзбекистон", "Shahar, sirk, O\xCA\xBBzbekiston"},
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_OFFICIAL, ZORIVEN_APOSTROPHE_ASCII, ZORIVEN_ENCODING_UTF8,
       "Ўзбекистон", "O'zbekiston"},
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_CLASSIC, ZORIVEN_APOSTROPHE_DEFAULT, ZORIVEN_ENCODING_UTF8,
       "Шаҳар, цирк", "Shahar, cirk"},
      {ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_DEFAULT, ZORIVEN_APOSTROPHE_DEFAULT,
       ZORIVEN_ENCODING_UTF8, "O'zbekiston kompyuterlari", "Ўзбекистон компьютерлари"},
      {ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_CLASSIC, ZORIVEN_APOSTROPHE_DEFAULT,
       ZORIVEN_ENCODING_UTF8, "shahar", "шахар"},
      /* Windows-1251: "Шахар" and back; the default rules there are the classic tables. */
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT, ZORIVEN_APOSTROPHE_DEFAULT, ZORIVEN_ENCODING_CP1251,
       "\xD8\xE0\xF5\xE0\xF0", "Shahar"},
      {ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_CLASSIC, ZORIVEN_APOSTROPHE_DEFAULT,
       ZORIVEN_ENCODING_CP1251, "shahar", "\xF8\xE0\xF5\xE0\xF0"},
      /* A byte order mark stays in front, and the text starts after it. */
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_OFFICIAL, ZORIVEN_APOSTROPHE_DEFAULT, ZORIVEN_ENCODING_UTF8,
       "\xEF\xBB\xBF"
       "ер",
       "\xEF\xBB\xBF"
       "yer"},
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT, ZORIVEN_APOSTROPHE_DEFAULT, ZORIVEN_ENCODING_UTF8,
       "", ""},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    zoriven_converter *c = NULL;
    char out[256];
    size_t size = 12345;
    CHECK(zoriven_converter_new(&c, cases[i].direction, cases[i].rules, cases[i].apostrophe,
                                cases[i].encoding) == ZORIVEN_OK);
    CHECK(convert_all(c, cases[i].in, out, &size) == ZORIVEN_OK);
    CHECK(same(out, size, cases[i].out));
    if (!same(out, size, cases[i].out)) fprintf(stderr, "  case %u\n", (unsigned)i);
    zoriven_converter_free(c);
  }
}

static void test_bad_arguments(void) {
  zoriven_converter *c = (zoriven_converter *)&passed; /* must be reset to NULL on failure */
  char out[16];
  size_t size = 0;
  CHECK(zoriven_converter_new(NULL, ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT,
                              ZORIVEN_APOSTROPHE_DEFAULT,
                              ZORIVEN_ENCODING_UTF8) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_converter_new(&c, (zoriven_direction)0, ZORIVEN_RULES_DEFAULT,
                              ZORIVEN_APOSTROPHE_DEFAULT,
                              ZORIVEN_ENCODING_UTF8) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(c == NULL);
  CHECK(zoriven_converter_new(&c, ZORIVEN_TO_LATIN, (zoriven_rules)3, ZORIVEN_APOSTROPHE_DEFAULT,
                              ZORIVEN_ENCODING_UTF8) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_converter_new(&c, ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT, (zoriven_apostrophe)-1,
                              ZORIVEN_ENCODING_UTF8) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_converter_new(&c, ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT,
                              ZORIVEN_APOSTROPHE_DEFAULT,
                              (zoriven_encoding)2) == ZORIVEN_ERROR_ARGUMENT);
  /* Combinations that cannot be: the official rules need UTF-8, only they take an apostrophe
   * style. */
  CHECK(zoriven_converter_new(&c, ZORIVEN_TO_LATIN, ZORIVEN_RULES_OFFICIAL,
                              ZORIVEN_APOSTROPHE_DEFAULT,
                              ZORIVEN_ENCODING_CP1251) == ZORIVEN_ERROR_UNSUPPORTED);
  CHECK(zoriven_converter_new(&c, ZORIVEN_TO_LATIN, ZORIVEN_RULES_CLASSIC, ZORIVEN_APOSTROPHE_ASCII,
                              ZORIVEN_ENCODING_UTF8) == ZORIVEN_ERROR_UNSUPPORTED);
  CHECK(zoriven_converter_new(&c, ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT,
                              ZORIVEN_APOSTROPHE_MODIFIER,
                              ZORIVEN_ENCODING_CP1251) == ZORIVEN_ERROR_UNSUPPORTED);
  CHECK(c == NULL);

  CHECK(zoriven_convert(NULL, "a", 1, out, sizeof out, &size) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_feed(NULL, "a", 1, collect, NULL) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_finish(NULL, collect, NULL) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(strcmp(zoriven_error_message(NULL), "") == 0);
  CHECK(zoriven_error_offset(NULL) == 0);
  zoriven_converter_free(NULL);

  c = make(ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT, ZORIVEN_ENCODING_UTF8);
  CHECK(strcmp(zoriven_error_message(c), "") == 0);
  CHECK(zoriven_convert(c, "a", 1, out, sizeof out, NULL) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(strcmp(zoriven_error_message(c), "invalid argument") == 0);
  CHECK(zoriven_convert(c, NULL, 1, out, sizeof out, &size) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_convert(c, "a", 1, NULL, 4, &size) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_feed(c, "a", 1, NULL, NULL) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_feed(c, NULL, 1, collect, NULL) == ZORIVEN_ERROR_ARGUMENT);
  CHECK(zoriven_finish(c, NULL, NULL) == ZORIVEN_ERROR_ARGUMENT);
  /* An empty text may come without a pointer. */
  CHECK(zoriven_convert(c, NULL, 0, out, sizeof out, &size) == ZORIVEN_OK && size == 0);
  zoriven_converter_free(c);
}

static void test_status_texts(void) {
  int s, t;
  for (s = ZORIVEN_OK; s <= ZORIVEN_ERROR_INTERNAL; ++s) {
    CHECK(zoriven_status_text((zoriven_status)s)[0] != '\0');
    for (t = ZORIVEN_OK; t < s; ++t) {
      CHECK(strcmp(zoriven_status_text((zoriven_status)s),
                   zoriven_status_text((zoriven_status)t)) != 0);
    }
  }
  CHECK(strcmp(zoriven_status_text((zoriven_status)99), "unknown status") == 0);
}

/* Every capacity below the size needed is refused, with the size needed, also to a caller that
 * passes no buffer at all; no byte is written past the capacity. Both paths of Windows-1251
 * (straight into the caller's memory when it has room for twice the input, otherwise through the
 * converter's own) give the same bytes. */
static void test_buffer_sizes(void) {
  const char *texts[] = {"Ёқимли шаҳар, компьютер", "\xA8\xEB\xEA\xE0 shahar"};
  const zoriven_encoding encodings[] = {ZORIVEN_ENCODING_UTF8, ZORIVEN_ENCODING_CP1251};
  size_t t;
  for (t = 0; t < 2; ++t) {
    zoriven_converter *c = make(ZORIVEN_TO_LATIN, ZORIVEN_RULES_DEFAULT, encodings[t]);
    const char *in = texts[t];
    char whole[256], out[256];
    size_t needed = 0, size, capacity;
    CHECK(zoriven_convert(c, in, strlen(in), NULL, 0, &needed) == ZORIVEN_ERROR_BUFFER_TOO_SMALL);
    CHECK(needed > 0);
    CHECK(strcmp(zoriven_error_message(c), "output buffer too small") == 0);
    CHECK(convert_all(c, in, whole, &size) == ZORIVEN_OK && size == needed);
    for (capacity = 0; capacity <= 2 * strlen(in) + 1; ++capacity) {
      zoriven_status s;
      memset(out, '#', sizeof out);
      size = 0;
      s = zoriven_convert(c, in, strlen(in), out, capacity, &size);
      if (capacity < needed) {
        CHECK(s == ZORIVEN_ERROR_BUFFER_TOO_SMALL && size == needed);
        CHECK(out[capacity] == '#');
      } else {
        CHECK(s == ZORIVEN_OK && size == needed && memcmp(out, whole, needed) == 0);
        CHECK(out[needed] == '#' || capacity / 2 >= strlen(in));
      }
    }
    zoriven_converter_free(c);
  }
}

/* Invalid UTF-8, at once and in pieces: the status says which kind, the offset counts from the
 * start of the text (a byte order mark included), and the converter goes on with a new text. */
static void test_invalid_utf8(void) {
  struct {
    const char *in;
    zoriven_status status;
    uint64_t offset;
  } cases[] = {
      {"ab\xFFx", ZORIVEN_ERROR_INVALID_UTF8, 2},
      {"\xD1\x81\xD0\xB0\xC0\xAF", ZORIVEN_ERROR_INVALID_UTF8, 4}, /* overlong */
      {"\xEF\xBB\xBF"
       "ab\x80",
       ZORIVEN_ERROR_INVALID_UTF8, 5},
      {"\xD1\x81\xD0\xB0\xD0", ZORIVEN_ERROR_TRUNCATED_UTF8, 4},
      {"\xED\xA0\x80", ZORIVEN_ERROR_INVALID_UTF8, 0}, /* a surrogate */
  };
  const zoriven_rules rules[] = {ZORIVEN_RULES_OFFICIAL, ZORIVEN_RULES_CLASSIC};
  size_t i, r;
  for (r = 0; r < 2; ++r) {
    zoriven_converter *c = make(ZORIVEN_TO_LATIN, rules[r], ZORIVEN_ENCODING_UTF8);
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      char out[64];
      size_t size = 99, at;
      Collected sink;
      zoriven_status s;
      CHECK(convert_all(c, cases[i].in, out, &size) == cases[i].status);
      CHECK(zoriven_error_offset(c) == cases[i].offset);
      /* Byte by byte: the same status and offset, at the feed or at the finish. */
      memset(&sink, 0, sizeof sink);
      s = ZORIVEN_OK;
      for (at = 0; at < strlen(cases[i].in) && s == ZORIVEN_OK; ++at) {
        s = zoriven_feed(c, cases[i].in + at, 1, collect, &sink);
      }
      if (s == ZORIVEN_OK) s = zoriven_finish(c, collect, &sink);
      CHECK(s == cases[i].status);
      CHECK(zoriven_error_offset(c) == cases[i].offset);
      if (zoriven_error_offset(c) != cases[i].offset) {
        fprintf(stderr, "  case %u rules %u: offset %u\n", (unsigned)i, (unsigned)r,
                (unsigned)zoriven_error_offset(c));
      }
      /* The next text converts as usual. */
      CHECK(convert_all(c, "\xD0\xB5\xD1\x80", out, &size) == ZORIVEN_OK && same(out, size, "yer"));
    }
    zoriven_converter_free(c);
  }
}

/* Deterministic pseudo-random numbers, so a failure can be run again. */
static uint32_t seed = 12345;
static uint32_t next_random(void) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

/* The same text cut at random places (empty pieces too) gives what the whole text gives, in
 * every direction, rule set and encoding. */
static void test_streaming_equals_one_shot(void) {
  static const char utf8Cyrillic[] =
      "\xEF\xBB\xBF"
      "Ёқимли ШАҲАР, Шаҳар ва қишлоқ. Ер юзида — «Ўзбекистон», объект, цирк, "
      "компьютер; Исҳоқ, мўъжиза, ЮНЕСКОнинг 😀 Ќ ер.\nЧой ичамиз: енгил ёки ёз?";
  static const char utf8Latin[] =
      "O'zbekiston yo'llari, O\xCA\xBBzbekiston, ma'no, SHAHAR, Shahar, choy, yer, pyesa, "
      "dissertatsiya, otsiz, e-mail, kompyuter; Is'hoq, mo''jiza, g\xE2\x80\x98oz 😀\n";
  static const char cp1251[] = "\xD8\xE0\xF5\xE0\xF0 \xA8\xEB\xEA\xE0 shahar Ye yo'l \xE5\xF0";
  struct {
    zoriven_direction direction;
    zoriven_rules rules;
    zoriven_encoding encoding;
    const char *text;
  } cases[] = {
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_OFFICIAL, ZORIVEN_ENCODING_UTF8, utf8Cyrillic},
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_CLASSIC, ZORIVEN_ENCODING_UTF8, utf8Cyrillic},
      {ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_OFFICIAL, ZORIVEN_ENCODING_UTF8, utf8Latin},
      {ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_CLASSIC, ZORIVEN_ENCODING_UTF8, utf8Latin},
      {ZORIVEN_TO_LATIN, ZORIVEN_RULES_CLASSIC, ZORIVEN_ENCODING_CP1251, cp1251},
      {ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_CLASSIC, ZORIVEN_ENCODING_CP1251, cp1251},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    zoriven_converter *c = make(cases[i].direction, cases[i].rules, cases[i].encoding);
    const size_t length = strlen(cases[i].text);
    static char whole[1 << 12];
    size_t wholeSize = 0;
    int round, bad = 0;
    CHECK(zoriven_convert(c, cases[i].text, length, whole, sizeof whole, &wholeSize) == ZORIVEN_OK);
    for (round = 0; round < 300; ++round) {
      static Collected sink;
      size_t at = 0;
      memset(&sink, 0, sizeof sink);
      while (at < length) {
        size_t piece = next_random() % 9;
        if (piece > length - at) piece = length - at;
        if (zoriven_feed(c, cases[i].text + at, piece, collect, &sink) != ZORIVEN_OK) ++bad;
        at += piece;
      }
      if (zoriven_finish(c, collect, &sink) != ZORIVEN_OK) ++bad;
      if (sink.size != wholeSize || memcmp(sink.data, whole, wholeSize) != 0) ++bad;
    }
    CHECK(bad == 0);
    if (bad) fprintf(stderr, "  case %u: %d bad rounds\n", (unsigned)i, bad);
    zoriven_converter_free(c);
  }
}

/* A text longer than the pieces zoriven_convert works in (64 KiB), with two-byte letters and
 * digraphs across their edges, converts as when fed whole or in uneven pieces. */
static char longText[200003], longOut[400000], longFed[400000];
static size_t longFedSize;
static int collect_long(void *context, const char *data, size_t size) {
  (void)context;
  if (longFedSize + size > sizeof longFed) return 1;
  memcpy(longFed + longFedSize, data, size);
  longFedSize += size;
  return 0;
}
static void test_long_text(void) {
  static const char unit[] = "\xD1\x88\xD0\xB0\xD2\xB3\xD0\xB0\xD1\x80 \xD0\x95\xD1\x80 x\n";
  const zoriven_rules rules[] = {ZORIVEN_RULES_OFFICIAL, ZORIVEN_RULES_CLASSIC};
  const size_t length = sizeof longText - 1;
  size_t i, size = 0, r;
  for (i = 0; i < length; ++i) longText[i] = unit[i % (sizeof unit - 1)];
  for (r = 0; r < 2; ++r) {
    zoriven_converter *c = make(ZORIVEN_TO_LATIN, rules[r], ZORIVEN_ENCODING_UTF8);
    /* The text is cut inside a letter at its end, unless the unit divides it. */
    const size_t whole = length - length % (sizeof unit - 1);
    CHECK(zoriven_convert(c, longText, whole, longOut, sizeof longOut, &size) == ZORIVEN_OK);
    longFedSize = 0;
    for (i = 0; i < whole; i += 70001) {
      const size_t piece = whole - i < 70001 ? whole - i : 70001;
      CHECK(zoriven_feed(c, longText + i, piece, collect_long, NULL) == ZORIVEN_OK);
    }
    CHECK(zoriven_finish(c, collect_long, NULL) == ZORIVEN_OK);
    CHECK(size == longFedSize && memcmp(longOut, longFed, size) == 0);
    CHECK(size > whole / 2 &&
          memcmp(longOut, r == 0 ? "shahar Yer x\n" : "shahar Er x\n", r == 0 ? 13 : 12) == 0);
    zoriven_converter_free(c);
  }
}

/* A sink that asks to stop ends the text; a one-shot conversion waits for a streamed text. */
static void test_sink_and_busy(void) {
  zoriven_converter *c = make(ZORIVEN_TO_LATIN, ZORIVEN_RULES_OFFICIAL, ZORIVEN_ENCODING_UTF8);
  Collected sink;
  char out[64];
  size_t size = 0;
  memset(&sink, 0, sizeof sink);
  sink.stopAfter = 1;
  CHECK(zoriven_feed(c, "\xD0\xB5\xD1\x80 ", 5, collect, &sink) == ZORIVEN_ERROR_SINK);
  CHECK(strcmp(zoriven_error_message(c), "stopped by the sink") == 0);
  /* The text was given up: a one-shot conversion is free to run. */
  CHECK(convert_all(c, "\xD0\xB0", out, &size) == ZORIVEN_OK && same(out, size, "a"));

  memset(&sink, 0, sizeof sink);
  CHECK(zoriven_feed(c, "\xD0\xB5", 2, collect, &sink) == ZORIVEN_OK);
  CHECK(convert_all(c, "\xD0\xB0", out, &size) == ZORIVEN_ERROR_BUSY);
  CHECK(zoriven_feed(c, "\xD1\x80", 2, collect, &sink) == ZORIVEN_OK);
  CHECK(zoriven_finish(c, collect, &sink) == ZORIVEN_OK);
  CHECK(same(sink.data, sink.size, "yer"));
  CHECK(convert_all(c, "\xD0\xB0", out, &size) == ZORIVEN_OK && same(out, size, "a"));
  /* A sink that stops at the finish. */
  memset(&sink, 0, sizeof sink);
  sink.stopAfter = 1;
  CHECK(zoriven_feed(c, "\xD0\xB0", 2, collect, &sink) == ZORIVEN_OK);
  CHECK(zoriven_finish(c, collect, &sink) == ZORIVEN_ERROR_SINK);
  CHECK(convert_all(c, "\xD0\xB0", out, &size) == ZORIVEN_OK);
  zoriven_converter_free(c);
}

int main(void) {
  test_version();
  test_known_outputs();
  test_bad_arguments();
  test_status_texts();
  test_buffer_sizes();
  test_invalid_utf8();
  test_streaming_equals_one_shot();
  test_long_text();
  test_sink_and_busy();
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
