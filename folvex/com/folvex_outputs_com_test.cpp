// What the COM classes make of pages, through Invoke: CreateThumbs'
// thumbnails drawn at one sixth of the page, stored as /Thumb and written by
// Save, made once per page, refused by the document's rights; the ranges
// CreateThumbs and UnRegisterFonts take; CopyToClipboard's image on the
// client's clipboard, and its refusals.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <array>
#include <cstdlib>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/render/render_clipboard.h"
#include "folvex/render/render_thumbnail.h"
#include "folvex/render/testing/render_test_page.h"
#include "testing/pdf_builder.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;

// Letter pages: a red rectangle at the bottom left of the first, the second
// turned by 90 degrees.
std::string LetterPdf() {
  // The rectangle covers 300 by 200 points from the bottom left corner, which in a picture of the
  // 792 point page is from row 592 down. The second page has no content and draws white.
  const std::string content = "1 0 0 rg 0 0 300 200 re f";
  return vd::test::MakePdfFile(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
       vd::test::PdfStream("", content),
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 >>"});
}

// One page's thumbnail as read back from a saved file. A page without one keeps an entry of width
// 0, so the index in the list stays the page number.
struct Thumb {
  int width = 0, height = 0;
  std::string colorSpace;
  std::vector<uint8_t> rgb;
};

// The integer after key in text (from at on), or 0.
int IntAfter(const std::string& text, const std::string& key, size_t at = 0, size_t end = std::string::npos) {
  // The search does not stop at end by itself, so a hit at or past end belongs to a later object
  // and counts as none. atoi stops at the first character that is no digit: "/Thumb 7 0 R" gives
  // 7.
  const size_t found = text.find(key, at);
  if (found == std::string::npos || found >= end) return 0;
  return std::atoi(text.c_str() + found + key.size());
}

// The /Thumb images of a file's pages, in page order, read from qpdf's
// plain rewrite of it (no object streams, stream data decoded, each page
// object after a "%% Page N" line).
std::vector<Thumb> ThumbsOf(const fs::path& pdf) {
  const fs::path qdf = pdf.string() + ".qdf";
  if (!vd::test::RunToolChecked({"qpdf", "--qdf", "--object-streams=disable", "--stream-data=uncompress", pdf.string(),
                                 qdf.string()})) {
    // The empty list reaches the callers as a wrong count, or as an exception from at(0).
    return {};
  }
  const std::string text = vd::test::ReadFile(qdf);
  std::vector<Thumb> thumbs;
  for (size_t page = text.find("%% Page "); page != std::string::npos; page = text.find("%% Page ", page + 1)) {
    // Only the page's own object is searched for /Thumb. Without this bound a page that has none
    // would take the number of a later page's thumbnail.
    const size_t pageEnd = text.find("endobj", page);
    Thumb t;
    const int number = IntAfter(text, "/Thumb ", page, pageEnd);
    if (number > 0) {
      // The line break before the number keeps 7 from matching inside "17 0 obj".
      const size_t at = text.find("\n" + std::to_string(number) + " 0 obj\n");
      // The 7 steps over the word stream and its line break, on to the first data byte. This
      // position also ends the search for the dictionary's entries, so pixel data is not taken for
      // one.
      const size_t streamAt = text.find("stream\n", at) + 7;
      t.width = IntAfter(text, "/Width ", at, streamAt);
      t.height = IntAfter(text, "/Height ", at, streamAt);
      const size_t space = text.find("/ColorSpace ", at);
      // 12 is the length of "/ColorSpace " with its blank; the name ends at the next blank or line
      // break.
      if (space < streamAt) t.colorSpace = text.substr(space + 12, text.find_first_of(" \n", space + 12) - space - 12);
      // Three bytes a pixel, so 102 x 132 needs 40392. The end is capped at the file's size, so a
      // stream cut short gives fewer bytes and not a read past the text.
      const size_t bytes = static_cast<size_t>(t.width) * t.height * 3;
      t.rgb.assign(text.begin() + static_cast<std::ptrdiff_t>(streamAt),
                   text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), streamAt + bytes)));
    }
    thumbs.push_back(std::move(t));
  }
  return thumbs;
}

