// The OCR area's rules without a display: typed numbers, units, the area
// kept on the page, the stored area, zoom and the rubber band, OK on the
// area the dialog holds, and a page without a known resolution.
#include "vorta3/app/dialogs/ocr_area_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "imagingkit/pixkit.h"
#include "platform/profile.h"
#include "testing/number_locale.h"
#include "testing/ocr_words.h"
#include "testing/tool_run.h"
#include "vorta3/app/dialogs/page_scan_dialogs.h"
#include "vorta3/services/ocr/textlift_library.h"

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;
using A = COCRAreaSettingDialog;

class OcrAreaTest : public dialog_testing::DialogTest {
 protected:
  // A4 at 300 dpi.
  static constexpr OcrAreaGeometry kA4{2480, 3508, 300};
  void StoreArea(int bx, int by, int ex, int ey) {
    Store("OCRbPosX", bx);
    Store("OCRbPosY", by);
    Store("OCRePosX", ex);
    Store("OCRePosY", ey);
  }
  static bool Same(const PixRect& a, const PixRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  RecordingBoxes boxes_;
};

TEST_F(OcrAreaTest, TypedNumbersAreReadAsTheyWereAlwaysRead) {
  const std::pair<const char*, double> cases[] = {
      {"12.3456789", 12.34567}, {"123456", 12345}, {"-5", 0},   {"", 0},     {"1.2.3", 1.2},
      {".5", 0.5},              {"7abc", 7},       {"42", 42}, {"0.123456789", 0.12345}};
  for (const auto& [typed, read] : cases) EXPECT_DOUBLE_EQ(A::ParseTyped(typed), read) << typed;
}

TEST_F(OcrAreaTest, AStoredAreaOffThePageOrNeverSetIsTheWholePage) {
  struct Case {
    int bx, by, ex, ey;
    PixRect area;
  } const cases[] = {{0, 0, 0, 0, {0, 0, 2480, 3508}},
                     {1200, 2400, 3600, 4800, {300, 600, 900, 1200}},
                     {1200, 0, 12000, 1200, {0, 0, 2480, 3508}},  // end beyond the page
                     {-1200, 0, 1200, 1200, {0, 0, 2480, 3508}}};
  for (const Case& c : cases) {
    StoreArea(c.bx, c.by, c.ex, c.ey);
    A dialog(kA4);
    dialog.OnInitDialog();
    EXPECT_TRUE(Same(dialog.Area(), c.area)) << c.bx << " " << c.ex;
  }
  // OK with the whole page stores it in 1/1200 inch.
  StoreArea(0, 0, 0, 0);
  A dialog(kA4);
  dialog.OnInitDialog();
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("OCRbPosX"), 0);
  EXPECT_EQ(Stored("OCRePosX"), 9920);
  EXPECT_EQ(Stored("OCRePosY"), 14032);
  EXPECT_EQ(Stored("OCR_UNIT"), 0);
}

TEST_F(OcrAreaTest, TypedValuesKeepTheAreaOnThePageAndAtLeast30PixelsWide) {
  struct Case {
    A::Field field;
    const char* typed;
    PixRect area;
  } const cases[] = {{A::kFieldBeginX, "990", {970, 100, 1000, 300}},  // beyond the page: 30 pixels at its edge
                     {A::kFieldBeginX, "800", {800, 100, 1000, 300}},  // the width would leave the page
                     {A::kFieldBeginX, "50", {50, 100, 350, 300}},     // the width is kept
                     {A::kFieldWidth, "10", {100, 100, 130, 300}},
                     {A::kFieldWidth, "5000", {100, 100, 1000, 300}},
                     {A::kFieldLength, "-5", {100, 100, 400, 130}},
                     {A::kFieldBeginY, "790", {100, 770, 400, 800}}};
  for (const Case& c : cases) {
    StoreArea(400, 400, 1600, 1200);  // 100,100 - 400,300 at 300 dpi
    A dialog({1000, 800, 300});
    dialog.OnInitDialog();
    dialog.OnEdit(c.field, c.typed);
    dialog.OnEditApplied(c.field);
    EXPECT_TRUE(Same(dialog.Area(), c.area)) << c.typed << ": " << dialog.Area().left << "," << dialog.Area().top
                                             << " " << dialog.Area().right << "," << dialog.Area().bottom;
  }
}

