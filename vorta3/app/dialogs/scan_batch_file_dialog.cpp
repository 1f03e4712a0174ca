/*
 * Holds the options of a scan to files while its save dialog is open, and brings them into line
 * with the file type and the scanner. LoadSettings reads the profile first; the two Rebuild
 * methods then work out which choices remain, and have to run again after a change of type, stream
 * or scanner state. OnFileNameOK checks the options along with the name and calls SaveSettings
 * only when nothing was refused.
 */
#include "vorta3/app/dialogs/scan_batch_file_dialog.h"

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

constexpr int kTypeJpeg = 3;
constexpr size_t kMaxPathChars = 200;

int Profile(const char* key, int fallback) { return vd::platform::GetProfileInt("General", key, fallback); }
void Write(const char* key, int value) { vd::platform::WriteProfileInt("General", key, value); }

}  // namespace

// The values are matched by position to the fields of BatchScannerState, so their order must
// follow that struct.
BatchScannerState LoadedBatchScannerState() {
  return {IsSupportedMultiStream(), GetDetectPageType(), IsFoldLargeSize()};
}

// m_Lists is declared before services_ and so is built first, while services still holds its
// callbacks; with the declarations the other way round it would read a moved-from object.
CScanBatchFileDialog::CScanBatchFileDialog(ScanSettingServices services, BatchScannerState scanner)
    : m_Lists(services.batchSep), services_(std::move(services)), scanner_(scanner) {}

void CScanBatchFileDialog::LoadSettings() {
  m_nSplitOn = Profile("Bunkatsu", 0);
  m_nMultiPage = Profile("MultiPage", 1);
  m_nPagesPerFile = Profile("PagesPerFile", 2);
  m_strPagesPerFile = std::to_string(m_nPagesPerFile);
  m_nRotateOn = Profile("Rotate", 0);
  m_nMultiStream = scanner_.multiStreamSupported ? Profile("MultiStream", 0) : 0;
  storedBatchIndex_ = Profile("DetectJobsep", 0);
  m_Lists.m_nSeparateItemValue = Profile("BatchSeparateItemValue", 0);
  // Page-type detection or folding rules out two streams even on a scanner that supports them, so
  // a stored 1 becomes 0 here.
  if (!MultiStreamUsable()) m_nMultiStream = 0;
}

// The multi-page choices come first because rebuilding them can change m_nMultiPage, which
// PagesPerFileInUse reads for the separation lists. With BMP, for instance, mode 1 turns into 0.
void CScanBatchFileDialog::OnTypeChange(int fileType) {
  m_nFileType = fileType;
  RebuildMultiPage();
  RebuildSeparationLists();
}

MultiPageChoices CScanBatchFileDialog::RebuildMultiPage() {
  MultiPageChoices choices = RebuildMultiPageChoices(m_nFileType, m_nMultiPage, m_nPagesPerFile, m_strPagesPerFile);
  // Two streams take their multi-page choices from the stream settings.
  if (m_nMultiStream != 0) choices.countEnabled = choices.schemaEnabled = false;
  return choices;
}

bool CScanBatchFileDialog::MultiStreamUsable() const {
  return scanner_.multiStreamSupported && !scanner_.detectPageType && !scanner_.foldLargeSize;
}

void CScanBatchFileDialog::OnMultiStreamClicked(bool on) {
  m_nMultiStream = on && MultiStreamUsable() ? 1 : 0;
  RebuildMultiPage();
  RebuildSeparationLists();
}

// Replaces the whole scanner state before testing it, so a detection mode just switched on takes
// two streams away at once. Switching it off again does not bring them back; the user has to tick
// the box.
void CScanBatchFileDialog::OnScannerSettingsClosed(BatchScannerState scanner) {
  scanner_ = scanner;
  if (!MultiStreamUsable()) m_nMultiStream = 0;
  RebuildMultiPage();
  RebuildSeparationLists();
}

// Read from the profile on each call, so a change in the stream settings counts from the next
// rebuild. The value 2 means pages per file here, as it does in m_nMultiPage.
bool CScanBatchFileDialog::IsStreamPagesPerFile() const {
  return vd::platform::GetProfileInt("MultiStream", "MultiPage_1", 0) == 2 ||
         vd::platform::GetProfileInt("MultiStream", "MultiPage_2", 0) == 2;
}