// Hands a failed open back as false, so that the caller can assert on it. The strings in args
// belong to this function and are cleared after the call.
bool OpenDoc(IDispatch* doc, const fs::path& file, const char* password = nullptr) {
  std::vector<VARIANT> args = {VariantBstr(BstrFromUtf8(file.string()))};
  if (password != nullptr) args.push_back(VariantBstr(BstrFromUtf8(password)));
  ScopedVariant opened;
  InvokeByName(doc, password == nullptr ? "Open" : "OpenSecure", DISPATCH_METHOD, args, &opened);
  for (VARIANT& a : args) VariantClear(&a);
  return Text(opened) == "1";
}

// A copy of file encrypted by qpdf with RC4 keys of `bits` (user password
// "user", owner password "owner") and one right taken away; empty when qpdf
// fails.
struct LockCase {
  const char* bits;
  // A whole qpdf option, because the two key lengths spell the same right differently: --modify=n
  // for 40 bits, --modify=none for 128.
  const char* denied;
};

fs::path Locked(const fs::path& file, const LockCase& c) {
  // Key length and option go into the name, so that the cases do not overwrite each other. The + 1
  // drops the first dash: 40 and --modify=n give locked40-modify=n.pdf.
  const fs::path locked = vd::test::TestPath(std::string("locked") + c.bits + (c.denied + 1) + ".pdf");
  // Newer qpdf releases refuse to write RC4 files unless --allow-weak-crypto is given.
  std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", c.bits};
  // Only the 128-bit form has a choice between AES and RC4; the 40-bit form does not take the
  // option.
  if (std::string(c.bits) == "128") args.push_back("--use-aes=n");
  // The two dashes end the encryption options; the input and output files follow.
  args.insert(args.end(), {c.denied, "--", file.string(), locked.string()});
  return vd::test::RunToolChecked(args) ? locked : fs::path();
}

TEST_F(FolvexCom, CreateThumbsStoresOneSixthOfEachPageAndSaveWritesThem) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = vd::test::TestPath("letter.pdf");
  vd::test::WriteFile(file, LetterPdf());
  const fs::path saved = vd::test::TestPath("letter-thumbs.pdf");
  auto doc = NewDoc();
  ASSERT_TRUE(OpenDoc(doc.get(), file));
  RunRows(doc.get(), {
                         {"both pages", "CreateThumbs", {"i:0", "i:1"}, "1", 0},
                         {"saved", "Save", {"i:1", "s:" + saved.string()}, "1", 0},
                     });
  const std::vector<Thumb> thumbs = ThumbsOf(saved);
  ASSERT_EQ(thumbs.size(), 2u);
  // 612 / 6 = 102 and 792 / 6 = 132.
  EXPECT_EQ(thumbs[0].width, 102);
  EXPECT_EQ(thumbs[0].height, 132);
  EXPECT_EQ(thumbs[0].colorSpace, "/DeviceRGB");
  // Turned by 90 degrees: the thumbnail is as wide as the page shows.
  EXPECT_EQ(thumbs[1].width, 132);
  EXPECT_EQ(thumbs[1].height, 102);

  // The stored pixels are the page drawn at zoom 16.
  folvex::testing::OpenedTestPage opened(vd::test::TestPath("letter-again.pdf").string(), LetterPdf());
  ASSERT_TRUE(opened.ok());
  PdfRgbImage ours;
  // This draws the same PDF without going through COM. Equal bytes then show that CreateThumbs
  // stores just this picture and that Save and the rewrite by qpdf keep it.
  ASSERT_EQ(PdfRenderThumbnailImage(opened.page(), opened.content(), {0, 0, 612, 792}, &ours), 0);
  EXPECT_EQ(thumbs[0].rgb, ours.rgb);
  // The rectangle is red, and past 0.16 of the page the thumbnail stays white.
  const auto at = [&](int x, int y) {
    // Rows follow each other from the top without padding: pixel (20, 120) starts at byte (120 *
    // 102 + 20) * 3 = 36780.
    const uint8_t* p = &thumbs[0].rgb[static_cast<size_t>(y * 102 + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  // At 0.16 the page takes about 98 x 127 of the 102 x 132 pixels, and the rectangle columns 0 to
  // 47 from about row 95 down. So (20, 120) is inside it, (20, 20) above it, and (101, 131) beyond
  // the page.
  EXPECT_EQ(at(20, 120), 0xFF0000u);
  EXPECT_EQ(at(20, 20), 0xFFFFFFu);
  EXPECT_EQ(at(101, 131), 0xFFFFFFu);
}

TEST_F(FolvexCom, CreateThumbsLeavesPagesThatHaveOne) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = vd::test::TestPath("letter.pdf");
  vd::test::WriteFile(file, LetterPdf());
  const fs::path first = vd::test::TestPath("first.pdf"), second = vd::test::TestPath("second.pdf");
  auto doc = NewDoc();
  ASSERT_TRUE(OpenDoc(doc.get(), file));
  // The second CreateThumbs meets one page with a thumbnail and one without, and succeeds for
  // both. The document stays open across the two saves.
  RunRows(doc.get(), {
                         {"the first page", "CreateThumbs", {"i:0", "i:0"}, "1", 0},
                         {"saved", "Save", {"i:1", "s:" + first.string()}, "1", 0},
                         {"again, and the second", "CreateThumbs", {"i:0", "i:1"}, "1", 0},
                         {"saved again", "Save", {"i:1", "s:" + second.string()}, "1", 0},
                     });
  const auto once = ThumbsOf(first), twice = ThumbsOf(second);
  ASSERT_EQ(once.size(), 2u);
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(once[0].width, 102);
  EXPECT_EQ(once[1].width, 0);  // none yet
  EXPECT_EQ(twice[0].rgb, once[0].rgb);
  EXPECT_EQ(twice[1].width, 132);
  // The first page's thumbnail was not made a second time.
  const std::string text = vd::test::ReadFile(second);
  // Equal pixels cannot tell a kept thumbnail from one drawn again. Each thumbnail image carries
  // this /Decode entry, so a third image left in the file would show in the count.
  size_t images = 0;
  for (size_t at = text.find("/Decode [0 1 0 1 0 1]"); at != std::string::npos;
       at = text.find("/Decode [0 1 0 1 0 1]", at + 1)) {
    ++images;
  }
  EXPECT_EQ(images, 2u);

  // A file that already had thumbnails keeps them as they were.
  auto reopened = NewDoc();
  // Here the thumbnails come from the file's own /Thumb entries, not from an earlier call in the
  // same session.
  ASSERT_TRUE(OpenDoc(reopened.get(), second));
  const fs::path third = vd::test::TestPath("third.pdf");
  RunRows(reopened.get(), {
                              {"pages with thumbnails", "CreateThumbs", {"i:0", "i:1"}, "1", 0},
                              {"saved", "Save", {"i:1", "s:" + third.string()}, "1", 0},
                          });
  const auto kept = ThumbsOf(third);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].rgb, once[0].rgb);
  EXPECT_EQ(kept[1].rgb, twice[1].rgb);
}

