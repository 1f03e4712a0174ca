/*
 * Decides which pages a Save As writes, whether they go into one file, and whether the chosen name
 * is acceptable. The constructor takes the last choices from the profile, OnInitDialog then sets
 * which controls can be used, and later type or page choices adjust the same public members, which
 * the view reads back. OnFileNameOK comes last: it stores the choices and fills the results only
 * after its checks have passed.
 */
#include "vorta3/app/dialogs/save_as_dialog.h"

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/app/dialogs/typed_page_list.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

}  // namespace

CFileSaveAsDialog::CFileSaveAsDialog(const SaveAsContext& context)
    : m_nPage(GetProfileInt("General", "FileSaveas_Page", kAll)),
      m_nMultiPage(GetProfileInt("General", "FileSaveas_IsMalti", 1)),
      context_(context) {
  // A stored number outside 0 to 2 matches no radio button; 3 or -1 therefore falls back to all
  // pages.
  if (m_nPage < kAll || m_nPage > kList) m_nPage = kAll;
}

// When PDF files can be written, the flag survives a visit to BMP or JPEG. Without that, leaving
// TIFF clears it, and coming back to TIFF enables the box but leaves it off.
void CFileSaveAsDialog::ApplyMultiPageRule(int typeIndex) {
  if (context_.canCreatePdf) {
    m_bMultiEnabled = typeIndex == kTiff || typeIndex == kPdf;  // a disabled box keeps its state
    return;
  }
  m_bMultiEnabled = typeIndex == kTiff;
  if (!m_bMultiEnabled) m_nMultiPage = 0;
}

void CFileSaveAsDialog::OnInitDialog(int typeIndex) {
  ApplyMultiPageRule(typeIndex);
  m_bCurrentEnabled = m_bListEnabled = m_bMultiEnabled = true;
  // With a single PDF loaded the type cannot be changed, and this branch returns before the rule
  // runs again, so the multi-page box stays enabled unless the PDF is encrypted.
  if (context_.canCreatePdf && context_.singlePdfLoaded) {
    m_bTypeListEnabled = false;
    if (context_.onlyEncryptedPdf) {
      // An encrypted PDF is only ever copied whole.
      m_nPage = kAll;
      m_nMultiPage = 1;
      m_bCurrentEnabled = m_bListEnabled = m_bMultiEnabled = false;
    }
    return;
  }
  m_bTypeListEnabled = true;
  // Has to follow the line that enables all the controls: with BMP the box would otherwise open
  // enabled.
  ApplyMultiPageRule(typeIndex);
}

void CFileSaveAsDialog::OnTypeChange(int typeIndex) { ApplyMultiPageRule(typeIndex); }

void CFileSaveAsDialog::OnPageChoice(int choice) {
  if (choice >= kAll && choice <= kList) m_nPage = choice;
}

// Works on a copy of the path and commits at the end, so a refusal leaves the profile, pages_ and
// checkedPath_ as they were.
CFileSaveAsDialog::NameCheck CFileSaveAsDialog::OnFileNameOK(const std::string& path, int typeIndex) {
  const std::string extension = GetTypeExtension(typeIndex);
  std::string checked = path;
  // The extension is added, never exchanged: "scan.tif" saved as PDF becomes "scan.tif.pdf", while
  // "scan.TIF" saved as TIFF stays as typed.
  if (!vd::platform::EqualsIgnoreCase(GetFileExtension(GetFileNameFromPath(path)), extension)) {
    checked += "." + extension;
  }
  const std::string name = GetFileNameFromPath(checked);
  if (CountInvalidFileNameChars(name) != 0) {
    ShowFileNameError(name, kBadNameText);
    return NameCheck::kBadName;
  }
  std::vector<std::uint16_t> pages;
  // The typed list is read only for choice kList; with the other choices its text is ignored and
  // pages_ ends up empty.
  if (m_nPage == kList && !ReadTypedPageList(m_szRange, context_.pageCount, pages)) return NameCheck::kBadRange;
  WriteProfileInt("General", "FileSaveas_Page", m_nPage);
  WriteProfileInt("General", "FileSaveas_IsMalti", m_nMultiPage);
  pages_ = std::move(pages);
  checkedPath_ = std::move(checked);
  return NameCheck::kAccepted;
}

}  // namespace vorta3
