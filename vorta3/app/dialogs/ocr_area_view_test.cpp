// The OCR area on an off-screen display, over a page made by the test: the
// preview shows the page, a drag draws the area and the values follow, OK
// stores it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/ocr_area_view.h"
#include "vorta3/app/dialogs/page_scan_dialogs.h"

namespace vorta3 {
namespace {

using A = COCRAreaSettingDialog;

void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

using OcrAreaViewTest = dialog_testing::KitDialogTest;

TEST_F(OcrAreaViewTest, ADragOverThePreviewSetsTheAreaAndOkStoresIt) {
  dialog_testing::RecordingBoxes boxes;
  // A 40 x 60 page fitted into the 300 x 400 frame: its height limits it, so
  // 400 preview pixels are 60 page pixels either way.
  const LoadedPage page(dialog_testing::MultiPageTiff(folder_, 1)[0]);
  ASSERT_NE(page.get(), nullptr);
  A model({40, 60, 300});
  COCRAreaSettingView view(model, page.get());
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    for (int id : {A::kBeginX, A::kBeginY, A::kWidth, A::kLength, A::kUnitList, A::kOcrText, A::kPreview, A::kHScroll,
                   A::kVScroll, A::kPreviewButton, A::kFitButton, A::kZoomInButton, A::kZoomOutButton, IDOK, IDCANCEL})
      EXPECT_NE(d.Control(id), nullptr) << id;
    EXPECT_EQ(d.ControlAs<QLineEdit>(A::kWidth)->text(), "40") << "the whole page";
    EXPECT_FALSE(d.Control(A::kFitButton)->isEnabled());
    QWidget* preview = d.Control(A::kPreview);
    Mouse(preview, QEvent::MouseButtonPress, QPoint(200, 200));
    Mouse(preview, QEvent::MouseMove, QPoint(100, 100));
    Mouse(preview, QEvent::MouseButtonRelease, QPoint(20, 20));
    EXPECT_EQ(d.ControlAs<QLineEdit>(A::kBeginX)->text(), "3");
    EXPECT_EQ(d.ControlAs<QLineEdit>(A::kWidth)->text(), "27");
    EXPECT_FALSE(d.Control(A::kZoomInButton)->isEnabled()) << "already above 150 percent";
    Click(d, A::kZoomOutButton);
    EXPECT_TRUE(d.Control(A::kFitButton)->isEnabled());
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Stored("OCRbPosX"), 3 * 1200 / 300);
  EXPECT_EQ(Stored("OCRePosX"), 30 * 1200 / 300);
}

}  // namespace
}  // namespace vorta3
