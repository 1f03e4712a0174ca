// /Trans, /Group and /BoxColorInfo: reading, writing back, and values that
// are cut short or of the wrong kind.
#include "folvex/cos/page/page_dicts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "folvex/cos/file/writer_test_support.h"
#include "folvex/cos/page/test_pdf.h"
#include "folvex/cos/file/writer.h"

namespace folvex {
namespace {

using writetest::Written;

// Feeds inline dictionary text to the readers, checks the records, then writes them out and
// searches the text for keys that must or must not appear. The readers get a null file, so a
// reference that has to be followed fails, which is how the error paths are reached. Before
// writing, each record gets its object number by hand or from PdfBoxColorInfoNumber, because
// reading an inline dictionary does not set one.
TEST(PageTransition, ReadAndWriteBack) {
  const struct {
    const char* value;
    std::vector<std::string> present;
    // These are plain substring searches: looking for /S also rules out /SS. The cases without a
    // style therefore also need PdfWriteNumber to write nothing for a scale that was never read.
    std::vector<std::string> absent;
  } cases[] = {
      {"<< /S /Wipe /Di 90 /D 2 >>", {"/S /Wipe", "/Di 90", "/D 2"}, {"/B", "/Dm"}},
      {"<< /S /Glitter /Di /None /B true >>", {"/S /Glitter", "/Di /None", "/B true"}, {}},
      {"<< /S /Split >>", {"/S /Split"}, {"/Dm", "/M", "/B"}},
      {"<< /S /Split /Dm /V /M /O /SS 1.5 >>", {"/Dm /V", "/M /O", "/SS 1.5"}, {}},
      {"<< /D 1 >>", {"/Type /Trans", "/D 1"}, {"/S"}},
      {"<< /S /Spin >>", {"/Type /Trans"}, {"/S"}},  // an unknown style is none
  };
  for (const auto& c : cases) {
    std::unique_ptr<PdfTransition> t;
    PdfTransitionRead(&t, c.value, nullptr);
    ASSERT_NE(t, nullptr) << c.value;
    t->ref.number = 9;
    const std::string text = Written([&](PdfFile* f, PdfWriter* w) { return PdfWriteTransition(t.get(), f, w); });
    for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.value << "\n" << text;
    for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.value << "\n" << text;
  }
  std::unique_ptr<PdfTransition> t;
  // One unreadable number discards the whole transition, although /S was read before it.
  PdfTransitionRead(&t, "<< /S /Wipe /D /NotANumber >>", nullptr);
  EXPECT_EQ(t, nullptr);
  PdfTransitionRead(&t, "12", nullptr);  // a reference without a file
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(PdfTransitionStyleCode("/R"), 7);
  // The whole name has to match, not just its start.
  EXPECT_EQ(PdfTransitionStyleCode("/Rx"), -1);
}

// Covers a full round trip, a colour space given by reference, a list with an unknown family, and
// the two error codes.
TEST(PageGroup, ReadAndWriteBack) {
  PdfGroup g;
  ASSERT_EQ(PdfGroupRead(&g, "<< /Type /Group /S /Transparency /CS /DeviceRGB /I true >>", nullptr), 0);
  EXPECT_EQ(g.transparency, 1);
  EXPECT_EQ(g.isolated, 1);
  EXPECT_EQ(g.knockout, 0);
  EXPECT_EQ(g.colorSpaces, (std::vector<int32_t>{2}));
  g.ref.number = 4;
  const std::string text = Written([&](PdfFile* f, PdfWriter* w) { return PdfWriteGroup(&g, f, w); });
  for (const char* p : {"/Type /Group", "/I true", "/S /Transparency", "/CS /DeviceRGB"}) {
    EXPECT_NE(text.find(p), std::string::npos) << text;
  }
  // A knockout of 0 is left out rather than written as false.
  EXPECT_EQ(text.find("/K"), std::string::npos);

  PdfGroup byRef;
  // This succeeds without a file because a /CS reference is dropped, not followed.
  ASSERT_EQ(PdfGroupRead(&byRef, "<< /S /Transparency /CS 12 0 R >>", nullptr), 0);
  EXPECT_FALSE(byRef.colorSpaces.has_value());  // dropped
  PdfGroup several;
  ASSERT_EQ(PdfGroupRead(&several, "<< /CS [/CalRGB /Lab /Indexed] /Type /AVeryLongTypeNameThatGoesOnAndOnAndOn >>",
                         nullptr),
            0);
  // /Indexed is not in the family table; it keeps its place in the list as 0.
  EXPECT_EQ(several.colorSpaces, (std::vector<int32_t>{5, 6, 0}));
  // The type name is 38 bytes long with its slash and is cut to 31.
  EXPECT_EQ(several.typeName.size(), 31u);
  PdfGroup bad;
  EXPECT_EQ(PdfGroupRead(&bad, "", nullptr), 5);
  // A bare object number needs a file, so this is a failed read (-1) and not a bad argument (5).
  EXPECT_EQ(PdfGroupRead(&bad, "7", nullptr), -1);
  EXPECT_EQ(PdfGroupRead(nullptr, "<< >>", nullptr), 5);
}

// Follows one crop style from reading through numbering to writing, then checks defaults, failures
// and the rectangle fallback.
TEST(PageBoxColorInfo, ReadNumberAndWriteBack) {
  PdfBoxColorInfo info;
  ASSERT_EQ(PdfBoxColorInfoRead(&info, "<< /CropBox << /C [1 0 0.5] /W 2 /S /D /D [3 2] >> >>", nullptr), 0);
  ASSERT_NE(info.cropBox, nullptr);
  EXPECT_EQ(info.trimBox, nullptr);
  EXPECT_EQ(info.cropBox->width, 2.0f);
  EXPECT_EQ(info.cropBox->lineStyle, 1);
  EXPECT_EQ(info.cropBox->color[2], 0.5f);
  int32_t counter = 20;
  PdfBoxColorInfoNumber(&info, &counter);
  EXPECT_EQ(info.ref.number, 20);
  // The absent art and bleed styles use up no numbers, so the crop style comes straight after the
  // record.
  EXPECT_EQ(info.cropBox->ref.number, 21);
  EXPECT_EQ(counter, 22);
  const std::string text = Written([&](PdfFile* f, PdfWriter* w) { return PdfWriteBoxColorInfo(&info, f, w); });
  for (const char* p : {"20 0 obj", "/CropBox 21 0 R", "21 0 obj", "/W 2", "/S /D", "/D [3 2]",
                        "/C [1 0 0.5]"}) {
    EXPECT_NE(text.find(p), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("/TrimBox"), std::string::npos);

  PdfBoxStyle plain;
  ASSERT_EQ(PdfBoxStyleRead(&plain, "<< /W 1 >>", nullptr), 0);
  plain.ref.number = 3;
  // A width of 1 is the default and is not written, even though the source named it.
  EXPECT_EQ(Written([&](PdfFile* f, PdfWriter* w) { return PdfWriteBoxStyle(&plain, f, w); }).find("/W"),
            std::string::npos);
  PdfBoxColorInfo broken;
  // The failure of the one style becomes the result for the whole record.
  EXPECT_EQ(PdfBoxColorInfoRead(&broken, "<< /ArtBox 44 0 R >>", nullptr), -1);
  // Neither the unreadable width nor the colour array with too few numbers makes the read fail.
  EXPECT_EQ(PdfBoxStyleRead(&plain, "<< /W junk /C [1] >>", nullptr), 0);
  EXPECT_EQ(plain.width, 1.0f);

  float zero[4] = {0, 0, 0, 0};
  float one[4] = {0, 0, 0, 1};
  const float fallback[4] = {1, 2, 3, 4};
  PdfRectDefault(zero, fallback);
  // The single 1 in the last place keeps this rectangle from being replaced.
  PdfRectDefault(one, fallback);
  EXPECT_EQ(zero[3], 4.0f);
  EXPECT_EQ(one[0], 0.0f);
}

}  // namespace
}  // namespace folvex
