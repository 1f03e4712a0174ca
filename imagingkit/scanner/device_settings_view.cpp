/*
 * Shows a scanner's settings as a modal Qt window and carries each edit straight to the device.
 * The constructor lays out a scroll area, the optional page preview, a line for refusals and the
 * OK and Cancel buttons, then builds one editor per setting. An edit goes through OnEdit to the
 * DeviceSettingsDialog, and the editors are then refilled from what that dialog holds, or built
 * anew when the layout changed. Two flags keep the editors' signals from reaching the device while
 * values are being filled in or a rebuild is waiting. The window only reports OK or Cancel; it
 * does not put values back itself.
 */
#include "imagingkit/scanner/device_settings_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vd::scanner {
namespace {

// Characters a list of choices shows at least.
constexpr int kChoiceWidth = 16;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString LabelText(const DeviceSetting& s) {
  return s.unit.empty() ? Q(s.title) : Q(s.title) + " (" + Q(s.unit) + ")";
}

// The box the preview page is fitted into.
constexpr int kPreviewWidth = 240, kPreviewHeight = 320;

// The program's page drawn through its callback, whole and in its shape,
// fitted into `box`; null when the program has no page to show.
QImage PreviewImage(const DevicePreview& preview, QSize box) {
  // One request to the program: the request code and tag are packed into a single number, and a
  // negative answer means failure.
  const auto call = [&](uint16_t what, uint16_t tag, void* data) {
    return preview.callback(PixPreviewRequest(what, tag), data, preview.page);
  };
  // A refused BEGIN returns without END; once BEGIN succeeds, every path below runs through to the
  // END call.
  if (call(PIX_PREVIEW_BEGIN, 0, nullptr) < 0) return {};
  int32_t width = 0, length = 0;
  QImage image;
  if (call(PIX_PREVIEW_QUERY, TAG_IMAGEWIDTH, &width) >= 0 && call(PIX_PREVIEW_QUERY, TAG_IMAGELENGTH, &length) >= 0 &&
      width > 0 && length > 0) {
    // The smaller ratio keeps the whole page inside the box: 100 x 200 in 240 x 320 gives min(2.4,
    // 1.6) = 1.6, so the image is 160 x 320.
    const double k = std::min(static_cast<double>(box.width()) / width, static_cast<double>(box.height()) / length);
    // At least one pixel each way, since a very narrow page would round to nothing: 10 x 10000
    // scales by 0.032, and its width of 0.32 rounds to 0.
    const int w = std::max(1, static_cast<int>(std::lround(width * k)));
    const int h = std::max(1, static_cast<int>(std::lround(length * k)));
    image = QImage(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    intptr_t fit = PIXM_SCALE_FIT, whole = PIXM_FIT_PAGE;
    call(PIX_PREVIEW_SET, TAG_SCALE_X, &fit);
    call(PIX_PREVIEW_SET, TAG_SCALE_Y, &whole);
    // The callback paints directly into the image's own memory, four bytes a pixel, so the image
    // must not be replaced or copied before PAINT returns. The stride is in bytes, not pixels.
    PixSurface surface{reinterpret_cast<uint32_t*>(image.bits()), w, h, static_cast<int32_t>(image.bytesPerLine())};
    PixPreviewPaint paint{0, &surface, {0, 0, w, h}, {0, 0, w, h}};
    if (call(PIX_PREVIEW_PAINT, 0, &paint) < 0) image = QImage();
  }
  call(PIX_PREVIEW_END, 0, nullptr);
  return image;
}

// The owner may be given as a widget's address or as its native window id. Windows without a
// native id yet report 0 and are passed over. With no match the active window becomes the parent,
// which may be null.
QWidget* OwnerWidget(intptr_t owner) {
  if (owner != 0) {
    // Compared by value only: an owner that is not one of ours is never used.
    for (QWidget* w : QApplication::allWidgets()) {
      if (reinterpret_cast<intptr_t>(w) == owner ||
          (w->isWindow() && w->internalWinId() != 0 && static_cast<intptr_t>(w->internalWinId()) == owner)) {
        return w;
      }
    }
  }
  return QApplication::activeWindow();
}

}  // namespace

DeviceSettingsView::DeviceSettingsView(DeviceSettingsDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
  setWindowTitle(Q(dialog_.Title()) + QStringLiteral(" \u2013 Scanner settings"));
  outer_ = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  outer_->addLayout(row, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  // The lines fit the window's width: they scroll up and down only.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setObjectName("settings");
  row->addWidget(scroll, 1);
  // Drawn once, when the window is made; later edits do not redraw it.
  if (!dialog_.Preview().empty()) {
    // The page at hand, for judging the settings against it.
    const QImage page = PreviewImage(dialog_.Preview(), QSize(kPreviewWidth, kPreviewHeight));
    if (!page.isNull()) {
      preview_ = new QLabel(this);
      preview_->setObjectName("preview");
      preview_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
      preview_->setPixmap(QPixmap::fromImage(page));
      row->addWidget(preview_);
    }
  }
  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setStyleSheet("color: #a00000");
  message_->hide();
  outer_->addWidget(message_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer_->addWidget(buttons);
  // Needs the scroll area above to exist, because Build looks it up by its object name.
  Build();
  resize(preview_ ? 820 : 560, 640);
}

// Null for an unknown key and for groups. The pointer holds only until the next Build, which
// replaces every editor, so ask again after a layout change.
QWidget* DeviceSettingsView::Editor(const std::string& key) const {
  const auto it = editors_.find(key);
  return it == editors_.end() ? nullptr : it->second;
}

// Also empty while the window itself is not on screen, since a child of a hidden window does not
// count as visible.
QString DeviceSettingsView::Message() const { return message_->isVisible() ? message_->text() : QString(); }

// Makes a fresh set of lines from the dialog's current settings. Each editor is given its range or
// entries before its signal is connected, so that setting it up sends nothing to the device.
void DeviceSettingsView::Build() {
  rebuild_pending_ = false;
  editors_.clear();
  labels_.clear();
  auto* scroll = findChild<QScrollArea*>("settings");
  lines_ = new QWidget;
  auto* column = new QVBoxLayout(lines_);
  QFormLayout* form = nullptr;
  const auto new_group = [&](const QString& title) {
    auto* box = new QGroupBox(title, lines_);
    form = new QFormLayout(box);
    column->addWidget(box);
  };
  for (const DeviceSetting& s : dialog_.Settings()) {
    using Kind = DeviceSetting::Kind;
    if (s.kind == Kind::group) {
      new_group(Q(s.title));
      continue;
    }
    // Settings that come before the first group go into a box without a title.
    if (!form) new_group(QString());
    QWidget* editor = nullptr;
    // A copy for the handlers, which run long after this loop's reference is gone.
    const std::string key = s.key;
    switch (s.kind) {
      case Kind::toggle: {
        auto* box = new QCheckBox(lines_);
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { OnEdit(key, on ? "1" : "0"); });
        editor = box;
        break;
      }
      case Kind::number: {
        auto* spin = new QDoubleSpinBox(lines_);
        // The number as the device and the profile write it, with a '.'.
        spin->setLocale(QLocale::c());
        // Places come before the range, because the spin box rounds its limits to them: under the
        // default two places a minimum of 0.001 would become 0.
        spin->setDecimals(s.decimals);
        spin->setRange(s.minimum, s.maximum);
        spin->setSingleStep(s.step > 0 ? s.step : 1.0);
        // Typing goes to the device when it is finished, arrows at once.
        spin->setKeyboardTracking(false);
        const int decimals = s.decimals;
        connect(spin, &QDoubleSpinBox::valueChanged, this,
                [this, key, decimals](double v) { OnEdit(key, NumberText(v, decimals)); });
        editor = spin;
        break;
      }
      case Kind::choice: {
        auto* combo = new QComboBox(lines_);
        // Long entries (a backend's status names) do not widen the window.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(kChoiceWidth);
        // Filling an empty list selects its first entry and signals it, hence before the connect.
        for (const std::string& c : s.choices) combo->addItem(Q(c));
        connect(combo, &QComboBox::currentIndexChanged, this, [this, key, combo](int i) {
          if (i >= 0) OnEdit(key, combo->itemText(i).toStdString());
        });
        editor = combo;
        break;
      }
      case Kind::text: {
        auto* line = new QLineEdit(lines_);
        connect(line, &QLineEdit::editingFinished, this,
                [this, key, line] { OnEdit(key, line->text().toStdString()); });
        editor = line;
        break;
      }
      case Kind::button: {
        auto* button = new QPushButton(Q(s.title), lines_);
        connect(button, &QPushButton::clicked, this, [this, key] { OnEdit(key, {}); });
        editor = button;
        break;
      }
      case Kind::group:
        break;
    }
    if (!editor) continue;
    editor->setToolTip(Q(s.help));
    editor->setObjectName(Q(key));
    // A button carries its title itself, so its label stays empty.
    auto* label = new QLabel(s.kind == Kind::button ? QString() : LabelText(s), lines_);
    label->setToolTip(Q(s.help));
    form->addRow(label, editor);
    editors_[key] = editor;
    labels_[key] = label;
  }
  column->addStretch(1);
  scroll->setWidget(lines_);  // the old lines go with it
  ShowValues();
}

void DeviceSettingsView::ShowValues() {
  // Setting a value fires the same signals as a user's edit; OnEdit ignores them while this is
  // set.
  showing_ = true;
  for (const DeviceSetting& s : dialog_.Settings()) {
    QWidget* editor = Editor(s.key);
    if (!editor || s.kind == DeviceSetting::Kind::group) continue;
    const bool usable = s.active && s.settable;
    editor->setEnabled(usable);
    // A read-only setting keeps a normal label beside its disabled editor; only an inactive one
    // greys both.
    if (QWidget* label = labels_[s.key]) label->setEnabled(s.active);
    if (!s.active) continue;  // an inactive setting has no value to show
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
      box->setChecked(s.value == "1");
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
      // Reads the text with a '.' whatever the locale. Text that is no number counts as 0, and the
      // spin box then pulls the value into its range.
      spin->setValue(QString::fromStdString(s.value).toDouble());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // A value that is not among the entries leaves the list with nothing selected.
      combo->setCurrentIndex(combo->findText(Q(s.value)));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(Q(s.value));
    }
  }
  showing_ = false;
}

void DeviceSettingsView::OnEdit(const std::string& key, const std::string& value) {
  // Until the waiting rebuild has run, the editors still show the old layout, so their edits are
  // dropped.
  if (showing_ || rebuild_pending_) return;
  bool layout_changed = false;
  std::string message;
  const bool taken = dialog_.Edit(key, value, layout_changed, message);
  message_->setText(Q(message));
  // The next accepted edit hides an earlier refusal.
  message_->setVisible(!taken);
  if (layout_changed) {
    // The editor that sent this is still in its signal: build anew after it.
    rebuild_pending_ = true;
    // Runs from the event loop once the signal has returned; tied to this window, it is dropped if
    // the window goes first.
    QTimer::singleShot(0, this, [this] { Build(); });
  } else {
    // Runs after a refusal too, so the editor goes back from the rejected entry to the value the
    // dialog holds.
    ShowValues();
  }
}

void InstallSettingsWindow() {
  SetSettingsPresenter([](DeviceSettingsDialog& dialog, intptr_t owner) {
    // Without a QApplication no widget can be made, and the answer is the same as for Cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    DeviceSettingsView view(dialog, OwnerWidget(owner));
    return view.exec() == QDialog::Accepted;
  });
}

}  // namespace vd::scanner
