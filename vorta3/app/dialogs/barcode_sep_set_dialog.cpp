/*
 * Keeps the two barcode-separation options, and on OK stores them in the profile only if they were
 * read from there.
 */
#include "vorta3/app/dialogs/barcode_sep_set_dialog.h"

#include "platform/profile.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

constexpr const char* kCreateDir = "BarcodeSepSet_CreateDir";
constexpr const char* kSeparateAlways = "BarcodeSepSet_SeparateAlways";

}  // namespace

CBarcodeSepSetDialog::CBarcodeSepSetDialog()
    : createFolder_(GetProfileInt("General", kCreateDir, 0)),
      separateAlways_(GetProfileInt("General", kSeparateAlways, 0)),
      writeBack_(true) {}

CBarcodeSepSetDialog::CBarcodeSepSetDialog(int createFolder, int separateAlways)
    : createFolder_(createFolder), separateAlways_(separateAlways), writeBack_(false) {}

bool CBarcodeSepSetDialog::OnOK() {
  if (!writeBack_) return true;
  // The first result is kept aside so that the second value is written even when the first write
  // fails; success needs both.
  const bool folder = WriteProfileInt("General", kCreateDir, createFolder_);
  return WriteProfileInt("General", kSeparateAlways, separateAlways_) && folder;
}

}  // namespace vorta3
