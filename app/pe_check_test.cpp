// SPDX-License-Identifier: GPL-3.0-or-later
// Reads zoriven.exe as bytes and checks what Windows sees of it before it runs: a 32-bit GUI
// program, its resources (manifest, icon, no version block) and the DLLs it imports. The file is
// parsed here directly, so the check does not depend on what the loader or dbghelp make of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing.h"

namespace {

// The program as the build names it.
std::wstring ProgramPath() { return toolkit::testing::WindowsPath(ZORIVEN_EXE); }

std::vector<uint8_t> ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);  // mingw's libstdc++ takes wide names
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A resource's type or name: an id as "#24", a name as its text.
using ResKey = std::wstring;
ResKey Id(unsigned id) { return L"#" + std::to_wstring(id); }

struct Resource {
  ResKey type, name;
  unsigned language;
  std::string data;
};

// Little-endian reads from a byte buffer, bounds-checked: a broken file fails the test rather
// than crashing it.
class ByteReader {
 public:
  explicit ByteReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  explicit ByteReader(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}

  uint8_t Byte(uint32_t at) const {
    if (at >= bytes_.size()) throw std::out_of_range("past the end");
    return bytes_[at];
  }
  uint16_t U16(uint32_t at) const { return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8); }
  uint32_t U32(uint32_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  std::string Bytes(uint32_t at, uint32_t size) const {
    if (at > bytes_.size() || size > bytes_.size() - at) throw std::out_of_range("past the end");
    return std::string(bytes_.begin() + at, bytes_.begin() + at + size);
  }
  std::string CString(uint32_t at) const {
    std::string s;
    while (Byte(at)) s += static_cast<char>(Byte(at++));
    return s;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// The parts of a PE image these tests look at.
class PeImage : public ByteReader {
 public:
  explicit PeImage(std::vector<uint8_t> bytes) : ByteReader(std::move(bytes)) {
    if (U16(0) != 0x5A4D) return;  // "MZ"
    pe_ = U32(0x3C);
    if (U32(pe_) != 0x00004550) return;    // "PE\0\0"
    sections_ = pe_ + 24 + U16(pe_ + 20);  // after the optional header
    sectionCount_ = U16(pe_ + 6);
    valid_ = true;
  }

  bool Valid() const { return valid_; }
  uint16_t Machine() const { return U16(pe_ + 4); }
  uint16_t Magic() const { return U16(pe_ + 24); }
  uint16_t Subsystem() const { return U16(pe_ + 24 + 68); }
  // Data directory `index` of the PE32 optional header: {RVA, size}.
  std::pair<uint32_t, uint32_t> Directory(unsigned index) const {
    if (index >= U32(pe_ + 24 + 92)) return {0, 0};
    const uint32_t at = pe_ + 24 + 96 + 8 * index;
    return {U32(at), U32(at + 4)};
  }

  // File offset of an RVA, through the section table.
  uint32_t Offset(uint32_t rva) const {
    for (uint32_t i = 0; i < sectionCount_; ++i) {
      const uint32_t s = sections_ + 40 * i;
      const uint32_t va = U32(s + 12), size = std::max(U32(s + 8), U32(s + 16));
      if (rva >= va && rva < va + size) return rva - va + U32(s + 20);
    }
    throw std::out_of_range("RVA outside every section");
  }

  // Every resource: the three levels type / name / language of the resource directory.
  std::vector<Resource> Resources() const {
    std::vector<Resource> out;
    const uint32_t rva = Directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).first;
    if (!rva) return out;
    const uint32_t root = Offset(rva);
    Walk(root, root, 0, {}, out);
    return out;
  }

  // Names of the imported DLLs.
  std::vector<std::string> Imports() const {
    std::vector<std::string> out;
    const uint32_t rva = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).first;
    if (!rva) return out;
    for (uint32_t d = Offset(rva); U32(d + 12) != 0; d += 20)
      out.push_back(CString(Offset(U32(d + 12))));
    return out;
  }

 private:
  ResKey EntryKey(uint32_t root, uint32_t entry) const {
    const uint32_t name = U32(entry);
    if (!(name & 0x80000000u)) return Id(name);
    const uint32_t at = root + (name & 0x7FFFFFFFu);
    std::wstring s;
    for (uint16_t i = 0, n = U16(at); i < n; ++i) s += static_cast<wchar_t>(U16(at + 2 + 2 * i));
    return s;
  }

  void Walk(uint32_t root, uint32_t dir, int level, std::vector<ResKey> path,
            std::vector<Resource>& out) const {
    const uint32_t entries = U16(dir + 12) + U16(dir + 14);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint32_t entry = dir + 16 + 8 * i;
      std::vector<ResKey> here = path;
      here.push_back(EntryKey(root, entry));
      const uint32_t target = U32(entry + 4);
      if (target & 0x80000000u) {
        if (level < 2) Walk(root, root + (target & 0x7FFFFFFFu), level + 1, here, out);
      } else if (level == 2) {
        const uint32_t leaf = root + target;
        out.push_back(
            {here[0], here[1], U32(entry) & 0xFFFFu, Bytes(Offset(U32(leaf)), U32(leaf + 4))});
      }
    }
  }

  uint32_t pe_ = 0, sections_ = 0, sectionCount_ = 0;
  bool valid_ = false;
};