TEST_F(FolvexCom, TurningAPageDropsItsThumbnailForTheNextCreateThumbs) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = vd::test::TestPath("letter.pdf");
  vd::test::WriteFile(file, LetterPdf());
  const fs::path turned = vd::test::TestPath("turned.pdf"), redrawn = vd::test::TestPath("redrawn.pdf");
  auto doc = NewDoc();
  ASSERT_TRUE(OpenDoc(doc.get(), file));
  // The thumbnail has to exist before the turn, or there would be nothing to drop.
  RunRows(doc.get(), {{"the first page", "CreateThumbs", {"i:0", "i:0"}, "1", 0}});
  auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
  ASSERT_TRUE(page);
  ScopedVariant rotated;
  // The turn is made on the page object but changes the document behind it, so the Save and
  // CreateThumbs on doc below see it.
  ASSERT_EQ(InvokeByName(page.get(), "SetRotate", DISPATCH_METHOD, {VariantI2(90)}, &rotated), S_OK);
  EXPECT_EQ(Text(rotated), "1");
  // The save between the turn and the new drawing is what shows the drop. Without it, the last
  // file could not tell a dropped thumbnail from one simply replaced.
  RunRows(doc.get(), {
                         {"saved turned", "Save", {"i:1", "s:" + turned.string()}, "1", 0},
                         {"drawn again", "CreateThumbs", {"i:0", "i:0"}, "1", 0},
                         {"saved redrawn", "Save", {"i:1", "s:" + redrawn.string()}, "1", 0},
                     });
  EXPECT_EQ(ThumbsOf(turned).at(0).width, 0);
  const auto again = ThumbsOf(redrawn);
  // One sixth of the page as it now shows, so width and height have changed places.
  EXPECT_EQ(again.at(0).width, 132);
  EXPECT_EQ(again.at(0).height, 102);
}

