// SPDX-License-Identifier: GPL-3.0-or-later
// The C library over the engine's converter (zoriven/engine/converter.h), which it mirrors one
// for one. Every entry point catches what the C++ below may throw (only std::bad_alloc is
// expected) and turns it into a status.
#include "zoriven/zoriven.h"

#include <cstring>
#include <new>
#include <string>

#include "zoriven/engine/converter.h"

struct zoriven_converter {
  zoriven::Converter converter;
  std::string error;  // the last failure's message, when it is not the converter's
  bool ownError = false;

  explicit zoriven_converter(const zoriven::ConverterOptions& options) : converter(options) {}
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

// The C status of the converter's.
zoriven_status StatusOf(zoriven::Status status) {
  switch (status) {
    case zoriven::Status::kOk:
      return ZORIVEN_OK;
    case zoriven::Status::kUnsupported:
      return ZORIVEN_ERROR_UNSUPPORTED;
    case zoriven::Status::kInvalidUtf8:
      return ZORIVEN_ERROR_INVALID_UTF8;
    case zoriven::Status::kTruncatedUtf8:
      return ZORIVEN_ERROR_TRUNCATED_UTF8;
    case zoriven::Status::kBufferTooSmall:
      return ZORIVEN_ERROR_BUFFER_TOO_SMALL;
    case zoriven::Status::kBusy:
      return ZORIVEN_ERROR_BUSY;
    case zoriven::Status::kWrongEncoding:  // the library makes byte converters only
      break;
  }
  return ZORIVEN_ERROR_INTERNAL;
}

// The converter's result; its failure's message is the converter's own.
zoriven_status Result(zoriven_converter& c, zoriven::Status status) {
  if (status != zoriven::Status::kOk) c.ownError = false;
  return StatusOf(status);
}

// Records a failure of the library's own.
zoriven_status Failure(zoriven_converter& c, zoriven_status status) {
  c.error = zoriven_status_text(status);
  c.ownError = true;
  return status;
}

zoriven_status Deliver(zoriven_converter& c, zoriven_sink sink, void* context) {
  const size_t size = c.converter.OutputSize();
  if (size == 0 || sink(context, c.converter.Output(), size) == 0) return ZORIVEN_OK;
  c.converter.Reset();  // the text is given up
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
  zoriven::ConverterOptions options;
  options.direction = to == ZORIVEN_TO_LATIN ? zoriven::Direction::kCyrillicToLatin
                                             : zoriven::Direction::kLatinToCyrillic;
  options.encoding =
      code == ZORIVEN_ENCODING_UTF8 ? zoriven::Encoding::kUtf8 : zoriven::Encoding::kCp1251;
  options.rules = rule == ZORIVEN_RULES_OFFICIAL  ? zoriven::Rules::kOfficial
                  : rule == ZORIVEN_RULES_CLASSIC ? zoriven::Rules::kClassic
                                                  : zoriven::DefaultRules(options.encoding);
  options.apostrophe = mark == ZORIVEN_APOSTROPHE_ASCII ? zoriven::Apostrophe::kAscii
                                                        : zoriven::Apostrophe::kModifier;
  // An apostrophe style, even the default one named, only for rules that have styles.
  if (zoriven::CheckOptions(options) != zoriven::Status::kOk ||
      (mark != ZORIVEN_APOSTROPHE_DEFAULT && !zoriven::InfoOf(options.rules).apostropheStyles)) {
    return ZORIVEN_ERROR_UNSUPPORTED;
  }
  return Guarded([&] {
    *converter = new zoriven_converter(options);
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
  return Guarded(
      [&] { return Result(c, c.converter.ConvertInto(in, in_size, out, out_capacity, out_size)); });
}

zoriven_status zoriven_feed(zoriven_converter* converter, const char* piece, size_t piece_size,
                            zoriven_sink sink, void* context) {
  if (converter == nullptr) return ZORIVEN_ERROR_ARGUMENT;
  zoriven_converter& c = *converter;
  if (sink == nullptr || (piece == nullptr && piece_size > 0)) {
    return Failure(c, ZORIVEN_ERROR_ARGUMENT);
  }
  return Guarded([&] {
    const zoriven::Status status = c.converter.Feed(piece, piece_size);
    // On failure the converter has given the text up: what came before the error is not handed
    // out.
    if (status != zoriven::Status::kOk) return Result(c, status);
    return Deliver(c, sink, context);
  });
}

zoriven_status zoriven_finish(zoriven_converter* converter, zoriven_sink sink, void* context) {
  if (converter == nullptr) return ZORIVEN_ERROR_ARGUMENT;
  zoriven_converter& c = *converter;
  if (sink == nullptr) return Failure(c, ZORIVEN_ERROR_ARGUMENT);
  return Guarded([&] {
    const zoriven::Status status = c.converter.Finish();
    if (status != zoriven::Status::kOk) return Result(c, status);
    return Deliver(c, sink, context);
  });
}

const char* zoriven_error_message(const zoriven_converter* converter) {
  if (converter == nullptr) return "";
  return converter->ownError ? converter->error.c_str() : converter->converter.ErrorMessage();
}

uint64_t zoriven_error_offset(const zoriven_converter* converter) {
  return converter && !converter->ownError ? converter->converter.ErrorOffset() : 0;
}

}  // extern "C"