// ---- a minimal XML reader, enough for a manifest: elements, attributes, the declaration

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<Element> children;
};

class XmlReader {
 public:
  explicit XmlReader(std::string text) : s_(std::move(text)) {}

  // The root element; false on anything this reader does not expect in a manifest.
  bool Parse(Element& root) {
    Space();
    if (!Element_(root)) return false;
    Space();
    return i_ == s_.size();
  }

 private:
  void Space() {
    while (i_ < s_.size() && std::strchr(" \t\r\n", s_[i_])) ++i_;
  }
  bool Eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  std::string Name() {
    const size_t start = i_;
    while (i_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[i_])) || std::strchr(":_-.", s_[i_])))
      ++i_;
    return s_.substr(start, i_ - start);
  }
  bool Element_(Element& e) {
    if (!Eat('<')) return false;
    e.name = Name();
    if (e.name.empty()) return false;
    for (;;) {
      Space();
      if (Eat('/')) return Eat('>');
      if (Eat('>')) break;
      const std::string key = Name();
      if (key.empty() || !Eat('=') || !Eat('"')) return false;
      const size_t end = s_.find('"', i_);
      if (end == std::string::npos || !e.attributes.emplace(key, s_.substr(i_, end - i_)).second)
        return false;
      i_ = end + 1;
    }
    for (;;) {  // children until the closing tag; no text but white space
      Space();
      if (s_.compare(i_, 2, "</") == 0) {
        i_ += 2;
        return Name() == e.name && Eat('>');
      }
      e.children.emplace_back();
      if (!Element_(e.children.back())) return false;
    }
  }

  std::string s_;
  size_t i_ = 0;
};

// An element as one line, attributes in name order, children in brackets, for comparing trees.
std::string Render(const Element& e) {
  std::string s = e.name;
  for (const auto& [key, value] : e.attributes) s += " " + key + "=" + value;
  s += " [";
  for (const auto& child : e.children) s += Render(child) + ";";
  return s + "]";
}

// ---- the tests

class ProgramImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = new PeImage(ReadFile(ProgramPath()));
    resources_ =
        new std::vector<Resource>(image_->Valid() ? image_->Resources() : std::vector<Resource>{});
  }
  static void TearDownTestSuite() {
    delete image_;
    delete resources_;
  }
  static std::vector<Resource> OfType(const ResKey& type) {
    std::vector<Resource> out;
    for (const auto& r : *resources_)
      if (r.type == type) out.push_back(r);
    return out;
  }
  static PeImage* image_;
  static std::vector<Resource>* resources_;
};
PeImage* ProgramImage::image_ = nullptr;
std::vector<Resource>* ProgramImage::resources_ = nullptr;

