// SPDX-License-Identifier: GPL-3.0-or-later
// The converter (zoriven/engine/converter.h) over the engine's rooms: the classic pass
// (classic/), the official rules (official/) and the Unicode edge (text/).
//
// A byte text takes one of three ways:
// - Windows-1251: the bytes through the classic pass, as they are;
// - UTF-8 by the classic tables: decoded into the Unicode edge's code page (characters it lacks
//   travel as stand-ins, their originals kept aside in order), through the pass for Unicode
//   text, and encoded back with the originals put in place of the stand-ins;
// - UTF-8 by the official rules: they read and write the UTF-8 themselves.
// A whole UTF-16 text goes the same two ways for the two rule sets, at once (the window's request,
// at every keystroke); a UTF-16 text in pieces goes through UTF-8 and the way of a UTF-8 text.
#include "zoriven/engine/converter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "classic/rules.h"
#include "classic/transliterate.h"
#include "official/official.h"
#include "text/unicode.h"
#include "text/unicode_edge.h"

namespace zoriven {

static_assert(InfoOf(Rules::kClassic).rules == Rules::kClassic &&
                  InfoOf(Rules::kOfficial).rules == Rules::kOfficial,
              "kRuleSets lists the rule sets in the order of Rules");

namespace {

// The UTF-8 byte order mark that Notepad and other editors put at the start of a file.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr char16_t kByteOrderMark = u'\uFEFF';

// Bytes of one step of the conversion, kept from piece to piece: the memory is reused as it is
// (never cleared, so nothing is written twice) and grows only for a larger piece.
class Buffer {
 public:
  void Clear() { size_ = 0; }
  // Room for `extra` bytes after the content, where they may be written; the content stays.
  char* Room(size_t extra) {
    if (capacity_ - size_ < extra) {
      const size_t capacity = std::max(size_ + extra, 2 * capacity_);
      std::unique_ptr<char[]> grown(new char[capacity]);  // uninitialized: written before read
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  // Makes the content end at `end`, inside the room of the last Room.
  void SetEnd(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Append(std::string_view bytes) {
    char* const w = Room(bytes.size());
    if (!bytes.empty()) std::memcpy(w, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

const char* StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "success";
    case Status::kUnsupported:
      return "the rules do not support that encoding or apostrophe style";
    case Status::kWrongEncoding:
      return "the text is not in the converter's encoding";
    case Status::kInvalidUtf8:
      return "invalid UTF-8";
    case Status::kTruncatedUtf8:
      return "text ends inside a UTF-8 sequence";
    case Status::kBufferTooSmall:
      return "output buffer too small";
    case Status::kBusy:
      return "a text is being fed in pieces";
  }
  return "unknown status";
}

const RuleSetInfo* FindRuleSet(const char* name) {
  if (name == nullptr) return nullptr;
  for (const RuleSetInfo& info : kRuleSets) {
    size_t i = 0;
    while (info.name[i] != '\0' &&
           std::tolower(static_cast<unsigned char>(name[i])) == info.name[i]) {
      ++i;
    }
    if (info.name[i] == '\0' && name[i] == '\0') return &info;
  }
  return nullptr;
}

Status CheckOptions(const ConverterOptions& options) {
  const RuleSetInfo& info = InfoOf(options.rules);
  if ((info.encodings & EncodingBit(options.encoding)) == 0) return Status::kUnsupported;
  if (!info.apostropheStyles && options.apostrophe != Apostrophe::kModifier) {
    return Status::kUnsupported;
  }
  return Status::kOk;
}

struct Converter::State {
  explicit State(const ConverterOptions& o)
      : options(o),
        ready(CheckOptions(o)),
        table(TableOf(o.direction)),
        bytes(o.encoding != Encoding::kUtf16),
        utf8(o.encoding != Encoding::kCp1251),
        official(o.rules == Rules::kOfficial),
        stream(utf8 ? ForUnicodeText(table) : table) {
    if (ready == Status::kOk && utf8 && official) {
      officialStream = std::make_unique<OfficialStream>(o.direction, o.apostrophe);
    }
  }

  Status Fail(Status status) {
    error = StatusText(status);
    errorOffset = 0;
    return status;
  }
  // Records invalid UTF-8 at `offset` of the text.
  Status FailUtf8(bool truncated, uint64_t offset) {
    errorOffset = offset;
    error = (truncated ? "text ends inside a UTF-8 sequence at byte " : "invalid UTF-8 at byte ") +
            std::to_string(offset);
    return truncated ? Status::kTruncatedUtf8 : Status::kInvalidUtf8;
  }
  // Whether a call for text of this kind (bytes or UTF-16) may convert; the failure if not.
  Status Usable(bool forBytes) {
    if (ready != Status::kOk) return Fail(ready);
    if (forBytes != bytes) return Fail(Status::kWrongEncoding);
    return Status::kOk;
  }

  Status FeedBytes(std::string_view piece);
  Status FinishBytes();
  // Appends a piece's conversion to out.
  Status ConvertPiece(std::string_view piece);
  // Appends converted to out, in UTF-8 mode putting the stand-ins' originals back.
  void Encode();
  // Starts over with a new text.
  void StartOver();
  // Gives up a byte text half-way, keeping the last failure's report.
  void Abandon();
  // A whole byte text, its output handed piece by piece to `put`.
  template <class Put>
  Status ConvertBytes(std::string_view text, Put&& put);
  // A whole UTF-16 text into result16.
  void ConvertUtf16(std::basic_string_view<Utf16Unit> text);
  // A piece of a UTF-16 text into in8, as UTF-8; `last` ends the text.
  void PieceToUtf8(std::basic_string_view<Utf16Unit> piece, bool last);
  // The byte pipeline's output (out) as UTF-16, appended to result16.
  void OutputToUtf16();

  const ConverterOptions options;
  const Status ready;
  const RuleSet table;  // the classic table of the direction
  const bool bytes;     // a byte encoding (else UTF-16)
  const bool utf8;      // the byte pipeline reads UTF-8 (UTF-8 text, and UTF-16 text in pieces)
  const bool official;  // the official rules
  bool feeding = false;

  // The byte pipeline: byte texts, and UTF-16 texts in pieces as UTF-8.
  StreamTransliterator stream;
  std::unique_ptr<OfficialStream> officialStream;  // UTF-8 by the official rules
  Utf8Decoder decoder;
  std::string bomHeld;           // the text's first bytes while they may still be a byte order mark
  bool atStart = true;           // whether the text's first bytes are still undecided
  uint64_t skipped = 0;          // bytes of a byte order mark before the decoder's first byte
  std::deque<char32_t> foreign;  // originals of the stand-ins not yet written
  Buffer cp1251;                 // UTF-8 by the classic tables: the piece in the edge's code page
  Buffer converted;              // its conversion
  Buffer out;                    // the output of the last Feed or Finish
  Buffer whole;                  // the output of the last Convert

  // UTF-16 texts.
  OfficialUtf16 officialUtf16;            // by the official rules, with its working memory
  EdgeText edge;                          // a whole text in the edge's code page, with stand-ins
  Cp1251Text pass;                        // its conversion
  std::basic_string<Utf16Unit> result16;  // the output
  // In pieces: UTF-8 has no form for an unpaired surrogate, so each goes through as U+FFFF, as
  // does U+FFFF itself (which no rule reads or writes); the units they stand for wait here, in
  // order.
  std::string in8;        // the piece as UTF-8
  char16_t heldHigh = 0;  // a high surrogate at the end of the last piece
  std::deque<char16_t> placeholders;

  // What the last call put out.
  const char* outData = nullptr;
  size_t outSize = 0;
  size_t out16Size = 0;

  std::string error;
  uint64_t errorOffset = 0;
};

Status Converter::State::FeedBytes(std::string_view piece) {
  out.Clear();
  if (utf8 && atStart) {
    // Hold the first bytes until they are known to be a byte order mark or not.
    while (!piece.empty() && bomHeld.size() < kUtf8Bom.size() &&
           piece[0] == kUtf8Bom[bomHeld.size()]) {
      bomHeld += piece[0];
      piece.remove_prefix(1);
    }
    if (bomHeld.size() == kUtf8Bom.size()) {
      out.Append(kUtf8Bom);
      skipped = kUtf8Bom.size();
      bomHeld.clear();
      atStart = false;
    } else if (piece.empty()) {
      return Status::kOk;  // still a prefix of one
    } else {
      atStart = false;
      if (!bomHeld.empty()) {
        const std::string held = std::move(bomHeld);
        bomHeld.clear();
        const Status status = ConvertPiece(held);
        if (status != Status::kOk) return status;
      }
    }
  }
  return ConvertPiece(piece);
}

Status Converter::State::FinishBytes() {
  out.Clear();
  Status status = Status::kOk;
  if (!bomHeld.empty()) {
    const std::string held = std::move(bomHeld);
    bomHeld.clear();
    status = ConvertPiece(held);
  }
  if (officialStream) {
    // The official stream starts over at its Finish, whatever happened; it writes straight
    // into out, which keeps it only if all went well.
    char* const start = out.Room(officialStream->FinishRoom());
    char* w = start;
    const bool complete = officialStream->Finish(w);
    if (status == Status::kOk && !complete) {
      status = FailUtf8(true, skipped + officialStream->ErrorOffset());
    }
    out.SetEnd(status == Status::kOk ? w : start);
  } else if (status == Status::kOk && utf8 && !decoder.Finish()) {
    status = FailUtf8(true, skipped + decoder.ErrorOffset());
  }
  // The pass starts over at its Finish. In Windows-1251 (which has no other output here) it
  // writes straight into out.
  Buffer& passOut = utf8 ? converted : out;
  if (utf8) converted.Clear();
  passOut.SetEnd(stream.Finish(passOut.Room(StreamTransliterator::FeedRoom(0))));
  if (status == Status::kOk && utf8) Encode();
  StartOver();
  return status;
}

void Converter::State::StartOver() {
  heldHigh = 0;
  placeholders.clear();
  bomHeld.clear();
  decoder = Utf8Decoder();
  foreign.clear();
  atStart = true;
  skipped = 0;
  feeding = false;
}

void Converter::State::Abandon() {
  // Finish empties every part of the pipeline; its output and result (it may find the text cut
  // short) mean nothing here.
  const std::string lastError = error;
  const uint64_t lastOffset = errorOffset;
  FinishBytes();
  error = lastError;
  errorOffset = lastOffset;
}

Status Converter::State::ConvertPiece(std::string_view piece) {
  if (officialStream) {
    // Straight into the output, as the pass below: no string to fill and copy.
    char* w = out.Room(officialStream->FeedRoom(piece.size()));
    const bool ok = officialStream->Feed(piece, w);
    out.SetEnd(w);
    if (!ok) return FailUtf8(false, skipped + officialStream->ErrorOffset());
    return Status::kOk;
  }
  if (!utf8) {
    // The bytes go from the piece through the pass straight into the output.
    out.SetEnd(stream.Feed(piece, out.Room(StreamTransliterator::FeedRoom(piece.size()))));
    return Status::kOk;
  }
  cp1251.Clear();
  char* w = cp1251.Room(Utf8Decoder::DecodeRoom(piece.size()));
  if (!decoder.Decode(piece, w, foreign)) return FailUtf8(false, skipped + decoder.ErrorOffset());
  cp1251.SetEnd(w);
  converted.Clear();
  const std::string_view text = cp1251.View();
  converted.SetEnd(stream.Feed(text, converted.Room(StreamTransliterator::FeedRoom(text.size()))));
  Encode();
  return Status::kOk;
}

void Converter::State::Encode() {
  const std::string_view text = converted.View();
  out.SetEnd(EncodeUtf8(text, foreign, out.Room(EncodeRoom(text.size()))));
}

template <class Put>
Status Converter::State::ConvertBytes(std::string_view text, Put&& put) {
  // In the pieces a reader of files feeds, so that each piece's output is handed on while it is
  // still in cache.
  for (size_t at = 0; at < text.size(); at += kPieceSize) {
    const Status status = FeedBytes(text.substr(at, kPieceSize));
    if (status != Status::kOk) {
      Abandon();
      return status;
    }
    put(out.View());
  }
  const Status status = FinishBytes();
  if (status != Status::kOk) return status;
  put(out.View());
  return Status::kOk;
}

void Converter::State::ConvertUtf16(std::basic_string_view<Utf16Unit> text) {
  // A text that starts with a byte order mark (U+FEFF, pasted from a file saved with one) keeps
  // it in front of the output, and the text proper starts after it.
  const bool mark = !text.empty() && static_cast<char16_t>(text[0]) == kByteOrderMark;
  if (mark) text.remove_prefix(1);
  if (official) {
    officialUtf16.Convert<Utf16Unit>(options.direction, options.apostrophe, text, result16);
  } else {
    // Into the edge's code page, through the pass, and back with the stand-ins' originals.
    FromUtf16(text, edge);
    pass.clear();
    AppendTransliteration(ForUnicodeText(table), edge.text, pass);
    ToUtf16(pass, edge.foreign, result16);
  }
  if (mark) result16.insert(result16.begin(), static_cast<Utf16Unit>(kByteOrderMark));
}

void Converter::State::PieceToUtf8(std::basic_string_view<Utf16Unit> piece, bool last) {
  constexpr char32_t kPlaceholder = 0xFFFF;
  in8.resize(3 * (piece.size() + 1));  // a unit is at most three bytes; a held one is three
  char* w = in8.data();
  const auto alone = [&](char16_t unit) {
    placeholders.push_back(unit);
    w = PutUtf8(kPlaceholder, w);
  };
  for (const Utf16Unit u : piece) {
    const char16_t unit = static_cast<char16_t>(u);
    if (heldHigh != 0) {
      const char16_t high = heldHigh;
      heldHigh = 0;
      if (unit >= 0xDC00 && unit < 0xE000) {
        w = PutUtf8(0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00), w);
        continue;
      }
      alone(high);
    }
    if (unit >= 0xD800 && unit < 0xDC00) {
      heldHigh = unit;  // its low half may start the next piece
    } else if ((unit >= 0xDC00 && unit < 0xE000) || unit == kPlaceholder) {
      alone(unit);
    } else {
      w = PutUtf8(unit, w);
    }
  }
  if (last && heldHigh != 0) {
    alone(heldHigh);
    heldHigh = 0;
  }
  in8.resize(static_cast<size_t>(w - in8.data()));
}

void Converter::State::OutputToUtf16() {
  // The pipeline writes whole characters of valid UTF-8.
  const std::string_view text = out.View();
  const size_t used = result16.size();
  result16.resize(used + text.size());  // a character takes no more units than bytes
  Utf16Unit* w = result16.data() + used;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t ch = 0;
    const int size = DecodeUtf8Sequence(p + i, text.size() - i, ch);
    i += size > 0 ? static_cast<size_t>(size) : 1;
    if (ch == 0xFFFF && !placeholders.empty()) {
      *w++ = static_cast<Utf16Unit>(placeholders.front());
      placeholders.pop_front();
    } else {
      w = PutUtf16(ch, w);
    }
  }
  result16.resize(static_cast<size_t>(w - result16.data()));
}

Converter::Converter(const ConverterOptions& options) : state_(std::make_unique<State>(options)) {}

Converter::~Converter() = default;

const ConverterOptions& Converter::Options() const { return state_->options; }

Status Converter::Convert(const char* text, size_t size) {
  State& s = *state_;
  s.outData = nullptr;
  s.outSize = 0;
  Status status = s.Usable(true);
  if (status != Status::kOk) return status;
  if (s.feeding) return s.Fail(Status::kBusy);
  const std::string_view in(size > 0 ? text : "", size);
  s.whole.Clear();
  if (!s.utf8) {
    // Windows-1251: the pass straight into the output, at once.
    s.whole.SetEnd(TransliterateInto(s.table, in, s.whole.Room(2 * size)));
  } else {
    status = s.ConvertBytes(in, [&s](std::string_view part) { s.whole.Append(part); });
    if (status != Status::kOk) return status;
  }
  s.outData = s.whole.View().data();
  s.outSize = s.whole.View().size();
  return Status::kOk;
}

Status Converter::ConvertInto(const char* text, size_t size, char* out, size_t capacity,
                              size_t* outSize) {
  State& s = *state_;
  s.outData = nullptr;
  s.outSize = 0;
  Status status = s.Usable(true);
  if (status != Status::kOk) return status;
  if (s.feeding) return s.Fail(Status::kBusy);
  const std::string_view in(size > 0 ? text : "", size);
  // Windows-1251 into room for the pass's longest output: straight into the caller's memory.
  if (!s.utf8 && size > 0 && capacity / 2 >= size) {
    *outSize = static_cast<size_t>(TransliterateInto(s.table, in, out) - out);
    return Status::kOk;
  }
  // Once the output no longer fits, only its size is counted.
  size_t written = 0;
  status = s.ConvertBytes(in, [&](std::string_view part) {
    if (written + part.size() <= capacity && !part.empty()) {
      std::memcpy(out + written, part.data(), part.size());
    }
    written += part.size();
  });
  if (status != Status::kOk) return status;
  *outSize = written;
  return written <= capacity ? Status::kOk : s.Fail(Status::kBufferTooSmall);
}

Status Converter::Feed(const char* piece, size_t size) {
  State& s = *state_;
  s.outData = nullptr;
  s.outSize = 0;
  const Status usable = s.Usable(true);
  if (usable != Status::kOk) return usable;
  s.feeding = true;
  const Status status = s.FeedBytes(std::string_view(size > 0 ? piece : "", size));
  if (status != Status::kOk) {
    // What came before the error is not handed out: the text is given up whole.
    Reset();
    return status;
  }
  s.outData = s.out.View().data();
  s.outSize = s.out.View().size();
  return Status::kOk;
}

Status Converter::Convert(const Utf16Unit* text, size_t units) {
  State& s = *state_;
  s.out16Size = 0;
  const Status status = s.Usable(false);
  if (status != Status::kOk) return status;
  if (s.feeding) return s.Fail(Status::kBusy);
  s.ConvertUtf16(std::basic_string_view<Utf16Unit>(units > 0 ? text : nullptr, units));
  s.out16Size = s.result16.size();
  return Status::kOk;
}

Status Converter::Feed(const Utf16Unit* piece, size_t units) {
  State& s = *state_;
  s.out16Size = 0;
  const Status status = s.Usable(false);
  if (status != Status::kOk) return status;
  s.feeding = true;
  s.result16.clear();
  s.PieceToUtf8(std::basic_string_view<Utf16Unit>(units > 0 ? piece : nullptr, units), false);
  // Valid UTF-8, which the pipeline takes whole.
  s.FeedBytes(s.in8);
  s.OutputToUtf16();
  s.out16Size = s.result16.size();
  return Status::kOk;
}

Status Converter::Finish() {
  State& s = *state_;
  s.outData = nullptr;
  s.outSize = 0;
  s.out16Size = 0;
  const Status usable = s.Usable(s.bytes);
  if (usable != Status::kOk) return usable;
  if (!s.bytes) {
    s.result16.clear();
    s.PieceToUtf8({}, true);
    s.FeedBytes(s.in8);
    s.OutputToUtf16();
    // The placeholders' units are still needed while the rest comes out.
    std::deque<char16_t> placeholders = std::move(s.placeholders);
    s.FinishBytes();
    s.placeholders = std::move(placeholders);
    s.OutputToUtf16();
    s.placeholders.clear();
    s.out16Size = s.result16.size();
    return Status::kOk;
  }
  const Status status = s.FinishBytes();
  if (status != Status::kOk) return status;
  s.outData = s.out.View().data();
  s.outSize = s.out.View().size();
  return Status::kOk;
}

void Converter::ContinueAt(uint64_t offset) {
  State& s = *state_;
  if (s.feeding || !s.bytes) return;
  s.atStart = false;
  s.skipped = offset;
}

void Converter::Reset() {
  State& s = *state_;
  if (s.ready != Status::kOk) return;
  s.Abandon();
  s.StartOver();
}

const char* Converter::Output() const { return state_->outSize > 0 ? state_->outData : ""; }
size_t Converter::OutputSize() const { return state_->outSize; }
const Utf16Unit* Converter::Output16() const { return state_->result16.c_str(); }
size_t Converter::Output16Size() const { return state_->out16Size; }
const char* Converter::ErrorMessage() const { return state_->error.c_str(); }
uint64_t Converter::ErrorOffset() const { return state_->errorOffset; }

}  // namespace zoriven
