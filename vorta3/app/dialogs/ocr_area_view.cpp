/*
 * Connects the area dialog's controls to a COCRAreaSettingDialog, which holds the values, while
 * this view only forwards input and redraws. User edits, zoom buttons, scroll bars and mouse drags
 * go into model_, and then ShowTexts, ShowZoom or a repaint of the preview copies the result back
 * out. Painting uses scaled_, a cached picture of page_ that ShowZoom renders again when the
 * model's scaled size changes. A preview scan replaces page_, so the reader, the cached picture
 * and the geometry have to be renewed together. OcrAreaDialogOver wraps model, page and view into
 * the callback that the OCR settings run.
 */
#include "vorta3/app/dialogs/ocr_area_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <vector>

#include "vorta3/app/dialogs/page_scan_dialogs.h"
#include "vorta3/app/views/page_painter.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_preview.h"

namespace vorta3 {

using A = COCRAreaSettingDialog;

namespace {

// The order matters: the index in this array is cast to A::Field and also picks the entry of
// model_.Texts(), so all three must agree.
constexpr std::array<int, 4> kEdits{A::kBeginX, A::kBeginY, A::kWidth, A::kLength};
constexpr std::array<int, 4> kUnitLabels{A::kBeginXUnit, A::kBeginYUnit, A::kWidthUnit, A::kLengthUnit};

// The values start at 0, so a query that writes nothing gives 0 instead of an indeterminate
// number. One resolution serves the whole page.
OcrAreaGeometry GeometryOf(PIXM_PAGE page) {
  intptr_t w = 0, h = 0, dpi = 0;
  VorPixmPageGet(page, 256, &w);
  VorPixmPageGet(page, 257, &h);
  VorPixmPageGet(page, 282, &dpi);
  return {static_cast<int>(w), static_cast<int>(h), static_cast<int>(dpi)};
}

}  // namespace

// Model and page are only referred to, so both must outlive the view.
COCRAreaSettingView::COCRAreaSettingView(COCRAreaSettingDialog& model, PIXM_PAGE page, QWidget* owner)
    : CVortaDialog(A::kTemplate, owner), model_(model), page_(page) {}

// Fills the controls from the model first and connects most signals afterwards, so that setting up
// does not count as user input.
void COCRAreaSettingView::OnInitDialog() {
  setWindowTitle(Text(A::kCaptionText));
  const std::pair<int, int> texts[] = {{A::kGroup, A::kGroupText},         {A::kBeginXLabel, A::kBeginXText},
                                       {A::kBeginYLabel, A::kBeginYText},  {A::kWidthLabel, A::kWidthText},
                                       {A::kLengthLabel, A::kLengthText},  {A::kUnitLabel, A::kUnitText},
                                       {A::kPreviewButton, A::kPreviewText}, {A::kFitButton, A::kFitText},
                                       {A::kZoomInButton, A::kZoomInText}, {A::kZoomOutButton, A::kZoomOutText},
                                       {IDOK, 83},                         {IDCANCEL, 82}};
  for (const auto& [id, text] : texts) SetControlText(id, text);
  auto* units = ControlAs<QComboBox>(A::kUnitList);
  for (int text : A::kUnitTexts) units->addItem(Text(text));
  // Must come before Unit() and UnitsUsable() are read for the unit list.
  model_.OnInitDialog();
  units->setCurrentIndex(model_.Unit());
  units->setEnabled(model_.UnitsUsable());
  model_.SetAreaReader(OcrReaderOf(page_));
  QWidget* preview = Control(A::kPreview);
  // The frame's size goes in with the page, since zoom and scroll limits depend on both. With no
  // page this is skipped, and ShowZoom and PaintPreview test HasPage() for that case.
  if (page_ != nullptr) model_.SetPage(GeometryOf(page_), preview->width(), preview->height());
  connect(ControlAs<QPushButton>(A::kPreviewButton), &QPushButton::clicked, this, [this] { OnPreviewScan(); });
  // The preview has no class of its own here: its painting and mouse handling reach eventFilter
  // through this call.
  preview->installEventFilter(this);
  // Without tracking, moves arrive only while a button is held, and the cursor would not be
  // refreshed between drags.
  preview->setMouseTracking(true);
  for (size_t i = 0; i < kEdits.size(); ++i) {
    auto* edit = ControlAs<QLineEdit>(kEdits[i]);
    const auto field = static_cast<A::Field>(i);
    // textEdited is sent for typing but not for setText, so ShowTexts can rewrite the fields
    // without feeding its own text back to the model.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& t) { model_.OnEdit(field, t.toStdString()); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
      // editingFinished also comes when the focus merely leaves the field. The modified flag keeps
      // an untouched field from being applied again.
      if (!edit->isModified()) return;
      edit->setModified(false);
      model_.OnEditApplied(field);
      ShowTexts();
      Control(A::kPreview)->update();
    });
  }
  // Connected after setCurrentIndex above, so the initial selection is not taken for a change of
  // unit.
  connect(units, &QComboBox::currentIndexChanged, this, [this](int unit) {
    model_.OnUnitChanged(unit);
    ShowTexts();
  });
  connect(ControlAs<QPushButton>(A::kZoomInButton), &QPushButton::clicked, this, [this] {
    model_.ZoomIn();
    ShowZoom();
  });
  connect(ControlAs<QPushButton>(A::kZoomOutButton), &QPushButton::clicked, this, [this] {
    model_.ZoomOut();
    ShowZoom();
  });
  connect(ControlAs<QPushButton>(A::kFitButton), &QPushButton::clicked, this, [this] {
    model_.Fit();
    ShowZoom();
  });
  for (int id : {A::kHScroll, A::kVScroll}) {
    auto* bar = ControlAs<QScrollBar>(id);
    bar->setSingleStep(A::kLineStep);
    bar->setPageStep(A::kPageStep);
    // Either bar sends both positions, because SetScroll takes the pair.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      model_.SetScroll(ControlAs<QScrollBar>(A::kHScroll)->value(), ControlAs<QScrollBar>(A::kVScroll)->value());
      Control(A::kPreview)->update();
    });
  }
  // Also renders the first scaled picture, so it has to run once even if nothing is zoomed.
  ShowZoom();
  ShowTexts();
}

