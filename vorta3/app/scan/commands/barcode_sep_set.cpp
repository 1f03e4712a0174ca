/*
 * Holds the two barcode-separation switches and decides on OK whether they go to the profile. The
 * constructor settles that: the one without arguments reads the profile (0 when a value is
 * missing) and lets OnOK write back, while the other leaves the values to be fetched with
 * GetValues.
 */
#include "vorta3/app/scan/commands/barcode_sep_set.h"

#include "platform/profile.h"

namespace vorta3 {

CBarcodeSepSetDialog::CBarcodeSepSetDialog()
    : createFolder_(vd::platform::GetProfileInt("General", "BarcodeSepSet_CreateDir", 0)),
      separateAlways_(vd::platform::GetProfileInt("General", "BarcodeSepSet_SeparateAlways", 0)),
      writeBack_(true) {}

CBarcodeSepSetDialog::CBarcodeSepSetDialog(int createFolder, int separateAlways)
    : createFolder_(createFolder), separateAlways_(separateAlways), writeBack_(false) {}

void CBarcodeSepSetDialog::OnOK() {
  if (!writeBack_) return;
  vd::platform::WriteProfileInt("General", "BarcodeSepSet_CreateDir", createFolder_);
  vd::platform::WriteProfileInt("General", "BarcodeSepSet_SeparateAlways", separateAlways_);
}

}  // namespace vorta3
