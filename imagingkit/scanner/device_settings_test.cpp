// The scanners' own settings dialogs: SANE's frontend tester shows its
// options as SANE front ends do and the scanned page follows what was set;
// the settings travel with the tag file; Cancel puts everything back; the
// SimScanner's dialog sets colour, resolution and paper; and the window
// itself, worked off-screen as a user works it.
#include "imagingkit/scanner/device_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner/device_settings_view.h"
#include "imagingkit/scanner/sane_device.h"
#include "imagingkit/scanner/sane_settings.h"
#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "testing/number_locale.h"

namespace vd::scanner {
namespace {

using vd::pixkit::testing::Sink;
using Kind = DeviceSetting::Kind;

// What a user does in the dialog, as a script; its answer is OK or Cancel.
using Script = std::function<bool(DeviceSettingsDialog&)>;

class ScannerDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(RegisterScannerDrivers(), PIX_OK);
    vd::pixkit::testing::RegisterTestSink();
    Sink() = {};
  }
  void TearDown() override {
    SetSettingsPresenter({});
    if (scanner_.entry) PixDrvUnloadPipe(&scanner_);
    if (sink_.entry) PixDrvUnload(&sink_);
    PixdfltDone();
  }
  void Load(const char* driver) {
    ASSERT_EQ(PixDrvLoad(0, driver, &scanner_), PIX_OK);
    ASSERT_EQ(PixDrvInitialize(&scanner_, driver, nullptr), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink_), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
  }
  // Opens the driver's dialog with the user's script.
  pix_status Dialog(Script script) {
    SetSettingsPresenter([script](DeviceSettingsDialog& d, intptr_t) { return script(d); });
    return PixDrvSend(&scanner_, PIXMSG_DRVSETDIALOG, 0, 14);
  }
  intptr_t Tag(uint16_t tag) {
    intptr_t v = -1;
    EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGGETLONG, tag, reinterpret_cast<intptr_t>(&v)), PIX_OK) << tag;
    return v;
  }
  // One page scanned (the flatbed ends its batch after it).
  const vd::pixkit::testing::SinkPage& Scan() {
    Sink() = {};
    EXPECT_EQ(PixRunZone(&scanner_, nullptr, 8192), PIX_OK);
    PixRunZone(&scanner_, nullptr, 8192);
    EXPECT_FALSE(Sink().pages.empty());
    static const vd::pixkit::testing::SinkPage none{};
    return Sink().pages.empty() ? none : Sink().pages.front();
  }
  static bool Edit(DeviceSettingsDialog& d, const std::string& key, const std::string& value) {
    bool layout = false;
    std::string message;
    const bool taken = d.Edit(key, value, layout, message);
    EXPECT_TRUE(taken) << key << "=" << value << ": " << message;
    return taken;
  }
  static bool AllZero(const std::vector<uint8_t>& data) {
    return std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; });
  }

  PixDrvHandle scanner_{}, sink_{};
};

class SaneDialogTest : public ScannerDialogTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing::UseProjectSaneConfig()); }
  void SetUp() override {
    ScannerDialogTest::SetUp();
    Load("sane:test:0");
    // The tester keeps its options while SANE runs: every case starts alike.
    ASSERT_EQ(Dialog([](DeviceSettingsDialog& d) {
                return Edit(d, "mode", "Gray") && Edit(d, "depth", "8") && Edit(d, "source", "Flatbed") &&
                       Edit(d, "resolution", "50") && Edit(d, "test-picture", "Solid black");
              }),
              PIX_OK);
  }
};

