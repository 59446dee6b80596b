// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace zoriven {

TextConverter::TextConverter(RuleSet rules, bool utf8, Spelling spelling, Apostrophe apostrophe)
    : utf8_(utf8), stream_(utf8 ? ForUnicodeText(rules) : rules) {
  if (utf8 && spelling == Spelling::kOfficial) {
    official_ = std::make_unique<OfficialStream>(rules, apostrophe);
  }
}

char* TextConverter::Buffer::Room(size_t extra) {
  if (capacity_ - size_ < extra) {
    const size_t capacity = std::max(size_ + extra, 2 * capacity_);
    std::unique_ptr<char[]> grown(new char[capacity]);  // left uninitialized: written before read
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

void TextConverter::Buffer::Append(std::string_view bytes) {
  char* const w = Room(bytes.size());
  if (!bytes.empty()) std::memcpy(w, bytes.data(), bytes.size());
  size_ += bytes.size();
}

bool TextConverter::Feed(std::string_view piece, std::string& out) {
  const bool ok = FeedPiece(piece);
  out.assign(out_.View());
  return ok;
}

bool TextConverter::Finish(std::string& out) {
  const bool ok = FinishText();
  out.assign(out_.View());
  return ok;
}

bool TextConverter::FeedPiece(std::string_view piece) {
  out_.Clear();
  if (utf8_ && atStart_) {
    // Hold the first bytes until they are known to be a byte order mark or not.
    while (!piece.empty() && bomHeld_.size() < kUtf8Bom.size() &&
           piece[0] == kUtf8Bom[bomHeld_.size()]) {
      bomHeld_ += piece[0];
      piece.remove_prefix(1);
    }
    if (bomHeld_.size() == kUtf8Bom.size()) {
      out_.Append(kUtf8Bom);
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
        if (!Convert(held)) return false;
      }
    }
  }
  return Convert(piece);
}

bool TextConverter::FinishText() {
  out_.Clear();
  bool ok = true;
  if (!bomHeld_.empty()) {
    const std::string held = std::move(bomHeld_);
    bomHeld_.clear();
    ok = Convert(held);
  }
  if (official_) {
    // The official stream starts over at its Finish, whatever happened; it writes straight
    // into out_, which keeps it only if all went well.
    char* const start = out_.Room(official_->FinishRoom());
    char* w = start;
    const bool complete = official_->Finish(w);
    if (ok && !complete) {
      Fail(true, skipped_ + official_->ErrorOffset());
      ok = false;
    }
    out_.SetEnd(ok ? w : start);
  } else if (ok && utf8_ && !decoder_.Finish()) {
    Fail(true, skipped_ + decoder_.ErrorOffset());
    ok = false;
  }
  // The stream starts over at its Finish; the rest starts afresh here, whatever happened.
  // In cp1251 mode (which has no other output here) the pass writes straight into out_.
  Buffer& converted = utf8_ ? converted_ : out_;
  if (utf8_) converted_.Clear();
  converted.SetEnd(stream_.Finish(converted.Room(StreamTransliterator::FeedRoom(0))));
  if (ok && utf8_) Encode();
  decoder_ = Utf8Decoder();
  foreign_.clear();
  atStart_ = true;
  skipped_ = 0;
  return ok;
}

bool TextConverter::Convert(std::string_view piece) {
  if (official_) {
    // Straight into the output, as the pass below: no string to fill and copy.
    char* w = out_.Room(official_->FeedRoom(piece.size()));
    const bool ok = official_->Feed(piece, w);
    out_.SetEnd(w);
    if (!ok) {
      Fail(false, skipped_ + official_->ErrorOffset());
      return false;
    }
    return true;
  }
  if (!utf8_) {
    // The bytes go from the piece through the pass straight into the output.
    out_.SetEnd(stream_.Feed(piece, out_.Room(StreamTransliterator::FeedRoom(piece.size()))));
    return true;
  }
  cp1251_.Clear();
  char* w = cp1251_.Room(Utf8Decoder::DecodeRoom(piece.size()));
  const bool decoded = decoder_.Decode(piece, w, foreign_);
  if (!decoded) {
    Fail(false, skipped_ + decoder_.ErrorOffset());
    return false;
  }
  cp1251_.SetEnd(w);
  converted_.Clear();
  const std::string_view text = cp1251_.View();
  converted_.SetEnd(
      stream_.Feed(text, converted_.Room(StreamTransliterator::FeedRoom(text.size()))));
  Encode();
  return true;
}

void TextConverter::Fail(bool truncated, uint64_t offset) {
  truncated_ = truncated;
  errorOffset_ = offset;
  error_ = (truncated ? "text ends inside a UTF-8 sequence at byte " : "invalid UTF-8 at byte ") +
           std::to_string(offset);
}

void TextConverter::Encode() {
  const std::string_view text = converted_.View();
  out_.SetEnd(EncodeUtf8(text, foreign_, out_.Room(EncodeRoom(text.size()))));
}

bool TextConverter::ConvertText(const Reader& read, const Writer& write, const std::string& name,
                                std::string& error) {
  const std::unique_ptr<char[]> chunk(new char[kTextPieceSize]);
  for (;;) {
    errno = 0;
    const long n = read(chunk.get(), kTextPieceSize);
    if (n < 0) {
      error = name + ": read error: " + (errno == 0 ? "unknown error" : std::strerror(errno));
      FinishText();
      return false;
    }
    if (n == 0) break;
    if (!FeedPiece(std::string_view(chunk.get(), static_cast<size_t>(n)))) {
      error = name + ": " + error_;
      FinishText();
      return false;
    }
    if (!out_.View().empty() && !write(out_.View(), error)) return false;
  }
  if (!FinishText()) {
    error = name + ": " + error_;
    return false;
  }
  return out_.View().empty() || write(out_.View(), error);
}

}  // namespace zoriven
