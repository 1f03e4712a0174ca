/*
 * Puts a Qt file dialog and a panel of page options into one window and keeps both in step with
 * the model. User actions are written to the model first, and ShowPanel then redraws the panel
 * from it. Accepting the file part runs the model's name check, and only a passed check lets the
 * file part finish, which in turn ends the outer dialog. The model is held by reference and must
 * outlive the view.
 */
#include "vorta3/app/dialogs/save_as_view.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "vorta3/services/common/localize.h"

namespace vorta3 {

namespace {

using S = CFileSaveAsDialog;

// "TIFF file (*.tif)|*.tif|..." as Qt's name filters, one per type.
QStringList NameFilters(const std::string& filter) {
  // Splitting gives description and pattern in turn, and only the descriptions are kept, so
  // position 0 is the first type, 1 the second. Stopping at an empty description copes with
  // closing separators, and the bound on i + 1 drops a description that has no pattern.
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    filters << parts[i];
  }
  return filters;
}

}  // namespace

// The file part: its accept runs the name checks first.
class CFileSaveAsView::Files final : public QFileDialog {
 public:
  Files(QWidget* parent, CFileSaveAsView& view) : QFileDialog(parent), view_(view) {}
  // Returning without the base call keeps the dialog open, so the user can correct the name after
  // a refusal.
  void accept() override {
    if (view_.CheckName()) QFileDialog::accept();
  }

 private:
  CFileSaveAsView& view_;
};

CFileSaveAsView::CFileSaveAsView(CFileSaveAsDialog& model, int typeIndex, const std::string& folder,
                                 const std::string& name, QWidget* owner)
    : QDialog(owner), model_(model), typeIndex_(typeIndex) {
  setWindowTitle(QString::fromUtf8(GetLocalize().GetMessageText(3)).remove('&').remove(QStringLiteral("...")));
  setFont(DialogFont());
  auto* top = new QVBoxLayout(this);
  auto* files = new Files(this, *this);
  files_ = files;
  // A QFileDialog is a window of its own by default; as a plain widget it can sit in the layout.
  files_->setWindowFlags(Qt::Widget);
  // A native dialog could not be embedded here. With DontConfirmOverwrite, Qt does not ask before
  // an existing file is chosen.
  files_->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  files_->setAcceptMode(QFileDialog::AcceptSave);
  files_->setFileMode(QFileDialog::AnyFile);
  const QStringList filters = NameFilters(GetLocalize().GetMessageText(S::kFilterText));
  files_->setNameFilters(filters);
  if (typeIndex_ >= 0 && typeIndex_ < filters.size()) files_->selectNameFilter(filters[typeIndex_]);
  // No folder saved yet: the file dialog's own start (the folder last
  // visited, else the working one), not an empty path's list of drives.
  if (!folder.empty()) files_->setDirectory(QString::fromStdString(folder));
  files_->selectFile(QString::fromStdString(name));
  top->addWidget(files_);
  panel_ = new CVortaDialog(kTemplateSaveAsPanel);
  panel_->Create(this);
  top->addWidget(panel_);

  // Has to run before the filters are narrowed and before the first ShowPanel, since both use the
  // flags it sets.
  model_.OnInitDialog(typeIndex_);
  if (!model_.m_bTypeListEnabled && typeIndex_ >= 0 && typeIndex_ < filters.size()) {
    files_->setNameFilters({filters[typeIndex_]});  // the one type the open file can be saved as
  }
  // Captures the full filter list by value, because the local one is gone when the signal arrives.
  // The position in that list is the type number: the second filter gives 1, which is kBmp. With a
  // locked type list the dialog shows a single filter, and typeIndex_ keeps the type it was opened
  // with.
  connect(files_, &QFileDialog::filterSelected, this, [this, filters](const QString& filter) {
    if (!model_.m_bTypeListEnabled) return;
    typeIndex_ = static_cast<int>(filters.indexOf(filter));
    model_.OnTypeChange(typeIndex_);
    ShowPanel();
  });
  // The file part is only a child widget, so its own end does not close this window; done() ends
  // the exec() that DoModal waits in.
  connect(files_, &QFileDialog::accepted, this, [this] { done(IDOK); });
  connect(files_, &QFileDialog::rejected, this, [this] { done(IDCANCEL); });

  for (const auto& [id, text] : {std::pair{S::kRangeGroup, S::kRangeGroupText}, {S::kMultiCheck, S::kMultiText},
                                 {S::kExplanation, S::kExplanationText}}) {
    panel_->SetControlText(id, text);
  }
  const int radios[] = {S::kRadioAll, S::kRadioCurrent, S::kRadioList};
  for (int choice = 0; choice < 3; ++choice) {
    panel_->SetControlText(radios[choice], S::kRadioTexts[choice]);
    // clicked comes from the user and not from setChecked, so the ShowPanel call here does not set
    // off the handler again.
    connect(panel_->ControlAs<QRadioButton>(radios[choice]), &QRadioButton::clicked, this, [this, choice] {
      model_.OnPageChoice(choice);
      ShowPanel();
    });
  }
  // Must stay on clicked rather than toggled: ShowPanel unticks the box for BMP and JPEG, and
  // toggled would write that 0 into the model and lose the choice kept for TIFF and PDF.
  connect(panel_->ControlAs<QCheckBox>(S::kMultiCheck), &QCheckBox::clicked, this,
          [this](bool on) { model_.m_nMultiPage = on ? 1 : 0; });
  auto* range = panel_->ControlAs<QLineEdit>(S::kRangeEdit);
  range->setText(QString::fromStdString(model_.m_szRange));
  connect(range, &QLineEdit::textEdited, this, [this](const QString& text) { model_.m_szRange = text.toStdString(); });
  ShowPanel();
}

CFileSaveAsView::~CFileSaveAsView() = default;

// Any end of the dialog other than IDOK, such as closing the window, counts as cancelled.
int CFileSaveAsView::DoModal() { return exec() == IDOK ? IDOK : IDCANCEL; }

// Copies from the model to the controls and never back, so it can be called after any change.
void CFileSaveAsView::ShowPanel() {
  const int radios[] = {S::kRadioAll, S::kRadioCurrent, S::kRadioList};
  for (int choice = 0; choice < 3; ++choice) panel_->ControlAs<QRadioButton>(radios[choice])->setChecked(model_.m_nPage == choice);
  panel_->Control(S::kRadioCurrent)->setEnabled(model_.m_bCurrentEnabled);
  panel_->Control(S::kRadioList)->setEnabled(model_.m_bListEnabled);
  auto* multi = panel_->ControlAs<QCheckBox>(S::kMultiCheck);
  multi->setEnabled(model_.m_bMultiEnabled);
  // BMP and JPEG files hold one page each: the box shows none however it is
  // kept for the types that take many.
  const bool manyPages = typeIndex_ == CFileSaveAsDialog::kTiff || typeIndex_ == CFileSaveAsDialog::kPdf;
  multi->setChecked(model_.m_nMultiPage != 0 && manyPages);
  panel_->Control(S::kRangeEdit)->setEnabled(model_.RangeEditEnabled());
}

// With nothing selected there is no name to check, and false keeps the dialog open without a
// message. The type passed on is the one currently shown, which decides the extension.
bool CFileSaveAsView::CheckName() {
  const QStringList chosen = files_->selectedFiles();
  if (chosen.isEmpty()) return false;
  return model_.OnFileNameOK(chosen.front().toStdString(), typeIndex_) == CFileSaveAsDialog::NameCheck::kAccepted;
}

}  // namespace vorta3
