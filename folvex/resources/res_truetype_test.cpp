// The TrueType rebuild over whole fonts, subsets and fonts damaged with
// fontTools or byte by byte: what it writes loads in FreeType from memory
// and parses with ttx, sound glyphs keep their outlines, and damaged input
// gives an error, never a read or write outside a table.
#include <gtest/gtest.h>

#include <filesystem>

#include "folvex/resources/res_freetype.h"
#include "folvex/resources/res_truetype.h"
#include "platform/byte_reader.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const fs::path kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

using vd::test::ReadBytes;

struct TableEntry {
  uint32_t checksum = 0, offset = 0, length = 0;
};

// The directory of a font file as ttx would list it.
std::map<std::string, TableEntry> Directory(const Bytes& font) {
  const vd::platform::ByteReader in(font, false);
  std::map<std::string, TableEntry> out;
  const uint32_t n = in.U16(4).value_or(0);
  for (uint32_t i = 0; i < n; ++i) {
    const auto tag = in.Slice(12 + 16 * i, 4);
    if (!tag) break;
    out[std::string(tag->begin(), tag->end())] = {*in.U32(12 + 16 * i + 4), *in.U32(12 + 16 * i + 8),
                                                  *in.U32(12 + 16 * i + 12)};
  }
  return out;
}

// A subset made by fontTools.
Bytes Subset(const std::string& name, const std::vector<std::string>& options) {
  const fs::path out = vd::test::TestPath(name + ".ttf");
  std::vector<std::string> args = {"pyftsubset", kLiberation.string(), "--output-file=" + out.string()};
  args.insert(args.end(), options.begin(), options.end());
  const vd::test::ToolRun run = vd::test::RunTool(args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return ReadBytes(out);
}

// The same font with one ttx text replaced (dumped and compiled again).
Bytes Edited(const Bytes& font, const std::string& from, const std::string& to) {
  const fs::path in = vd::test::TestPath("edit-in.ttf"), xml = vd::test::TestPath("edit.ttx"),
                 out = vd::test::TestPath("edit-out.ttf");
  vd::test::WriteBytes(in, font);
  fs::remove(xml);
  fs::remove(out);
  EXPECT_EQ(vd::test::RunTool({"ttx", "-q", "-o", xml.string(), in.string()}).exit_code, 0);
  std::string text = vd::test::ReadFile(xml);
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  vd::test::WriteFile(xml, text);
  EXPECT_EQ(vd::test::RunTool({"ttx", "-q", "-o", out.string(), xml.string()}).exit_code, 0);
  return ReadBytes(out);
}

// ttx reads every table of the file.
void ExpectTtxParses(const Bytes& font, const std::string& name) {
  const fs::path path = vd::test::TestPath(name + "-rebuilt.ttf");
  vd::test::WriteBytes(path, font);
  const vd::test::ToolRun run = vd::test::RunTool({"ttx", "-q", "-o", vd::test::TestPath(name + ".ttx").string(), path.string()});
  EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
  EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << name << ": " << run.err;
}

void ExpectWholeFile(const Bytes& font, const std::string& name) {
  const std::map<std::string, TableEntry> dir = Directory(font);
  uint32_t previousEnd = 0;
  for (const auto& [tag, e] : dir) {
    EXPECT_EQ(e.offset % 4, 0u) << name << " " << tag;
    ASSERT_LE(uint64_t{e.offset} + e.length, font.size()) << name << " " << tag;
    const std::span<const uint8_t> table(font.data() + e.offset, e.length);
    if (tag != "head") {
      EXPECT_EQ(e.checksum, PdfTrueTypeChecksum(table)) << name << " " << tag;
    }
    previousEnd = std::max(previousEnd, e.offset + e.length);
  }
  EXPECT_EQ(PdfTrueTypeChecksum(font), 0xB1B0AFBAu) << name;  // checkSumAdjustment made the file sum right
  EXPECT_EQ(dir.count("kern") + dir.count("GPOS") + dir.count("gasp"), 0u) << name;
}

struct Case {
  std::string name;
  Bytes program;
  PdfTrueTypeSource source;
  bool glyphsKept = true;  // every glyph keeps its outline
};

std::vector<Case> SoundCases() {
  std::vector<Case> cases;
  cases.push_back({"whole font, 32-bit loca", ReadBytes(kLiberation), {}});
  cases.push_back({"IPA Gothic", ReadBytes(kIpaGothic), {}});
  cases.push_back({"subset, 16-bit loca", Subset("short-loca", {"--text=Hello world"}), {}});
  PdfTrueTypeSource toUnicode;
  toUnicode.hasToUnicode = true;
  toUnicode.ranges = {{1, 3, 0x41}, {2, 2, 0x42}, {5, 5, 0x20}};  // overlapping values: the first range wins
  cases.push_back({"no cmap, name, post or OS/2",
                   Subset("bare", {"--gids=0-40", "--drop-tables+=cmap,name,post,OS/2"}), toUnicode});
  cases.push_back({"vendor APPL", Edited(Subset("apple", {"--text=Apple"}), "<achVendID value=\"1ASC\"/>",
                                         "<achVendID value=\"APPL\"/>"), {}});
  return cases;
}

TEST(TrueTypeRebuild, RebuiltFontsLoadFromMemoryAndKeepTheirGlyphs) {
  for (const Case& c : SoundCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.program.empty());
    Bytes rebuilt;
    ASSERT_EQ(PdfTrueTypeRebuild(c.program, "KXT_test", c.source, &rebuilt), 0);
    ExpectWholeFile(rebuilt, c.name);
    ExpectTtxParses(rebuilt, "case");
    const auto original = PdfFtFace::FromMemory(c.program);
    int error = 0;
    const auto face = PdfFtFace::FromMemory(rebuilt, &error);
    ASSERT_NE(face, nullptr) << error;
    EXPECT_EQ(face->FamilyName(), "KXT_test");
    ASSERT_NE(original, nullptr);
    ASSERT_EQ(face->GlyphCount(), original->GlyphCount());
    for (int32_t g = 0; g < std::min(face->GlyphCount(), 400); ++g) {
      EXPECT_EQ(face->GlyphOutline(static_cast<uint32_t>(g)), original->GlyphOutline(static_cast<uint32_t>(g)))
          << "glyph " << g;
    }
  }
}

