// SPDX-License-Identifier: GPL-3.0-or-later
// The C library over the engine's TextConverter. Every entry point catches what the C++ below
// may throw (only std::bad_alloc is expected) and turns it into a status.
#include "zoriven/zoriven.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "official/official.h"
#include "text_converter.h"
#include "classic/transliterate.h"

struct zoriven_converter {
  zoriven::RuleSet rules;
  bool utf8;
  zoriven::Spelling spelling;
  zoriven::TextConverter text;
  bool feeding = false;  // a text is being fed in pieces
  std::string error;     // the last failure's message
  uint64_t errorOffset = 0;

  zoriven_converter(zoriven::RuleSet r, bool u, zoriven::Spelling s, zoriven::Apostrophe a)
      : rules(r), utf8(u), spelling(s), text(r, u, s, a) {}
};

namespace {

// Runs `body`, turning exceptions into statuses: none may cross the C boundary.
template <class Body>
zoriven_status Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ZORIVEN_ERROR_NO_MEMORY;
  } catch (...) {
    return ZORIVEN_ERROR_INTERNAL;
  }
}

// A C caller may pass any int as an enum; reading it as the C++ enum would be undefined
// outside the enum's range, so its bytes are read as the int they are.
template <class Enum>
int Raw(const Enum& value) {
  static_assert(sizeof(Enum) == sizeof(int), "the C enums are ints");
  int raw = 0;
  std::memcpy(&raw, &value, sizeof raw);
  return raw;
}

// Records the converter's failure after the text converter refused the input.
zoriven_status InputError(zoriven_converter& c) {
  c.error = c.text.Error();
  c.errorOffset = c.text.ErrorOffset();
  return c.text.Truncated() ? ZORIVEN_ERROR_TRUNCATED_UTF8 : ZORIVEN_ERROR_INVALID_UTF8;
}

// Records a failure that is not about the input.
zoriven_status Failure(zoriven_converter& c, zoriven_status status) {
  c.error = zoriven_status_text(status);
  c.errorOffset = 0;
  return status;
}

zoriven_status Deliver(zoriven_converter& c, zoriven_sink sink, void* context) {
  const std::string_view out = c.text.Output();
  if (out.empty() || sink(context, out.data(), out.size()) == 0) return ZORIVEN_OK;
  return Failure(c, ZORIVEN_ERROR_SINK);
}

}  // namespace