TEST_F(SaneDialogTest, OptionsShowAsSaneFrontEndsShowThemAndTheScanFollows) {
  ASSERT_EQ(Dialog([](DeviceSettingsDialog& d) {
              const auto& rows = d.Settings();
              const bool has_group = std::any_of(rows.begin(), rows.end(), [](const DeviceSetting& s) {
                return s.kind == Kind::group && s.title == "Geometry";
              });
              EXPECT_TRUE(has_group);
              const DeviceSetting* res = d.Find("resolution");
              EXPECT_TRUE(res && res->kind == Kind::number && res->minimum == 1 && res->maximum == 1200 &&
                          res->unit == "dpi");
              const DeviceSetting* mode = d.Find("mode");
              EXPECT_TRUE(mode && mode->kind == Kind::choice && mode->value == "Gray");
              // 16-bit samples are not offered: the pages carry 1 or 8.
              const DeviceSetting* depth = d.Find("depth");
              EXPECT_TRUE(depth && depth->choices == (std::vector<std::string>{"1", "8"}));
              const DeviceSetting* hand = d.Find("hand-scanner");
              EXPECT_TRUE(hand && hand->kind == Kind::toggle && hand->value == "0");
              // Three-pass scanning is there only in colour: greyed in grey.
              const DeviceSetting* three = d.Find("three-pass");
              EXPECT_TRUE(three && !three->active);
              EXPECT_TRUE(Edit(d, "mode", "Color"));
              three = d.Find("three-pass");
              EXPECT_TRUE(three && three->active);
              // A value the device refuses is told, and the old one stays.
              bool layout = false;
              std::string message;
              EXPECT_FALSE(d.Edit("resolution", "lots", layout, message));
              EXPECT_FALSE(message.empty());
              EXPECT_EQ(d.Find("resolution")->value, "50");
              // The value the device took is what the dialog shows: the
              // tester's resolution goes in whole steps.
              EXPECT_TRUE(Edit(d, "resolution", "100.4"));
              EXPECT_EQ(d.Find("resolution")->value, "100");
              EXPECT_TRUE(Edit(d, "test-picture", "Color pattern"));
              return true;
            }),
            PIX_OK);
  // The program's tags follow the dialog.
  EXPECT_EQ(Tag(TAG_SAMPLESPERPIXEL), 3);
  EXPECT_EQ(Tag(TAG_XRESOLUTION), 100);
  const auto& page = Scan();
  EXPECT_EQ(page.start.samples_per_pixel, 3);
  EXPECT_EQ(page.start.x_resolution.numerator, 100);
  EXPECT_NEAR(page.start.width, 315, 1);  // 80 mm at 100 dpi
  EXPECT_FALSE(AllZero(page.data)) << "the colour pattern, not the black page";
}

TEST_F(SaneDialogTest, SettingsTravelWithTheTagFileAndCancelPutsThemBack) {
  const std::filesystem::path ini = std::filesystem::path(std::getenv("VORTADESK_HOME")) / "dialog-tags.dat";
  std::filesystem::remove(ini);
  // A resolution between the common ones, and a picture no tag stands for.
  ASSERT_EQ(Dialog([](DeviceSettingsDialog& d) {
              return Edit(d, "resolution", "137") && Edit(d, "test-picture", "Solid white");
            }),
            PIX_OK);
  EXPECT_EQ(Tag(TAG_XRESOLUTION), 137);
  // Cancel: nothing of what was changed stays.
  ASSERT_EQ(Dialog([](DeviceSettingsDialog& d) {
              Edit(d, "mode", "Color");
              Edit(d, "resolution", "300");
              Edit(d, "test-picture", "Solid black");
              return false;
            }),
            PIX_OK);
  EXPECT_EQ(Tag(TAG_SAMPLESPERPIXEL), 1);
  EXPECT_EQ(Tag(TAG_XRESOLUTION), 137);
  const auto& kept = Scan();
  EXPECT_EQ(kept.start.x_resolution.numerator, 137);
  ASSERT_FALSE(kept.data.empty());
  EXPECT_EQ(kept.data[0], 0xFF) << "still the white picture";

  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGSAVEFILE, reinterpret_cast<intptr_t>("sane:test:0"),
                       reinterpret_cast<intptr_t>(ini.c_str())),
            PIX_OK);
  // Changed since, then read back from the file.
  ASSERT_EQ(Dialog([](DeviceSettingsDialog& d) {
              return Edit(d, "resolution", "75") && Edit(d, "test-picture", "Solid black");
            }),
            PIX_OK);
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGRESTOREFILE, reinterpret_cast<intptr_t>("sane:test:0"),
                       reinterpret_cast<intptr_t>(ini.c_str())),
            PIX_OK);
  EXPECT_EQ(Tag(TAG_XRESOLUTION), 137);
  const auto& restored = Scan();
  EXPECT_EQ(restored.start.x_resolution.numerator, 137);
  ASSERT_FALSE(restored.data.empty());
  EXPECT_EQ(restored.data[0], 0xFF);
  // A tag set by the program afterwards still wins over the dialog's value.
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGSETLONG, TAG_XRESOLUTION, 150), PIX_OK);
  EXPECT_EQ(Scan().start.x_resolution.numerator, 150);
}

TEST_F(ScannerDialogTest, WithoutAWindowTheDriverSaysItHasNoDialog) {
  Load("SimScanner");
  SetSettingsPresenter({});
  EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVSETDIALOG, 0, 14), PIX_ERR_UNSUPPORTED);
  EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVCONFIGURE, 0, 0), PIX_ERR_UNSUPPORTED);
}