TEST(TrueTypeRebuild, BuiltTables) {
  const std::vector<Case> cases = SoundCases();
  const Case& bare = cases[3];
  Bytes rebuilt;
  ASSERT_EQ(PdfTrueTypeRebuild(bare.program, "Family", bare.source, &rebuilt), 0);
  const auto dir = Directory(rebuilt);
  // Without cvt, fpgm or prep ten tables would be listed; this one has all three.
  EXPECT_EQ(dir.size(), 13u);
  EXPECT_EQ(dir.at("post").length, 32u);
  EXPECT_EQ(dir.at("OS/2").length, 88u);
  const auto face = PdfFtFace::FromMemory(rebuilt);
  ASSERT_NE(face, nullptr);
  // ToUnicode values map back to the glyphs their codes address.
  EXPECT_EQ(face->GlyphOfUnicode(0x41), 1u);
  EXPECT_EQ(face->GlyphOfUnicode(0x42), 2u);
  EXPECT_EQ(face->GlyphOfUnicode(0x43), 3u);
  EXPECT_EQ(face->GlyphOfUnicode(0x20), 5u);
  const vd::platform::ByteReader in(rebuilt, false);
  const uint32_t os2 = dir.at("OS/2").offset;
  EXPECT_EQ(*in.U16(os2 + 64), 0x20);
  EXPECT_EQ(*in.U16(os2 + 66), 0x42);
  // The vendor "APPL" font gets new cmap, OS/2 and name tables.
  Bytes apple;
  ASSERT_EQ(PdfTrueTypeRebuild(cases[4].program, "Family", {}, &apple), 0);
  const auto appleDir = Directory(apple);
  EXPECT_EQ(std::string(apple.begin() + appleDir.at("OS/2").offset + 58, apple.begin() + appleDir.at("OS/2").offset + 62),
            "MRVK");
  EXPECT_EQ(appleDir.at("cmap").length, 314u);  // the default map
  // A CIDToGIDMap takes a code to its glyph.
  PdfTrueTypeSource mapped = bare.source;
  mapped.cidToGid = {0, 0, 0, 7, 0, 8, 0, 9};  // CIDs 1..3 -> glyphs 7..9
  ASSERT_EQ(PdfTrueTypeRebuild(bare.program, "Family", mapped, &rebuilt), 0);
  const auto mappedFace = PdfFtFace::FromMemory(rebuilt);
  ASSERT_NE(mappedFace, nullptr);
  EXPECT_EQ(mappedFace->GlyphOfUnicode(0x41), 7u);
  EXPECT_EQ(mappedFace->GlyphOfUnicode(0x43), 9u);
}

// Big-endian edits of a font, for the damaged cases.
void PutU16(Bytes* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<uint8_t>(v >> 8);
  (*b)[at + 1] = static_cast<uint8_t>(v);
}
void PutU32(Bytes* b, size_t at, uint32_t v) {
  PutU16(b, at, static_cast<uint16_t>(v >> 16));
  PutU16(b, at + 2, static_cast<uint16_t>(v));
}

