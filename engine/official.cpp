// Placeholder: passes the text through unchanged until the official rules are written.
#include "official.h"

#include "unicode_edge.h"

namespace zoriven {

struct OfficialStream::State {
  RuleSet direction;
  Apostrophe apostrophe;
};

OfficialStream::OfficialStream(RuleSet direction, Apostrophe apostrophe)
    : state_(new State{direction, apostrophe}) {}
OfficialStream::~OfficialStream() = default;

bool OfficialStream::Feed(std::string_view utf8, std::string& out) {
  out.append(utf8);
  return true;
}
bool OfficialStream::Finish(std::string&) { return true; }
uint64_t OfficialStream::ErrorOffset() const { return 0; }

void TransliterateOfficialUtf16(RuleSet, Apostrophe, std::u16string_view in, std::u16string& out) {
  out.assign(in);
}

}  // namespace zoriven
