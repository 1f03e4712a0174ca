// The multi-stream dialog on screen.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/multi_stream_view.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using MultiStreamViewTest = QtDialogTest;

// Gives fixed lists in place of a scanner's answers, so the choices in the dialog don't depend on
// a device. The dither and colour functions leave their arguments untouched.
StreamScanner FakeScanner() {
  StreamScanner s;
  s.imageTypes = [](std::vector<uint16_t>& list) { list = {0x1100, 0x1800, 0x3800}; };
  s.resolutions = [](std::vector<uint16_t>& list) { list = {200, 300}; };
  s.dropOuts = [](std::vector<uint16_t>& list) { list = {0, 1}; };
  s.dithers = [](std::vector<std::string>&) {};
  s.imageTypeName = [](uint16_t) { return std::string("other"); };
  s.pdfCanCreate = [] { return true; };
  s.customColour = [](int, int&, int&) {};
  return s;
}

TEST_F(MultiStreamViewTest, UsingTheSecondImageOpensOutputTwoAndOkStoresIt) {
  CMultiStreamDialog model("scan", FakeScanner());
  CMultiStreamView view(model);
  // The second function works on the dialog while it is open; its click on OK at the end is what
  // lets DoModal() return.
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), CVortaDialog::Text(334));
    // Four image pages and two file pages, the use boxes only on the secondary images.
    const auto boxes = d.findChildren<QCheckBox*>();
    // findChildren() also returns hidden boxes, so only the visible ones are counted.
    int shown = 0;
    QCheckBox* secondFront = nullptr;
    for (QCheckBox* box : boxes)
      if (box->isVisible()) {
        ++shown;
        if (box->text() == CVortaDialog::Text(400)) secondFront = box;
      }
    EXPECT_EQ(shown, 2);
    ASSERT_NE(secondFront, nullptr);
    // Reading the model before and after the click shows that the change went through the page's
    // callback and the dialog's rules to output 2.
    EXPECT_FALSE(model.File(2).m_bEnabled);
    secondFront->click();
    EXPECT_TRUE(model.File(2).m_bEnabled);
    d.ControlAs<QPushButton>(IDOK)->click();
  });
  EXPECT_EQ(result, IDOK);
  // The default of 0 differs from the expected 1, so a value that was never written would fail
  // here.
  EXPECT_EQ(vd::platform::GetProfileInt("MultiStream", "Use_2", 0), 1);
}

}  // namespace
}  // namespace vorta3
