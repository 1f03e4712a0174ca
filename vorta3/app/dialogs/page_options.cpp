/*
 * Holds the chosen split or rotation as a plain number and turns it into a picture number and
 * profile values. The default constructors read the profile and set the write flag, while the
 * two-argument ones leave it false, so OnOK then succeeds without storing. A split is stored as
 * two counts but reopened from the across count alone: 2 or more opens as kHorizontal, so a stored
 * kBoth does too.
 */
#include "vorta3/app/dialogs/page_options.h"

#include "platform/profile.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

}  // namespace

CSplitSettingDialog::CSplitSettingDialog()
    : m_nType(GetProfileInt("General", "BUNKATSU_YOKO", 1) > 1 ? kHorizontal : kVertical), m_bWriteProfile(true) {}

CSplitSettingDialog::CSplitSettingDialog(int, int type) : m_nType(type) {}

int CSplitSettingDialog::PictureNumber() const {
  switch (m_nType) {
    case kHorizontal: return 149;
    case kBoth: return 150;
    default: return 148;
  }
}

std::array<int, 2> CSplitSettingDialog::Parts() const {
  switch (m_nType) {
    case kVertical: return {2, 1};
    case kHorizontal: return {1, 2};
    case kBoth: return {2, 2};
    default: return {1, 1};
  }
}

bool CSplitSettingDialog::OnOK() const {
  if (!m_bWriteProfile) return true;
  const auto [down, across] = Parts();
  const bool tate = WriteProfileInt("General", "BUNKATSU_TATE", down);
  // The write comes before && so that it is still tried when the first one was refused.
  return WriteProfileInt("General", "BUNKATSU_YOKO", across) && tate;
}

CRotateSettingDialog::CRotateSettingDialog()
    : m_nType(GetProfileInt("General", "KAITEN_TYPE", 0)), m_bWriteProfile(true) {}

CRotateSettingDialog::CRotateSettingDialog(int, int type) : m_nType(type) {}

int CRotateSettingDialog::PictureNumber() const {
  switch (m_nType) {
    case kLeft: return 150;
    case kHalfTurn: return 303;
    default: return 151;
  }
}

bool CRotateSettingDialog::OnOK() const {
  return !m_bWriteProfile || WriteProfileInt("General", "KAITEN_TYPE", m_nType);
}

}  // namespace vorta3
