/*
 * Fills the template's controls from the model and passes each toggle straight back to it, so the
 * model is current before OK is pressed.
 */
#include "vorta3/app/dialogs/barcode_sep_set_view.h"

#include <QCheckBox>

namespace vorta3 {

using B = CBarcodeSepSetDialog;

// The model is held by reference and must outlive the view.
CBarcodeSepSetView::CBarcodeSepSetView(CBarcodeSepSetDialog& model, QWidget* owner)
    : CVortaDialog(kTemplateBarcodeSepSet, owner), model_(model) {}

void CBarcodeSepSetView::OnInitDialog() {
  setWindowTitle(Text(B::kCaptionText));
  for (const auto& [id, text] : {std::pair{B::kCreateFolderCheck, B::kCreateFolderText},
                                 {B::kSeparateAlwaysCheck, B::kSeparateAlwaysText},
                                 {B::kFirstNote, B::kFirstNoteText},
                                 {B::kSecondNote, B::kSecondNoteText},
                                 {IDOK, kTextOk},
                                 {IDCANCEL, B::kCancelText}}) {
    SetControlText(id, text);
  }
  auto* folder = ControlAs<QCheckBox>(B::kCreateFolderCheck);
  auto* always = ControlAs<QCheckBox>(B::kSeparateAlwaysCheck);
  const auto [createFolder, separateAlways] = model_.GetValues();
  folder->setChecked(createFolder != 0);
  always->setChecked(separateAlways != 0);
  // Connected only after the initial states are set, so that opening the dialog does not write to
  // the model: a stored 2 shows as checked and stays 2 until the user toggles the box.
  connect(folder, &QCheckBox::toggled, this, [this](bool on) { model_.SetCreateFolder(on); });
  connect(always, &QCheckBox::toggled, this, [this](bool on) { model_.SetSeparateAlways(on); });
}

bool CBarcodeSepSetView::OnOK() { return model_.OnOK(); }

}  // namespace vorta3