extern "C" {

const char* zoriven_version(void) { return ZORIVEN_VERSION; }

const char* zoriven_status_text(zoriven_status status) {
  switch (Raw(status)) {
    case ZORIVEN_OK:
      return "success";
    case ZORIVEN_ERROR_ARGUMENT:
      return "invalid argument";
    case ZORIVEN_ERROR_UNSUPPORTED:
      return "the official rules work on UTF-8 only, and only they take an apostrophe style";
    case ZORIVEN_ERROR_INVALID_UTF8:
      return "invalid UTF-8";
    case ZORIVEN_ERROR_TRUNCATED_UTF8:
      return "text ends inside a UTF-8 sequence";
    case ZORIVEN_ERROR_BUFFER_TOO_SMALL:
      return "output buffer too small";
    case ZORIVEN_ERROR_NO_MEMORY:
      return "out of memory";
    case ZORIVEN_ERROR_SINK:
      return "stopped by the sink";
    case ZORIVEN_ERROR_BUSY:
      return "a text is being fed in pieces";
    case ZORIVEN_ERROR_INTERNAL:
      return "internal error";
  }
  return "unknown status";
}

zoriven_status zoriven_converter_new(zoriven_converter** converter, zoriven_direction direction,
                                     zoriven_rules rules, zoriven_apostrophe apostrophe,
                                     zoriven_encoding encoding) {
  if (converter == nullptr) return ZORIVEN_ERROR_ARGUMENT;
  *converter = nullptr;
  const int to = Raw(direction), rule = Raw(rules), mark = Raw(apostrophe), code = Raw(encoding);
  if ((to != ZORIVEN_TO_LATIN && to != ZORIVEN_TO_CYRILLIC) ||
      (rule != ZORIVEN_RULES_DEFAULT && rule != ZORIVEN_RULES_OFFICIAL &&
       rule != ZORIVEN_RULES_CLASSIC) ||
      (mark != ZORIVEN_APOSTROPHE_DEFAULT && mark != ZORIVEN_APOSTROPHE_MODIFIER &&
       mark != ZORIVEN_APOSTROPHE_ASCII) ||
      (code != ZORIVEN_ENCODING_UTF8 && code != ZORIVEN_ENCODING_CP1251)) {
    return ZORIVEN_ERROR_ARGUMENT;
  }
  const bool utf8 = code == ZORIVEN_ENCODING_UTF8;
  const bool official = rule == ZORIVEN_RULES_OFFICIAL || (rule == ZORIVEN_RULES_DEFAULT && utf8);
  if ((official && !utf8) || (!official && mark != ZORIVEN_APOSTROPHE_DEFAULT)) {
    return ZORIVEN_ERROR_UNSUPPORTED;
  }
  return Guarded([&] {
    *converter = new zoriven_converter(
        to == ZORIVEN_TO_LATIN ? zoriven::CyrillicToLatin : zoriven::LatinToCyrillic, utf8,
        official ? zoriven::Spelling::kOfficial : zoriven::Spelling::kClassic,
        mark == ZORIVEN_APOSTROPHE_ASCII ? zoriven::Apostrophe::kAscii
                                         : zoriven::Apostrophe::kModifier);
    return ZORIVEN_OK;
  });
}

void zoriven_converter_free(zoriven_converter* converter) { delete converter; }

zoriven_status zoriven_convert(zoriven_converter* converter, const char* in, size_t in_size,
                               char* out, size_t out_capacity, size_t* out_size) {
  if (converter == nullptr) return ZORIVEN_ERROR_ARGUMENT;
  zoriven_converter& c = *converter;
  if (out_size == nullptr || (in == nullptr && in_size > 0) ||
      (out == nullptr && out_capacity > 0)) {
    return Failure(c, ZORIVEN_ERROR_ARGUMENT);
  }
  if (c.feeding) return Failure(c, ZORIVEN_ERROR_BUSY);
  return Guarded([&] {
    const std::string_view text(in_size > 0 ? in : "", in_size);
    // Windows-1251 by the classic tables into room for the pass's longest output: straight into
    // the caller's memory, as fast as the engine's own pass.
    if (!c.utf8 && in_size > 0 && out_capacity / 2 >= in_size) {
      *out_size = static_cast<size_t>(zoriven::TransliterateInto(c.rules, text, out) - out);
      return ZORIVEN_OK;
    }
    // In the pieces the command line reads, so that each piece's output is written while it is
    // still in cache; once the output no longer fits, only its size is counted.
    size_t size = 0;
    const auto put = [&](std::string_view part) {
      if (size + part.size() <= out_capacity && !part.empty()) {
        std::memcpy(out + size, part.data(), part.size());
      }
      size += part.size();
    };
    for (size_t at = 0; at < text.size(); at += zoriven::kTextPieceSize) {
      if (!c.text.FeedPiece(text.substr(at, zoriven::kTextPieceSize))) {
        const zoriven_status status = InputError(c);
        c.text.FinishText();  // starts over
        return status;
      }
      put(c.text.Output());
    }
    if (!c.text.FinishText()) return InputError(c);
    put(c.text.Output());
    *out_size = size;
    return size <= out_capacity ? ZORIVEN_OK : Failure(c, ZORIVEN_ERROR_BUFFER_TOO_SMALL);
  });
}

zoriven_status zoriven_feed(zoriven_converter* converter, const char* piece, size_t piece_size,
                            zoriven_sink sink, void* context) {
  if (converter == nullptr) return ZORIVEN_ERROR_ARGUMENT;
  zoriven_converter& c = *converter;
  if (sink == nullptr || (piece == nullptr && piece_size > 0)) {
    return Failure(c, ZORIVEN_ERROR_ARGUMENT);
  }
  return Guarded([&] {
    c.feeding = true;
    zoriven_status status = ZORIVEN_OK;
    if (!c.text.FeedPiece(std::string_view(piece_size > 0 ? piece : "", piece_size))) {
      // What came before the error is not handed out: the text is given up whole.
      status = InputError(c);
    } else {
      status = Deliver(c, sink, context);
    }
    if (status != ZORIVEN_OK) {
      c.text.FinishText();
      c.feeding = false;
    }
    return status;
  });
}

zoriven_status zoriven_finish(zoriven_converter* converter, zoriven_sink sink, void* context) {
  if (converter == nullptr) return ZORIVEN_ERROR_ARGUMENT;
  zoriven_converter& c = *converter;
  if (sink == nullptr) return Failure(c, ZORIVEN_ERROR_ARGUMENT);
  return Guarded([&] {
    c.feeding = false;
    if (!c.text.FinishText()) return InputError(c);
    return Deliver(c, sink, context);
  });
}

const char* zoriven_error_message(const zoriven_converter* converter) {
  return converter ? converter->error.c_str() : "";
}

uint64_t zoriven_error_offset(const zoriven_converter* converter) {
  return converter ? converter->errorOffset : 0;
}

}  // extern "C"