void COCRAreaSettingView::OnPreviewScan() {
  PIXM_PAGE scanned = nullptr;
  // A failed scan leaves the page shown before.
  if (ScanPreviewPage(scanned) < 0) return;
  // Frees the page of an earlier preview scan, if there was one. The caller's page is never put
  // into scanned_, so it is not freed here; page_ must be redirected at once because it may still
  // point at the freed page.
  scanned_.reset(scanned);
  page_ = scanned;
  // The old reader was made from the previous page, which may be gone by now.
  model_.SetAreaReader(OcrReaderOf(page_));
  // ShowZoom compares sizes only. If the new page scaled to the same size, say 267 x 400 again,
  // the old picture would stay on screen without this reset.
  scaled_ = QImage();
  QWidget* preview = Control(A::kPreview);
  model_.SetPage(GeometryOf(page_), preview->width(), preview->height());
  ShowZoom();
  ShowTexts();
}

// Rewrites fields, unit labels and OCR text from the model, and clears the modified flags so that
// leaving a field later does not apply it again.
void COCRAreaSettingView::ShowTexts() {
  for (size_t i = 0; i < kEdits.size(); ++i) {
    auto* edit = ControlAs<QLineEdit>(kEdits[i]);
    edit->setText(QString::fromStdString(model_.Texts()[i]));
    edit->setModified(false);
  }
  for (int id : kUnitLabels) ControlAs<QLabel>(id)->setText(QString::fromStdString(model_.UnitSuffix()));
  ControlAs<QPlainTextEdit>(A::kOcrText)->setPlainText(QString::fromStdString(model_.OcrText()));
}