bool CScanBatchFileDialog::PagesPerFileInUse() const {
  return m_nMultiStream != 0 ? IsStreamPagesPerFile() : m_nMultiPage == 2;
}

void CScanBatchFileDialog::RebuildSeparationLists() {
  // The stored batch-separation entry is shown when the scanner offers it.
  std::vector<uint16_t> detect;
  if (services_.batchSep.detectJobsepList) services_.batchSep.detectJobsepList(detect);
  // The index is checked against what the scanner offers now: a stored 7 with three entries
  // becomes 0, and that 0 is what a later save writes.
  if (storedBatchIndex_ < 0 || static_cast<size_t>(storedBatchIndex_) >= detect.size()) storedBatchIndex_ = 0;
  // The lists take the entry's value, not its position: index 2 in {0, 1, 3} passes on 3.
  m_Lists.SetDetectValue(detect.empty() ? 0 : detect[static_cast<size_t>(storedBatchIndex_)]);
  m_Lists.SetSeparationAllowed(!PagesPerFileInUse());
}

void CScanBatchFileDialog::OnSeparateChanged(int index) {
  m_Lists.OnSeparateChanged(index);
  // The scanner takes the new mode at once: the driver dialog shows it.
  m_Lists.ApplyToScanner();
}

void CScanBatchFileDialog::OnBatchChanged(int index) {
  m_Lists.OnBatchChanged(index);
  // Kept in step so that the next rebuild, for example after a type change, does not return to the
  // old entry.
  storedBatchIndex_ = m_Lists.GetBatchIndex();
}

std::string CScanBatchFileDialog::SchemaExampleName(const std::string& typedName) const {
  const std::string ext = GetTypeExtension(m_nFileType);
  if (vd::platform::EqualsIgnoreCase(GetFileExtension(typedName), ext)) return typedName;
  return typedName + "." + ext;
}

// The order of the checks decides which message appears when several things are wrong, as the
// first refusal returns.
bool CScanBatchFileDialog::OnFileNameOK(std::string& path) {
  // Applies to a single stream only, and a missing isBinaryImage callback skips the check.
  if (m_nFileType == kTypeJpeg && m_nMultiStream == 0 && services_.isBinaryImage && services_.isBinaryImage()) {
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextJpegBilevel), true);
    return false;
  }
  m_nPagesPerFile = PagesPerFileOf(m_strPagesPerFile);
  // The count matters only in mode 2, where 2 and 9999 are the accepted ends; 1 and 10000 are
  // refused.
  if (m_nMultiPage == 2 && (m_nPagesPerFile < 2 || m_nPagesPerFile > 9999)) {
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextPagesPerFile), true);
    return false;
  }
  const std::string ext = GetTypeExtension(m_nFileType);
  // Changes the caller's string, even if a later check refuses it. A second attempt with that
  // string finds the extension there and does not add another.
  if (!vd::platform::EqualsIgnoreCase(GetFileExtension(path), ext)) path += "." + ext;
  const std::string name = GetFileNameFromPath(path);
  if (HasInvalidFileNameChar(name.c_str())) {
    ShowFileNameError(name, kTextBadCharacter);
    return false;
  }
  // Counts the folder and the added extension too: 200 is accepted, 201 is refused.
  if (path.size() > kMaxPathChars) {
    ShowFileNameError(path, kTextPathTooLong);
    return false;
  }
  SaveSettings(path);
  return true;
}

void CScanBatchFileDialog::SaveSettings(const std::string& /*path*/) {
  Write("Bunkatsu", m_nSplitOn);
  Write("MultiPage", m_nMultiPage);
  Write("PagesPerFile", m_nPagesPerFile);
  Write("Rotate", m_nRotateOn);
  Write("MultiStream", m_nMultiStream);
  Write("DetectJobsep", storedBatchIndex_);
  Write("BatchSeparateItemValue", m_Lists.m_nSeparateItemValue);
}

}  // namespace vorta3