TEST_F(ScannerDialogTest, SimScannerSetsColourResolutionAndPaper) {
  std::string error;
  ASSERT_EQ(RegisterSimScannerScript("SIMDIALOG", "sheets 3 kind=bw\n", &error), PIX_OK) << error;
  Load("SIMDIALOG");
  ASSERT_EQ(Dialog([](DeviceSettingsDialog& d) {
              // Bilevel pages at first, with their halftone choice.
              EXPECT_EQ(d.Find("mode")->value, "Black and white");
              EXPECT_TRUE(d.Find("dither")->active);
              EXPECT_FALSE(d.Find("compression")->active);
              EXPECT_TRUE(Edit(d, "mode", "Colour"));
              EXPECT_FALSE(d.Find("dither")->active);
              return Edit(d, "resolution", "150") && Edit(d, "page-size", "A5") && Edit(d, "brightness", "140");
            }),
            PIX_OK);
  auto page = Scan();
  EXPECT_EQ(page.start.samples_per_pixel, 3);
  EXPECT_EQ(page.start.bits_per_sample, 8);
  EXPECT_EQ(page.start.x_resolution.numerator, 150);
  EXPECT_NEAR(page.start.width, 874, 1);  // 148 mm at 150 dpi
  EXPECT_EQ(Tag(TAG_BRIGHTNESS), 140);
  // Cancel keeps the colour pages.
  ASSERT_EQ(Dialog([](DeviceSettingsDialog& d) {
              Edit(d, "mode", "Grey");
              Edit(d, "resolution", "300");
              return false;
            }),
            PIX_OK);
  EXPECT_EQ(Tag(TAG_SAMPLESPERPIXEL), 3);
  EXPECT_EQ(Tag(TAG_XRESOLUTION), 150);
}

TEST(DeviceValuesText, RoundTripsAndSkipsWhatIsMalformed) {
  const DeviceValues values{{"mode", "Color"}, {"odd;key", "a=b%c\nd"}, {"empty", ""}};
  const std::string text = EncodeValues(values);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(DecodeValues(text), values);
  const DeviceValues some = DecodeValues("=x;a=1;b=%4;c=%zz;d=%41;noequals");
  EXPECT_EQ(some, (DeviceValues{{"a", "1"}, {"d", "A"}}));
  EXPECT_EQ(DecodeValues("a=1;b=2;c=3", 2).size(), 2u);
  EXPECT_EQ(NumberText(300.0, 2), "300");
  EXPECT_EQ(NumberText(2.5, 2), "2.5");
  EXPECT_EQ(NumberText(-0.001, 2), "0");
}