TEST_F(OcrAreaTest, UnitsShowAndTakeInchesAndMillimetres) {
  StoreArea(1200, 2400, 2400, 3600);  // 300,600 - 600,900
  A dialog(kA4);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Texts(), (std::array<std::string, 4>{"300", "600", "300", "300"}));
  EXPECT_EQ(dialog.UnitSuffix(), "");
  dialog.OnUnitChanged(A::kInches);
  EXPECT_EQ(dialog.Texts(), (std::array<std::string, 4>{"1.00000", "2.00000", "1.00000", "1.00000"}));
  EXPECT_EQ(dialog.UnitSuffix(), "[\"]");
  dialog.OnEdit(A::kFieldWidth, "1.5");
  dialog.OnEditApplied(A::kFieldWidth);
  EXPECT_EQ(dialog.Area().right, 750);
  EXPECT_EQ(dialog.Texts()[A::kFieldWidth], "1.50000");
  dialog.OnUnitChanged(A::kMillimetres);
  EXPECT_EQ(dialog.Texts()[A::kFieldBeginX], "25.400");
  EXPECT_EQ(dialog.UnitSuffix(), GetLocalize().GetMessageText(A::kMillimetreText));
  // Half an inch wide: the area the dialog holds is checked, not the
  // leading digits of "0.50000".
  dialog.OnUnitChanged(A::kInches);
  dialog.OnEdit(A::kFieldWidth, "0.5");
  dialog.OnEditApplied(A::kFieldWidth);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("OCRePosX") - Stored("OCRbPosX"), 600);
  EXPECT_EQ(Stored("OCR_UNIT"), A::kInches);
}

// Inches and millimetres are shown with a '.' and typed with one in the C
// locale and with a decimal comma alike, and what is shown reads back as the
// same area.
TEST_F(OcrAreaTest, UnitsShowAndTakeTheSameNumbersInEveryLocale) {
  const struct {
    int unit;
    const char* typedWidth;
    int right;  // the right edge the typed width gives, from 150
    std::array<std::string, 4> shown;  // 150,300 - 300,600 before the edit
  } rows[] = {
      {A::kInches, "1.5", 600, {"0.50000", "1.00000", "0.50000", "1.00000"}},
      {A::kMillimetres, "25.4", 450, {"12.700", "25.400", "12.700", "25.400"}},
  };
  for (const char* locale : {"C", vd::test::kDecimalCommaLocale}) {
    vd::test::ScopedLocale in(locale);
    ASSERT_TRUE(in.ok());
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(locale) + ", unit " + std::to_string(row.unit));
      StoreArea(600, 1200, 1200, 2400);
      A dialog(kA4);
      dialog.OnInitDialog();
      dialog.OnUnitChanged(row.unit);
      EXPECT_EQ(dialog.Texts(), row.shown);
      EXPECT_DOUBLE_EQ(A::ParseTyped(row.shown[0]), row.unit == A::kInches ? 0.5 : 12.7);
      dialog.OnEdit(A::kFieldWidth, row.typedWidth);
      dialog.OnEditApplied(A::kFieldWidth);
      EXPECT_EQ(dialog.Area().left, 150);
      EXPECT_EQ(dialog.Area().right, row.right);
      // The shown position, typed back as it stands, keeps the area.
      dialog.OnEdit(A::kFieldBeginX, dialog.Texts()[A::kFieldBeginX]);
      dialog.OnEditApplied(A::kFieldBeginX);
      EXPECT_EQ(dialog.Area().left, 150);
      EXPECT_EQ(dialog.Area().right, row.right);
    }
  }
}

TEST_F(OcrAreaTest, OkNeedsEveryValueAndAnAreaOnThePage) {
  StoreArea(1200, 1200, 2400, 2400);
  A dialog(kA4);
  dialog.OnInitDialog();
  dialog.OnEdit(A::kFieldLength, "");
  EXPECT_FALSE(dialog.OnOK());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(A::kTextEmptyEdit));
  EXPECT_EQ(Stored("OCRbPosX"), 1200) << "nothing stored";
  // A click without a drag leaves an empty area: OK stays without a message.
  dialog.SetPage({600, 800, 300}, 300, 400);
  ASSERT_TRUE(dialog.OnButtonDown(50, 50));
  dialog.OnButtonUp(50, 50);
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(boxes_.shown.size(), 1u);
}