TEST_F(ProgramImage, IsA32BitGuiProgram) {
  ASSERT_TRUE(image_->Valid()) << "cannot read " << ::testing::PrintToString(ProgramPath());
  EXPECT_EQ(image_->Magic(), IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  EXPECT_EQ(image_->Machine(), IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(image_->Subsystem(), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST_F(ProgramImage, ImportsOnlyDllsWindowsShips) {
  ASSERT_TRUE(image_->Valid());
  // What a static mingw-w64 build of the program may need; no runtime DLL of the compiler.
  const std::vector<std::string> windows = {
      "kernel32.dll", "user32.dll",   "gdi32.dll",   "comctl32.dll", "uxtheme.dll",
      "msvcrt.dll",   "advapi32.dll", "shell32.dll", "ole32.dll",    "oleaut32.dll",
      "comdlg32.dll", "shlwapi.dll",  "imm32.dll",   "version.dll",  "winmm.dll"};
  const auto imports = image_->Imports();
  EXPECT_FALSE(imports.empty());
  for (std::string dll : imports) {
    std::transform(dll.begin(), dll.end(), dll.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    EXPECT_TRUE(std::find(windows.begin(), windows.end(), dll) != windows.end())
        << dll << " is not a DLL of Windows";
  }
}

TEST_F(ProgramImage, HasNoVersionInformation) { EXPECT_TRUE(OfType(Id(16)).empty()); }

TEST_F(ProgramImage, ManifestAsksForCommonControls6AndNothingElse) {
  const auto manifests = OfType(Id(24));
  ASSERT_EQ(manifests.size(), 1u);
  EXPECT_EQ(manifests[0].name, Id(1));
  EXPECT_EQ(manifests[0].language, 0u);
  const std::string& text = manifests[0].data;
  const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  ASSERT_EQ(text.compare(0, declaration.size(), declaration), 0) << text;
  Element root;
  ASSERT_TRUE(XmlReader(text.substr(declaration.size())).Parse(root)) << text;
  // The program's own identity may carry a name; it is no concern of the loader's choice of
  // controls, so it is left out of the comparison.
  if (!root.children.empty()) root.children[0].attributes.erase("name");
  EXPECT_EQ(Render(root),
            "assembly manifestVersion=1.0 xmlns=urn:schemas-microsoft-com:asm.v1 ["
            "assemblyIdentity processorArchitecture=* type=win32 version=1.0.0.0 [];"
            "dependency [dependentAssembly [assemblyIdentity language=* "
            "name=Microsoft.Windows.Common-Controls processorArchitecture=* "
            "publicKeyToken=6595b64144ccf1df type=win32 version=6.0.0.0 [];];];]");
}

TEST_F(ProgramImage, MainIconIsOne32x32ImageIn16Colours) {
  const auto groups = OfType(Id(14));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, L"MAINICON");
  EXPECT_EQ(groups[0].language, 1049u);
  // GRPICONDIR: reserved, type 1 (icon), count; then 14-byte entries.
  const ByteReader group(groups[0].data);
  ASSERT_EQ(groups[0].data.size(), 6u + 14u);
  EXPECT_EQ(group.U16(2), 1u);
  ASSERT_EQ(group.U16(4), 1u);
  const std::string entry = groups[0].data.substr(6);
  EXPECT_EQ(static_cast<uint8_t>(entry[0]), 32);  // width
  EXPECT_EQ(static_cast<uint8_t>(entry[1]), 32);  // height
  EXPECT_EQ(static_cast<uint8_t>(entry[2]), 16);  // colours
  EXPECT_EQ(group.U16(6 + 6), 4u);                // bits per pixel
  const ResKey imageId = Id(group.U16(6 + 12));

  const auto images = OfType(Id(3));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].name, imageId);
  EXPECT_EQ(images[0].language, 1049u);
  // The image: a BITMAPINFOHEADER, twice the icon's height (colour and mask), 4 bits a pixel.
  const ByteReader bitmap(images[0].data);
  EXPECT_EQ(bitmap.U32(0), 40u);
  EXPECT_EQ(bitmap.U32(4), 32u);
  EXPECT_EQ(bitmap.U32(8), 64u);
  EXPECT_EQ(bitmap.U16(12), 1u);
  EXPECT_EQ(bitmap.U16(14), 4u);
  EXPECT_EQ(group.U32(6 + 8), images[0].data.size());  // bytes in the image
}

}  // namespace