// The directory record of tag (its offset in the file).
size_t RecordOf(const Bytes& font, const std::string& tag) {
  const vd::platform::ByteReader in(font, false);
  for (uint32_t i = 0; i < in.U16(4).value_or(0); ++i) {
    if (std::equal(tag.begin(), tag.end(), font.begin() + 12 + 16 * i)) return 12 + 16 * i;
  }
  return 0;
}

TEST(TrueTypeRebuild, DamagedPrograms) {
  const Bytes small = Subset("damage", {"--text=Hello world"});
  const vd::platform::ByteReader in(small, false);
  const auto dir = Directory(small);
  // The first simple glyph with an outline, its last point index far past
  // what its extent holds: removed, the glyph after it keeps its outline.
  Bytes flags = small;
  const uint32_t loca = dir.at("loca").offset, glyf = dir.at("glyf").offset;
  auto start = [&](uint32_t g) { return 2u * *in.U16(loca + 2 * g); };
  uint32_t g = 0;
  while (start(g + 1) == start(g)) ++g;
  const int16_t contours = static_cast<int16_t>(*in.U16(glyf + start(g)));
  ASSERT_GT(contours, 0);
  PutU16(&flags, glyf + start(g) + 10 + 2 * (contours - 1), 0xFFF0);
  Bytes rebuilt;
  ASSERT_EQ(PdfTrueTypeRebuild(flags, "F", {}, &rebuilt), 0);
  const auto original = PdfFtFace::FromMemory(small);
  const auto face = PdfFtFace::FromMemory(rebuilt);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(face->GlyphOutline(g)->points.size(), 0u);
  EXPECT_EQ(face->GlyphOutline(g + 1), original->GlyphOutline(g + 1));
  EXPECT_GT(original->GlyphOutline(g + 1)->points.size(), 0u);
  EXPECT_EQ(Directory(rebuilt).at("glyf").length + (start(g + 1) - start(g)), dir.at("glyf").length);
  ExpectTtxParses(rebuilt, "flags");

  struct Bad {
    const char* name;
    Bytes program;
    int expected;  // 0: rebuilt (and loads), else the error
  };
  Bytes shortOs2 = small;
  PutU32(&shortOs2, RecordOf(small, "OS/2") + 12, 60);
  Bytes outside = small;
  PutU32(&outside, RecordOf(small, "glyf") + 8, static_cast<uint32_t>(small.size()) - 4);
  Bytes decreasing = small;
  PutU16(&decreasing, loca + 2 * (g + 1), 0);  // a glyph ends before it starts
  Bytes shortHead = small;
  PutU32(&shortHead, RecordOf(small, "head") + 12, 40);
  Bytes noMaxp = small;
  std::copy_n("maxq", 4, noMaxp.begin() + static_cast<long>(RecordOf(small, "maxp")));
  const Bad bad[] = {
      {"a cut directory", Bytes(small.begin(), small.begin() + 12 + 16 * 3), kPdfTrueTypeDamaged},
      {"a cut offset table", Bytes(small.begin(), small.begin() + 5), kPdfTrueTypeDamaged},
      {"a table outside the program", outside, kPdfTrueTypeDamaged},
      {"a head too short for its loca format", shortHead, kPdfTrueTypeDamaged},
      {"no maxp", noMaxp, kPdfTrueTypeDamaged},
      {"a short OS/2", shortOs2, 0},
      {"a decreasing loca", decreasing, 0},
  };
  PdfTrueTypeSource withRanges;
  withRanges.hasToUnicode = true;
  withRanges.ranges = {{3, 3, 0x20}};
  for (const Bad& b : bad) {
    Bytes out{1, 2, 3};
    EXPECT_EQ(PdfTrueTypeRebuild(b.program, "F", withRanges, &out), b.expected) << b.name;
    if (b.expected != 0) {
      EXPECT_TRUE(out.empty()) << b.name;
    } else {
      EXPECT_NE(PdfFtFace::FromMemory(out), nullptr) << b.name;
    }
  }
  EXPECT_EQ(PdfTrueTypeRebuild({}, "F", {}, &rebuilt), kPdfTrueTypeDamaged);
  EXPECT_EQ(PdfTrueTypeRebuild(small, "", {}, &rebuilt), kPdfTrueTypeDamaged);
}

TEST(TrueTypeRebuild, FamilyNames) {
  EXPECT_EQ(PdfFontFamilyName("/ABCDEF+Liberation#20Sans"), "ABCDEF+Liberation Sans");
  EXPECT_EQ(PdfFontFamilyName("/" + std::string(40, 'x')), std::string(31, 'x'));
  EXPECT_EQ(PdfFontFamilyName("/A#00B"), "A");
}

}  // namespace
}  // namespace folvex