// Brings buttons, scroll bars and the cached picture in line with the model after a change of zoom
// or page. Plain scrolling does not come through here, as it needs only a repaint.
void COCRAreaSettingView::ShowZoom() {
  Control(A::kZoomInButton)->setEnabled(model_.HasPage() && model_.ZoomInEnabled());
  Control(A::kZoomOutButton)->setEnabled(model_.HasPage() && model_.ZoomOutEnabled());
  Control(A::kFitButton)->setEnabled(model_.HasPage() && model_.FitEnabled());
  const auto [limitX, limitY] = model_.ScrollLimit();
  for (const auto& [id, limit, value] : {std::tuple{A::kHScroll, limitX, model_.ScrollX()},
                                         std::tuple{A::kVScroll, limitY, model_.ScrollY()}}) {
    auto* bar = ControlAs<QScrollBar>(id);
    // Unblocked, setRange or setValue could send valueChanged halfway through the loop, and the
    // model would receive one new position together with the other bar's old one.
    const QSignalBlocker block(bar);
    bar->setRange(0, limit);
    bar->setValue(value);
  }
  const auto [sw, sh] = model_.ScaledSize();
  // An empty scaled_ has size 0 x 0, so it differs from any real size and is rendered.
  if (page_ != nullptr && (scaled_.width() != sw || scaled_.height() != sh)) scaled_ = Page2BitMapFit(page_, {sw, sh});
  Control(A::kPreview)->update();
}

void COCRAreaSettingView::PaintPreview() {
  QWidget* preview = Control(A::kPreview);
  QPainter painter(preview);
  painter.fillRect(preview->rect(), palette().window());
  if (!model_.HasPage() || scaled_.isNull()) return;
  // The offset is negative because scrolling moves the page the other way: at ScrollX 50, column
  // 50 of the picture lands on the frame's left edge.
  painter.drawImage(-model_.ScrollX(), -model_.ScrollY(), scaled_);
  // The band over the page, kept inside the frame.
  const PixRect& band = model_.Band();
  auto [x1, y1] = model_.PageToPreview(band.left, band.top);
  auto [x2, y2] = model_.PageToPreview(band.right, band.bottom);
  const int w = preview->width(), h = preview->height();
  const QRect outline(QPoint(std::clamp(x1, 0, w), std::clamp(y1, 0, h)), QPoint(std::clamp(x2, 0, w), std::clamp(y2, 0, h)));
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  // Normalizing covers a band whose right or bottom edge comes before its left or top one.
  painter.drawRect(outline.normalized());
}

// Returning true ends the handling of an event, so the preview widget does not process it as well.
// Everything not handled here goes on to CVortaDialog.
bool COCRAreaSettingView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Control(A::kPreview)) return CVortaDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint:
      PaintPreview();
      return true;
    case QEvent::MouseButtonPress: {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // The model decides whether the press changes anything to be drawn; a repaint follows only
      // then.
      if (model_.OnButtonDown(at.x(), at.y())) Control(A::kPreview)->update();
      return true;
    }
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      Control(A::kPreview)->setCursor(model_.Dragging() ? Qt::CrossCursor : Qt::ArrowCursor);
      if (model_.Dragging()) {
        model_.OnMouseMove(at.x(), at.y());
        Control(A::kPreview)->update();
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      // A release that ends no drag must not touch the area or the texts.
      if (!model_.Dragging()) return true;
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      model_.OnButtonUp(at.x(), at.y());
      // The values and the OCR text are shown anew only at the end of the drag; while it lasts,
      // just the preview is repainted.
      ShowTexts();
      Control(A::kPreview)->update();
      return true;
    }
    default: return CVortaDialog::eventFilter(watched, event);
  }
}

// The returned function keeps its own copy of the reference and loads the page anew on each run.
// `owner` is kept as a bare pointer and must still exist when the function runs.
COCRSettingDialog::AreaDialog OcrAreaDialogOver(QWidget* owner, std::string pageReference) {
  return [owner, pageReference = std::move(pageReference)](int& unit, OcrArea& area, bool clientMode) {
    // Has to stay alive until DoModal returns, because the view holds only the handle.
    const LoadedPage page(pageReference);
    COCRAreaSettingDialog dialog;
    // The two zeros are Enable and Language, which the area dialog's caller does not take back.
    OCRSettings record{0, unit, 0, area.beginX, area.beginY, area.endX, area.endY};
    if (clientMode) dialog.SetClientParam(&record);
    // Leaving here keeps the caller's unit and area as they were.
    if (COCRAreaSettingView(dialog, page.get(), owner).DoModal() != IDOK) return false;
    // The profile form has stored the area itself; both forms hand it back.
    dialog.GetClientParam(&record);
    unit = record.Unit;
    area = {record.BeginX, record.BeginY, record.EndX, record.EndY};
    return true;
  };
}

}  // namespace vorta3