// The window, worked off-screen as a user works it: through the driver's
// request, the tester's options are changed in the editors and the page
// follows.
class SettingsWindowTest : public SaneDialogTest {
 protected:
  static void SetUpTestSuite() {
    SaneDialogTest::SetUpTestSuite();
    static int argc = 1;
    static char name[] = "device_settings_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  // Opens the dialog through the driver and does `act` on the window.
  pix_status WithWindow(const std::function<void(DeviceSettingsView&)>& act) {
    InstallSettingsWindow();
    QTimer::singleShot(0, [act] {
      auto* view = dynamic_cast<DeviceSettingsView*>(QApplication::activeModalWidget());
      if (!view) {
        ADD_FAILURE() << "no settings window in front";
        return;
      }
      act(*view);
      QTimer::singleShot(2000, [view] {
        if (QApplication::activeModalWidget() != view) return;
        ADD_FAILURE() << "the settings window stayed open";
        view->reject();
      });
    });
    return PixDrvSend(&scanner_, PIXMSG_DRVSETDIALOG, 0, 14);
  }
};

TEST_F(SettingsWindowTest, EditorsChangeTheScannerAndGreyWhatIsInactive) {
  ASSERT_EQ(WithWindow([](DeviceSettingsView& view) {
              auto* mode = qobject_cast<QComboBox*>(view.Editor("mode"));
              auto* three = view.Editor("three-pass");
              ASSERT_TRUE(mode && three);
              EXPECT_FALSE(three->isEnabled());
              mode->setCurrentText("Color");
              QCoreApplication::sendPostedEvents();  // the window is built anew for colour
              three = view.Editor("three-pass");
              ASSERT_TRUE(three);
              EXPECT_TRUE(three->isEnabled());
              auto* res = qobject_cast<QDoubleSpinBox*>(view.Editor("resolution"));
              auto* picture = qobject_cast<QComboBox*>(view.Editor("test-picture"));
              ASSERT_TRUE(res && picture);
              res->setValue(120);
              picture->setCurrentText("Color pattern");
              EXPECT_TRUE(view.Message().isEmpty()) << view.Message().toStdString();
              view.accept();
            }),
            PIX_OK);
  const auto& page = Scan();
  EXPECT_EQ(page.start.samples_per_pixel, 3);
  EXPECT_EQ(page.start.x_resolution.numerator, 120);
  EXPECT_FALSE(AllZero(page.data));
  // Cancel in the window puts it back.
  ASSERT_EQ(WithWindow([](DeviceSettingsView& view) {
              qobject_cast<QDoubleSpinBox*>(view.Editor("resolution"))->setValue(300);
              view.reject();
            }),
            PIX_OK);
  EXPECT_EQ(Tag(TAG_XRESOLUTION), 120);
}

// A device with one number of two places, as a gamma value is.
class GammaDevice final : public DeviceSettings {
 public:
  std::string Title() const override { return "gamma"; }
  std::vector<DeviceSetting> Read() override {
    DeviceSetting s;
    s.key = "gamma";
    s.title = "Gamma";
    s.minimum = 0.1;
    s.maximum = 4;
    s.step = 0.01;
    s.decimals = 2;
    s.value = value;
    return {s};
  }
  pix_status Change(const std::string&, const std::string& text, bool& reload) override {
    value = text;
    reload = false;
    return PIX_OK;
  }
  std::string value = "1.8";
};

// A setting with places after the point is shown, typed and kept with a
// '.' in the C locale and with a decimal comma alike.
TEST_F(SettingsWindowTest, NumbersShowAndTypeWithAPointInEveryLocale) {
  const QLocale before;
  for (const char* locale : {"C", vd::test::kDecimalCommaLocale}) {
    SCOPED_TRACE(locale);
    vd::test::ScopedLocale in(locale);
    ASSERT_TRUE(in.ok());
    QLocale::setDefault(std::string_view(locale) == "C" ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberText(2.5, 2), "2.5");
    GammaDevice device;
    DeviceSettingsDialog dialog(device);
    DeviceSettingsView view(dialog);
    auto* gamma = qobject_cast<QDoubleSpinBox*>(view.Editor("gamma"));
    ASSERT_TRUE(gamma);
    EXPECT_EQ(gamma->text().toStdString(), "1.80");
    EXPECT_DOUBLE_EQ(gamma->valueFromText(QStringLiteral("2.25")), 2.25);
    gamma->setValue(gamma->valueFromText(QStringLiteral("2.25")));
    EXPECT_EQ(device.value, "2.25");
  }
  QLocale::setDefault(before);
}

// The program's page comes with the request and is shown beside the
// settings, drawn through the program's callback; it is the program's for
// that one dialog.
struct FakePreview {
  static inline int begun = 0, ended = 0;
  static int32_t Call(uint32_t request, void* data, PIXM_PAGE) {
    switch (request & 0xFFFF) {
      case PIX_PREVIEW_BEGIN: ++begun; return 0;
      case PIX_PREVIEW_END: ++ended; return 0;
      case PIX_PREVIEW_QUERY:
        *static_cast<int32_t*>(data) = (request >> 16) == TAG_IMAGEWIDTH ? 100 : 200;
        return 0;
      case PIX_PREVIEW_SET: return 0;
      case PIX_PREVIEW_PAINT: {
        const auto* paint = static_cast<const PixPreviewPaint*>(data);
        for (int32_t y = paint->dest.top; y < paint->dest.bottom; ++y)
          for (int32_t x = paint->dest.left; x < paint->dest.right; ++x)
            paint->surface->pixels[y * (paint->surface->stride / 4) + x] = 0xFFFF0000u;
        return 0;
      }
      default: return -1;
    }
  }
};

TEST_F(SettingsWindowTest, ThePagePreviewIsShownBesideTheSettings) {
  int page_stand_in = 0;
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVPREVIEW, reinterpret_cast<intptr_t>(&FakePreview::Call),
                       reinterpret_cast<intptr_t>(&page_stand_in)),
            PIX_OK);
  QImage shown;
  ASSERT_EQ(WithWindow([&](DeviceSettingsView& view) {
              if (auto* label = view.findChild<QLabel*>("preview")) shown = label->pixmap().toImage();
              view.reject();
            }),
            PIX_OK);
  ASSERT_FALSE(shown.isNull()) << "no preview";
  EXPECT_EQ(shown.size(), QSize(160, 320)) << "100 x 200 fitted whole into the preview's box";
  EXPECT_EQ(shown.pixel(80, 160), 0xFFFF0000u);
  EXPECT_EQ(FakePreview::begun, 1);
  EXPECT_EQ(FakePreview::ended, 1);
  // The next dialog has no page unless the program gives one again.
  bool again = true;
  ASSERT_EQ(WithWindow([&](DeviceSettingsView& view) {
              again = view.findChild<QLabel*>("preview") != nullptr;
              view.reject();
            }),
            PIX_OK);
  EXPECT_FALSE(again);
}

}  // namespace
}  // namespace vd::scanner
