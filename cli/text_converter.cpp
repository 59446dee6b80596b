#include "text_converter.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli.h"

namespace zoriven::cli {

TextConverter::TextConverter(RuleSet rules, bool utf8)
    : utf8_(utf8), stream_(utf8 ? ForUnicodeText(rules) : rules) {}

bool TextConverter::Feed(std::string_view piece, std::string& out) {
  out.clear();
  if (utf8_ && atStart_) {
    // Hold the first bytes until they are known to be a byte order mark or not.
    while (!piece.empty() && bomHeld_.size() < kUtf8Bom.size() &&
           piece[0] == kUtf8Bom[bomHeld_.size()]) {
      bomHeld_ += piece[0];
      piece.remove_prefix(1);
    }
    if (bomHeld_.size() == kUtf8Bom.size()) {
      out.append(kUtf8Bom);
      skipped_ = kUtf8Bom.size();
      bomHeld_.clear();
      atStart_ = false;
    } else if (piece.empty()) {
      return true;  // still a prefix of one
    } else {
      atStart_ = false;
      if (!bomHeld_.empty()) {
        const std::string held = std::move(bomHeld_);
        bomHeld_.clear();
        if (!Convert(held, out)) return false;
      }
    }
  }
  return Convert(piece, out);
}

bool TextConverter::Finish(std::string& out) {
  out.clear();
  bool ok = true;
  if (!bomHeld_.empty()) {
    const std::string held = std::move(bomHeld_);
    bomHeld_.clear();
    ok = Convert(held, out);
  }
  if (ok && utf8_ && !decoder_.Finish()) {
    error_ = "text ends inside a UTF-8 sequence at byte " +
             std::to_string(skipped_ + decoder_.ErrorOffset());
    ok = false;
  }
  // The stream starts over at its Finish; the rest starts afresh here, whatever happened.
  converted_.clear();
  stream_.Finish(converted_);
  if (ok) Encode(out);
  decoder_ = Utf8Decoder();
  foreign_.clear();
  atStart_ = true;
  skipped_ = 0;
  return ok;
}

bool TextConverter::Convert(std::string_view piece, std::string& out) {
  converted_.clear();
  if (utf8_) {
    cp1251_.clear();
    if (!decoder_.Decode(piece, cp1251_, foreign_)) {
      error_ = "invalid UTF-8 at byte " + std::to_string(skipped_ + decoder_.ErrorOffset());
      return false;
    }
    stream_.Feed(cp1251_, converted_);
  } else {
    stream_.Feed(piece, converted_);
  }
  Encode(out);
  return true;
}

// Appends converted_ to `out`, in UTF-8 mode putting the stand-ins' originals back.
void TextConverter::Encode(std::string& out) {
  if (utf8_) {
    AppendUtf8(converted_, foreign_, out);
  } else {
    out.append(converted_);
  }
}

bool TextConverter::ConvertText(const Reader& read, const Writer& write, const std::string& name,
                                std::string& error) {
  const std::unique_ptr<char[]> chunk(new char[kChunkSize]);
  for (;;) {
    errno = 0;
    const long n = read(chunk.get(), kChunkSize);
    if (n < 0) {
      error = name + ": read error: " + (errno == 0 ? "unknown error" : std::strerror(errno));
      Finish(buffer_);
      return false;
    }
    if (n == 0) break;
    if (!Feed(std::string_view(chunk.get(), static_cast<size_t>(n)), buffer_)) {
      error = name + ": " + error_;
      Finish(buffer_);
      return false;
    }
    if (!buffer_.empty() && !write(buffer_, error)) return false;
  }
  if (!Finish(buffer_)) {
    error = name + ": " + error_;
    return false;
  }
  return buffer_.empty() || write(buffer_, error);
}

}  // namespace zoriven::cli