// Without a resolution nothing is divided by it: the values stay in
// pixels, and the profile form cannot store 1/1200 inch.
TEST_F(OcrAreaTest, APageWithoutAResolutionStaysInPixels) {
  Store("OCR_UNIT", A::kMillimetres);
  A dialog({1000, 800, 0});
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.UnitsUsable());
  EXPECT_EQ(dialog.Texts(), (std::array<std::string, 4>{"0", "0", "1000", "800"}));
  EXPECT_EQ(dialog.UnitSuffix(), "");
  dialog.OnEdit(A::kFieldWidth, "12.5");
  dialog.OnEditApplied(A::kFieldWidth);
  EXPECT_EQ(dialog.Area().right, 30);
  EXPECT_FALSE(dialog.OnOK());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(A::kTextNoResolution));
  EXPECT_EQ(Stored("OCRePosX"), -12345);
  OCRSettings client{1, 2, 3, 10, 20, 30, 40};
  A clientDialog({1000, 800, 0});
  clientDialog.SetClientParam(&client);
  clientDialog.GetClientParam(&client);
  EXPECT_EQ(client, (OCRSettings{1, 2, 3, 10, 20, 30, 40})) << "the client's area is kept";
  // A page with its own resolution gives the units back.
  A withPage({0, 0, 0});
  withPage.OnInitDialog();
  withPage.SetPage({600, 800, 200}, 300, 400);
  EXPECT_TRUE(withPage.UnitsUsable());
}

TEST_F(OcrAreaTest, ZoomStepsStayBetween10And150Percent) {
  A dialog(kA4);
  dialog.OnInitDialog();
  dialog.SetPage(kA4, 300, 400);
  EXPECT_TRUE(dialog.Fitted());
  EXPECT_EQ(dialog.ZoomPercent(), 11);  // 400 / 3508
  EXPECT_TRUE(dialog.ZoomOutEnabled());
  EXPECT_FALSE(dialog.FitEnabled());
  dialog.ZoomOut();
  EXPECT_EQ(dialog.ZoomPercent(), 10);
  EXPECT_FALSE(dialog.ZoomOutEnabled());
  EXPECT_TRUE(dialog.FitEnabled());
  for (int i = 0; i < 20; ++i) dialog.ZoomIn();
  EXPECT_EQ(dialog.ZoomPercent(), 150);
  EXPECT_FALSE(dialog.ZoomInEnabled());
  EXPECT_TRUE(dialog.ZoomOutEnabled());
  EXPECT_EQ(dialog.ScaledSize(), (std::pair<int, int>{3720, 5262}));
  EXPECT_EQ(dialog.ScrollLimit(), (std::pair<int, int>{3720 - 1 - 301, 5262 - 1 - 401}));
  dialog.SetScroll(99999, -5);
  EXPECT_EQ(dialog.ScrollX(), 3720 - 1 - 301);
  EXPECT_EQ(dialog.ScrollY(), 0);
  dialog.Fit();
  EXPECT_TRUE(dialog.Fitted());
  EXPECT_EQ(dialog.ScrollX(), 0);
  // A page so large that the fit is under 10 percent counts as 10.
  A large({40000, 40000, 300});
  large.OnInitDialog();
  large.SetPage({40000, 40000, 300}, 300, 400);
  large.Fit();
  EXPECT_EQ(large.ZoomPercent(), 10);
  EXPECT_FALSE(large.ZoomOutEnabled());
  EXPECT_TRUE(large.Fitted());
}

TEST_F(OcrAreaTest, DraggingEitherWayGivesTheSameAreaAndReadsIt) {
  std::vector<PixRect> read;
  for (const auto& [from, to] : {std::pair{std::pair{10, 20}, std::pair{110, 220}},
                                  std::pair{std::pair{110, 220}, std::pair{10, 20}}}) {
    A dialog({600, 800, 300});
    dialog.OnInitDialog();
    dialog.SetAreaReader([&](const PixRect& area) {
      read.push_back(area);
      return std::string("text");
    });
    dialog.SetPage({600, 800, 300}, 300, 400);  // fitted at one half
    ASSERT_TRUE(dialog.OnButtonDown(from.first, from.second));
    dialog.OnMouseMove(60, 60);
    dialog.OnButtonUp(to.first, to.second);
    EXPECT_TRUE(Same(dialog.Area(), PixRect{20, 40, 220, 440}));
    EXPECT_EQ(dialog.OcrText(), "text");
    EXPECT_EQ(dialog.Texts(), (std::array<std::string, 4>{"20", "40", "200", "400"}));
    EXPECT_EQ(dialog.PageToPreview(220, 440), (std::pair<int, int>{110, 220}));
  }
  ASSERT_EQ(read.size(), 4u);  // the whole page when shown, then each drag
  EXPECT_TRUE(Same(read[1], PixRect{20, 40, 220, 440}));
  // Outside the frame nothing starts.
  A dialog({600, 800, 300});
  dialog.OnInitDialog();
  dialog.SetPage({600, 800, 300}, 300, 400);
  EXPECT_FALSE(dialog.OnButtonDown(300, 10));
  EXPECT_FALSE(dialog.OnButtonDown(-1, 10));
}