TEST_F(FolvexCom, CreateThumbsLeavesOutPagesNoBitmapCanShow) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  // A page far too large for a thumbnail bitmap, an empty one, one whose
  // box is no number, and a plain one. The boxes keep to the format's
  // syntax: a box that cannot be read is saved as it stands, and the
  // saved file is read by qpdf.
  const fs::path file = vd::test::TestPath("hostile.pdf"), saved = vd::test::TestPath("hostile-thumbs.pdf");
  vd::test::WriteFile(file, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 900000000 900000000] >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 (1e39) 5] >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  auto doc = NewDoc();
  ASSERT_TRUE(OpenDoc(doc.get(), file));
  // The call succeeds although three of the four pages get no thumbnail. The plain page stands
  // last, which shows that the run goes on past the others.
  RunRows(doc.get(), {
                         {"every page", "CreateThumbs", {"i:0", "i:3"}, "1", 0},
                         {"saved", "Save", {"i:1", "s:" + saved.string()}, "1", 0},
                     });
  const auto thumbs = ThumbsOf(saved);
  ASSERT_EQ(thumbs.size(), 4u);
  // One sixth of 900000000 would be 150000000 pixels a side.
  EXPECT_EQ(thumbs[0].width, 0);
  EXPECT_EQ(thumbs[1].width, 0);
  EXPECT_EQ(thumbs[2].width, 0);
  EXPECT_EQ(thumbs[3].width, 102);
}

TEST_F(FolvexCom, CreateThumbsAndUnRegisterFontsCheckTheirRanges) {
  auto doc = NewDoc();
  // Both calls name ranges that an open document would take, so -112 can only come from the
  // document not being open.
  RunRows(doc.get(), {
                         {"thumbs, not open", "CreateThumbs", {"i:0", "i:0"}, "0", -112},
                         {"fonts, not open", "UnRegisterFonts", {"i:0", "i:-1"}, "0", -112},
                     });
  ASSERT_TRUE(OpenDoc(doc.get(), plain_));
  // The document has pages 0 to 2, so 3 is the first number past the end. The two methods differ
  // on a last page below the first: CreateThumbs refuses it with -1200, UnRegisterFonts accepts it
  // and does nothing. Only UnRegisterFonts is given -1 as its last page.
  RunRows(doc.get(), {
                         {"last is the page count", "CreateThumbs", {"i:0", "i:3"}, "0", -1200},
                         {"first below 0", "CreateThumbs", {"i:-1", "i:0"}, "0", -1200},
                         {"last below first", "CreateThumbs", {"i:2", "i:1"}, "0", -1200},
                         {"every page", "UnRegisterFonts", {"i:0", "i:-1"}, "1", 0},
                         {"one page", "UnRegisterFonts", {"i:1", "i:1"}, "1", 0},
                         {"first above last releases nothing", "UnRegisterFonts", {"i:2", "i:1"}, "1", 0},
                         {"last is the page count", "UnRegisterFonts", {"i:0", "i:3"}, "0", -117},
                         {"first below 0", "UnRegisterFonts", {"i:-1", "i:1"}, "0", -117},
                         {"pages without content", "CreateThumbs", {"i:0", "i:2"}, "1", 0},
                     });
}

TEST_F(FolvexCom, CreateThumbsIsRefusedWhereTheRightsForbidChanges) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = vd::test::TestPath("letter.pdf");
  vd::test::WriteFile(file, LetterPdf());
  // The same file is opened with both passwords for each key length, so the password alone makes
  // the difference between -9007 and success.
  for (const LockCase& c : {LockCase{"40", "--modify=n"}, LockCase{"128", "--modify=none"}}) {
    SCOPED_TRACE(c.bits);
    const fs::path locked = Locked(file, c);
    ASSERT_FALSE(locked.empty());
    auto user = NewDoc();
    ASSERT_TRUE(OpenDoc(user.get(), locked, "user"));
    RunRows(user.get(), {{"user", "CreateThumbs", {"i:0", "i:1"}, "0", -9007}});
    // The owner may change the document.
    auto owner = NewDoc();
    ASSERT_TRUE(OpenDoc(owner.get(), locked, "owner"));
    RunRows(owner.get(), {{"owner", "CreateThumbs", {"i:0", "i:1"}, "1", 0}});
  }
}

