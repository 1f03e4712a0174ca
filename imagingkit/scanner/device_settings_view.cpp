#include "imagingkit/scanner/device_settings_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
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
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  // The lines fit the window's width: they scroll up and down only.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setObjectName("settings");
  outer_->addWidget(scroll, 1);
  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setStyleSheet("color: #a00000");
  message_->hide();
  outer_->addWidget(message_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer_->addWidget(buttons);
  Build();
  resize(560, 640);
}

QWidget* DeviceSettingsView::Editor(const std::string& key) const {
  const auto it = editors_.find(key);
  return it == editors_.end() ? nullptr : it->second;
}

QString DeviceSettingsView::Message() const { return message_->isVisible() ? message_->text() : QString(); }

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
    if (!form) new_group(QString());
    QWidget* editor = nullptr;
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
  showing_ = true;
  for (const DeviceSetting& s : dialog_.Settings()) {
    QWidget* editor = Editor(s.key);
    if (!editor || s.kind == DeviceSetting::Kind::group) continue;
    const bool usable = s.active && s.settable;
    editor->setEnabled(usable);
    if (QWidget* label = labels_[s.key]) label->setEnabled(s.active);
    if (!s.active) continue;  // an inactive setting has no value to show
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
      box->setChecked(s.value == "1");
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
      spin->setValue(QString::fromStdString(s.value).toDouble());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      combo->setCurrentIndex(combo->findText(Q(s.value)));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(Q(s.value));
    }
  }
  showing_ = false;
}

void DeviceSettingsView::OnEdit(const std::string& key, const std::string& value) {
  if (showing_ || rebuild_pending_) return;
  bool layout_changed = false;
  std::string message;
  const bool taken = dialog_.Edit(key, value, layout_changed, message);
  message_->setText(Q(message));
  message_->setVisible(!taken);
  if (layout_changed) {
    // The editor that sent this is still in its signal: build anew after it.
    rebuild_pending_ = true;
    QTimer::singleShot(0, this, [this] { Build(); });
  } else {
    ShowValues();
  }
}

void InstallSettingsWindow() {
  SetSettingsPresenter([](DeviceSettingsDialog& dialog, intptr_t owner) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    DeviceSettingsView view(dialog, OwnerWidget(owner));
    return view.exec() == QDialog::Accepted;
  });
}

}  // namespace vd::scanner
