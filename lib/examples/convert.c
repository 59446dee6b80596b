/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * convert: standard input to standard output through the zoriven C library, in pieces.
 *
 *   convert latin|cyrillic classic|official < in.txt > out.txt
 *
 * Text is UTF-8. Build against an installed zoriven with either
 *   cc -std=c99 convert.c $(pkg-config --cflags --libs zoriven) -o convert
 * or CMake: find_package(zoriven CONFIG REQUIRED) and target_link_libraries(convert
 * zoriven::zoriven).
 */
#include <stdio.h>
#include <string.h>
#include <zoriven/zoriven.h>

/* The sink: each converted piece goes straight to standard output. */
static int write_out(void *context, const char *data, size_t size) {
  return fwrite(data, 1, size, (FILE *)context) == size ? 0 : 1;
}

int main(int argc, char **argv) {
  zoriven_converter *converter = NULL;
  zoriven_status status;
  char piece[65536];
  size_t got;

  if (argc != 3 || (strcmp(argv[1], "latin") != 0 && strcmp(argv[1], "cyrillic") != 0) ||
      (strcmp(argv[2], "classic") != 0 && strcmp(argv[2], "official") != 0)) {
    fprintf(stderr, "usage: convert latin|cyrillic classic|official < in > out\n");
    return 2;
  }
  status = zoriven_converter_new(
      &converter, strcmp(argv[1], "latin") == 0 ? ZORIVEN_TO_LATIN : ZORIVEN_TO_CYRILLIC,
      strcmp(argv[2], "official") == 0 ? ZORIVEN_RULES_OFFICIAL : ZORIVEN_RULES_CLASSIC,
      ZORIVEN_APOSTROPHE_DEFAULT, ZORIVEN_ENCODING_UTF8);
  if (status != ZORIVEN_OK) {
    fprintf(stderr, "convert: %s\n", zoriven_status_text(status));
    return 1;
  }
  while (status == ZORIVEN_OK && (got = fread(piece, 1, sizeof piece, stdin)) > 0) {
    status = zoriven_feed(converter, piece, got, write_out, stdout);
  }
  if (status == ZORIVEN_OK && ferror(stdin)) {
    fprintf(stderr, "convert: read error\n");
    zoriven_converter_free(converter);
    return 1;
  }
  if (status == ZORIVEN_OK) status = zoriven_finish(converter, write_out, stdout);
  if (status != ZORIVEN_OK) {
    fprintf(stderr, "convert: %s\n",
            status == ZORIVEN_ERROR_SINK ? "write error" : zoriven_error_message(converter));
  }
  zoriven_converter_free(converter);
  if (fflush(stdout) != 0 && status == ZORIVEN_OK) {
    fprintf(stderr, "convert: write error\n");
    return 1;
  }
  return status == ZORIVEN_OK ? 0 : 1;
}