// A CPDFRect of the area, made through the class store.
ComPtr<IDispatch> Area(int left, int top, int right, int bottom) {
  auto rect = CreateByProgId(u"Folvex.CPDFRect");
  EXPECT_TRUE(rect);
  // These are the dispatch names as the interface spells them, two with a capital and two without.
  const std::pair<const char*, int> values[] = {{"Left", left}, {"Top", top}, {"right", right}, {"bottom", bottom}};
  for (const auto& [name, value] : values) {
    ScopedVariant ignored;
    EXPECT_EQ(InvokeByName(rect.get(), name, DISPATCH_PROPERTYPUT, {VariantI2(static_cast<SHORT>(value))}, &ignored),
              S_OK);
  }
  return rect;
}

// CopyToClipboard's result and the page's last error.
std::pair<std::string, int> Copy(IDispatch* page, IDispatch* area, int scrollX, int scrollY, int zoom) {
  // The pointer goes in without a reference of its own and the variant is not cleared, so the
  // caller's count stays as it was. A null area makes a VT_DISPATCH variant holding null, which
  // one test needs.
  VARIANT object{};
  object.vt = VT_DISPATCH;
  object.pdispVal = area;
  ScopedVariant result;
  EXPECT_EQ(InvokeByName(page, "CopyToClipboard", DISPATCH_METHOD,
                         {object, VariantI2(static_cast<SHORT>(scrollX)), VariantI2(static_cast<SHORT>(scrollY)),
                          VariantI2(static_cast<SHORT>(zoom))},
                         &result),
            S_OK);
  // Read directly after the copy, so the code belongs to it. Result and code go back as a pair,
  // which lets a test compare both at once.
  SHORT last = 0;
  ScopedVariant ignored;
  InvokeByName(page, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)}, &ignored);
  return {Text(result), last};
}

TEST_F(FolvexCom, CopyToClipboardPutsTheViewsAreaOnTheClientsClipboard) {
  const fs::path file = vd::test::TestPath("letter.pdf");
  vd::test::WriteFile(file, LetterPdf());
  auto doc = NewDoc();
  ASSERT_TRUE(OpenDoc(doc.get(), file));
  auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
  ASSERT_TRUE(page);
  auto area = Area(0, 0, 200, 150);
  // A client without a display gets no copy.
  EXPECT_EQ(Copy(page.get(), area.get(), -10, 650, 100), (std::pair<std::string, int>{"0", -901}));

  // The copy above must run before app exists, since it is the case without a display.
  // QGuiApplication keeps references to argc and argv, so both are declared before it and outlive
  // it.
  int argc = 1;
  char name[] = "folvex_com_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  EXPECT_EQ(Copy(page.get(), area.get(), -10, 650, 100), (std::pair<std::string, int>{"1", 0}));
  // A fixed 32-bit format makes pixel values comparable whatever format the clipboard gives back;
  // the top byte is masked off below.
  const QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(got.width(), 200);
  ASSERT_EQ(got.height(), 150);
  // The view's area: the page from (10, 650) on, red down to the page's
  // bottom edge 792 - 650 = 142 rows down, white below it.
  folvex::testing::OpenedTestPage opened(vd::test::TestPath("letter-again.pdf").string(), LetterPdf());
  ASSERT_TRUE(opened.ok());
  PdfRgbImage ours;
  // The same area in page pixels at zoom 100: an x origin of -10 moves it right by 10, a y origin
  // of 650 moves it down by 650.
  ASSERT_EQ(PdfRenderArea(opened.page(), opened.content(), {10, 650, 210, 800}, 0, 0, 100, &ours), 0);
  // Differences are counted and checked once, in place of up to 30000 separate failures.
  int wrong = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint8_t* p = &ours.rgb[static_cast<size_t>(y * 200 + x) * 3];
      wrong += (got.pixel(x, y) & 0xFFFFFF) != (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  }
  EXPECT_EQ(wrong, 0);
  // Row 145 lies below the page's end at row 142. Row 100 is page row 750, inside the red that
  // begins at page row 592.
  EXPECT_EQ(got.pixel(50, 145) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(got.pixel(50, 100) & 0xFFFFFF, 0xFF0000u);

  // Bad calls fail and leave the clipboard as it was.
  auto point = CreateByProgId(u"Folvex.CPDFPoint");
  // No object, an object of another class, and a rectangle without width all give -1.
  EXPECT_EQ(Copy(page.get(), nullptr, 0, 0, 100), (std::pair<std::string, int>{"0", -1}));
  EXPECT_EQ(Copy(page.get(), point.get(), 0, 0, 100), (std::pair<std::string, int>{"0", -1}));
  EXPECT_EQ(Copy(page.get(), Area(0, 0, 0, 50).get(), 0, 0, 100), (std::pair<std::string, int>{"0", -1}));
  // The picture from the good copy is still there, 200 wide.
  EXPECT_EQ(QGuiApplication::clipboard()->image().width(), 200);
  RunRows(doc.get(), {{"closed", "Close", {}, "1", 0}});
  // The page object is still held, but its document is closed, which has a code of its own.
  EXPECT_EQ(Copy(page.get(), area.get(), 0, 0, 100), (std::pair<std::string, int>{"0", -1007}));
}

TEST_F(FolvexCom, CopyToClipboardIsRefusedWhereTheRightsForbidCopying) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = vd::test::TestPath("letter.pdf");
  vd::test::WriteFile(file, LetterPdf());
  // With an application running, a refusal below cannot come from a lack of display, which would
  // be -901.
  int argc = 1;
  char name[] = "folvex_com_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  auto area = Area(0, 0, 50, 50);
  for (const LockCase& c : {LockCase{"40", "--extract=n"}, LockCase{"128", "--extract=n"}}) {
    SCOPED_TRACE(c.bits);
    const fs::path locked = Locked(file, c);
    ASSERT_FALSE(locked.empty());
    // Each password comes with the result and last error expected for it: the user is refused with
    // -9007, the owner may copy.
    for (const auto& [password, expected] :
         {std::pair<const char*, std::pair<std::string, int>>{"user", {"0", -9007}}, {"owner", {"1", 0}}}) {
      auto doc = NewDoc();
      ASSERT_TRUE(OpenDoc(doc.get(), locked, password));
      auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
      ASSERT_TRUE(page);
      EXPECT_EQ(Copy(page.get(), area.get(), 0, 0, 100), expected) << password;
    }
  }
}