TEST_F(OcrAreaTest, TheClientsRecordComesInAndGoesBackWithoutTheProfile) {
  OCRSettings client{1, A::kMillimetres, 3, 1200, 0, 2400, 1200};
  A dialog(kA4);
  dialog.SetClientParam(&client);
  EXPECT_TRUE(dialog.ClientMode());
  EXPECT_EQ(dialog.Unit(), A::kMillimetres);
  EXPECT_TRUE(Same(dialog.Area(), PixRect{300, 0, 600, 300}));
  dialog.OnEdit(A::kFieldBeginY, "25.4");
  dialog.OnEditApplied(A::kFieldBeginY);
  ASSERT_TRUE(dialog.OnOK());
  OCRSettings back = client;
  dialog.GetClientParam(&back);
  EXPECT_EQ(back.Enable, 1);
  EXPECT_EQ(back.Language, 3);
  EXPECT_EQ(back.BeginX, 1200);
  EXPECT_EQ(back.BeginY, dialog.Area().top * 1200 / 300);
  EXPECT_EQ(Stored("OCRbPosX"), -12345);
  EXPECT_EQ(Stored("OCR_UNIT"), -12345);
}

// Live OCR of a typed area of a 300 dpi page reads what the tesseract
// program reads from the same crop, and nothing from outside the area.
TEST_F(OcrAreaTest, TheAreaReadsWhatTesseractReadsFromTheSameCrop) {
  if (!vd::test::HaveTool("convert") || !vd::test::HaveTool("tesseract"))
    GTEST_SKIP() << "ImageMagick or tesseract is not installed";
  ASSERT_EQ(PixdfltInit(), PIX_OK);
  const std::string tif = (folder_ / "page.tif").string(), crop = (folder_ / "crop.pgm").string();
  vd::test::RunToolChecked({"convert", "-size", "1400x400", "xc:white", "-font",
                            "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "-pointsize", "60",
                            "-fill", "black", "-annotate", "+100+120", "Invoice 20417 paid", "-annotate", "+100+320",
                            "Scanning office Nord", "-monochrome", "-units", "PixelsPerInch", "-density", "300", tif});
  vd::test::RunToolChecked({"convert", tif, "-crop", "1400x200+0+200", "+repage", crop});
  const auto cli = vd::test::RunTool({"tesseract", crop, "stdout", "-l", "eng", "--dpi", "300"});
  ASSERT_TRUE(cli.ok()) << cli.err;
  {
    const LoadedPage page(tif);
    ASSERT_NE(page.get(), nullptr);
    ASSERT_TRUE(OcrLibrary().Load()) << OcrLibrary().LoadError();
    vd::platform::WriteProfileInt("General", "OCRLanguage", 2);
    A dialog({1400, 400, 300});
    dialog.OnInitDialog();
    dialog.SetAreaReader(OcrReaderOf(page.get()));
    dialog.SetPage({1400, 400, 300}, 300, 400);
    EXPECT_NE(vd::test::OcrWords(dialog.OcrText()).find("Invoice 20417 paid"), std::string::npos) << "the whole page first";
    dialog.OnEdit(A::kFieldBeginY, "200");
    dialog.OnEditApplied(A::kFieldBeginY);
    EXPECT_TRUE(Same(dialog.Area(), PixRect{0, 200, 1400, 400}));
    EXPECT_EQ(vd::test::OcrWords(dialog.OcrText()), vd::test::OcrWords(cli.out));
    EXPECT_NE(vd::test::OcrWords(dialog.OcrText()).find("Scanning office Nord"), std::string::npos) << dialog.OcrText();
    EXPECT_EQ(dialog.OcrText().find("Invoice"), std::string::npos);
  }
  OcrLibrary().Unload();
  PixdfltDone();
}

}  // namespace
}  // namespace vorta3