// A 300 x 300 page whose only drawing is a Square annotation filled green.
std::string AnnotatedPdf() {
  // The annotation has no appearance stream, so its look has to be made from its entries: /IC
  // gives the green inside, /C the blue frame, /Border a width of 2. The page has no content that
  // could hide a lack of it.
  return vd::test::MakePdfFile(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
       "<< /Type /Annot /Subtype /Square /Rect [60 60 240 240] /C [0 0 1] /IC [0 1 0] /Border [0 0 2] >>"});
}

TEST_F(FolvexCom, ThumbnailsAndCopiesShowThePagesAnnotations) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = vd::test::TestPath("annotated.pdf"), saved = vd::test::TestPath("annotated-thumbs.pdf");
  vd::test::WriteFile(file, AnnotatedPdf());
  auto doc = NewDoc();
  ASSERT_TRUE(OpenDoc(doc.get(), file));
  RunRows(doc.get(), {
                         {"the page", "CreateThumbs", {"i:0", "i:0"}, "1", 0},
                         {"saved", "Save", {"i:1", "s:" + saved.string()}, "1", 0},
                     });
  const auto thumbs = ThumbsOf(saved);
  ASSERT_EQ(thumbs.size(), 1u);
  ASSERT_EQ(thumbs[0].width, 50);
  // 300 / 6 = 50 pixels a side, of which the page drawn at 0.16 takes 48. Pixel (24, 24) is
  // therefore the middle of the page, well inside the square.
  const uint8_t* middle = &thumbs[0].rgb[static_cast<size_t>(24 * 50 + 24) * 3];
  EXPECT_EQ((std::array<uint8_t, 3>{middle[0], middle[1], middle[2]}), (std::array<uint8_t, 3>{0, 255, 0}));

  int argc = 1;
  char name[] = "folvex_com_test";
  char* argv[] = {name, nullptr};
  // The thumbnail part above runs without an application; only the clipboard copy needs one.
  QGuiApplication app(argc, argv);
  auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
  ASSERT_TRUE(page);
  EXPECT_EQ(Copy(page.get(), Area(0, 0, 300, 300).get(), 0, 0, 100), (std::pair<std::string, int>{"1", 0}));
  const QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(got.width(), 300);
  // At zoom 100 the square runs from 60 to 240, so (150, 150) is in its middle and (20, 20) on the
  // bare page.
  EXPECT_EQ(got.pixel(150, 150) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(got.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace folvex::com
