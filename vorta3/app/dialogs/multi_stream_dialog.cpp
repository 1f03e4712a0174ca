/*
 * Keeps the state behind the multi-stream settings in four image pages and two file pages, with no
 * window code of its own. A page loads its values in its constructor, from the profile or from a
 * record, and OnOK writes them back to the same kind of place. The image pages ask the scanner for
 * their lists through StreamScanner, and their in-use and bilevel states decide what the file
 * pages may offer. That link is not automatic: after a page handler reports a change, the caller
 * has to run ApplyRules. OnOK checks the page counts of both outputs before it writes the first
 * value.
 */
#include "vorta3/app/dialogs/multi_stream_dialog.h"

#include <algorithm>

#include "platform/profile.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

constexpr const char* kSection = "MultiStream";
// File types are positions in the list that RefillTypes returns, with BMP as 1. JPEG is last, so
// leaving it out does not shift the other types.
constexpr int kTypeTiff = 0, kTypePdf = 2, kTypeJpeg = 3;
constexpr uint32_t kTagStreamSelector = 1690, kTagDropRgb = 1892, kTagDropRange = 1893;
// Drop-out codes that carry a custom colour.
constexpr uint16_t kCustomDrop = 4, kCustomEnhance = 8;

// Builds the profile key of one stream or output: "Use_" and 2 give "Use_2".
std::string Key(const char* name, int n) { return std::string(name) + std::to_string(n); }
int Read(const char* name, int n, int fallback) { return vd::platform::GetProfileInt(kSection, Key(name, n), fallback); }
void Write(const char* name, int n, int value) { vd::platform::WriteProfileInt(kSection, Key(name, n), value); }
std::string Text(int id) { return GetLocalize().GetMessageText(id); }

// Gives the position of the first entry with this value, or -1 when the list does not hold it, so
// callers can meet a stored value that the scanner does not offer.
int IndexOf(const std::vector<ListEntry>& list, int value) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].value == value) return static_cast<int>(i);
  return -1;
}

// The code itself is the index into the table: code 4 shows text 580, while code 9 lies past the
// nine entries and shows as "9".
std::string DropName(uint16_t code) {
  static constexpr int kTexts[] = {57, 402, 404, 403, 580, 405, 417, 418, 750};
  return code < std::size(kTexts) ? Text(kTexts[code]) : std::to_string(code);
}

}  // namespace

// Each function asks the driver when it is called, not here, so the answers follow the driver's
// state at that moment. Pages test a function before calling it, which lets a caller leave some
// unset.
StreamScanner LoadedStreamScanner() {
  StreamScanner s;
  s.imageTypes = [](std::vector<uint16_t>& list) { GetImageTypeList(list); };
  s.resolutions = [](std::vector<uint16_t>& list) { GetResolutionList(list); };
  s.dropOuts = [](std::vector<uint16_t>& list) { GetDropOutList(list); };
  s.dithers = [](std::vector<std::string>& list) { GetDitherList(list); };
  s.imageTypeName = [](uint16_t code) { return GetImageTypeName(code, false); };
  s.pdfCanCreate = [] { return g_PdfAccess.CanCreate() != 0; };
  // On entry rgb and range are the starting values handed to the driver; on return they hold what
  // it reports.
  s.customColour = [](int selector, int& rgb, int& range) {
    VorPixTagSetLong(&g_ScannerDriver, kTagStreamSelector, 0, selector);
    VorPixTagSetLong(&g_ScannerDriver, kTagDropRgb, 0, rgb);
    VorPixTagSetLong(&g_ScannerDriver, kTagDropRange, 0, range);
    SetStreamTag1883(0, static_cast<int16_t>(selector), "Custom");
    // The selector is set once more so that the two reads below refer to this stream. A read that
    // fails with a negative result leaves the caller's value as it was.
    VorPixTagSetLong(&g_ScannerDriver, kTagStreamSelector, 0, selector);
    intptr_t value = 0;
    if (VorPixTagGetLong(&g_ScannerDriver, kTagDropRgb, 0, &value) >= 0) rgb = static_cast<int>(value);
    if (VorPixTagGetLong(&g_ScannerDriver, kTagDropRange, 0, &value) >= 0) range = static_cast<int>(value);
  };
  return s;
}

// ---- image pages ---------------------------------------------------------------------------

CStreamImagePage::CStreamImagePage(int stream, const StreamScanner& scanner)
    : m_nRgb(Read("DropOut_RGB_", stream, 255)),
      m_nRange(Read("DropOut_RANGE_", stream, 16)),
      stream_(stream),
      scanner_(scanner),
      use_(Read("Use_", stream, 0)),
      imageType_(static_cast<uint16_t>(Read("ImageTypeVal_", stream, kBlackWhite))),
      resolution_(static_cast<uint16_t>(Read("ResolutionVal_", stream, 300))),
      dropOut_(static_cast<uint16_t>(Read("DropOut_", stream, 0))) {}

// The page keeps only a reference to the scanner, so the scanner object has to outlive it.
CStreamImagePage::CStreamImagePage(int stream, const MultiStreamSetting& record, const StreamScanner& scanner)
    : stream_(stream), scanner_(scanner) {
  // Streams count from 1 and the record's arrays from 0: stream 3 is found at index 2.
  const size_t i = static_cast<size_t>(stream - 1);
  use_ = record.Use[i];
  imageType_ = record.Mode[i];
  resolution_ = record.Dpi[i];
  dropOut_ = record.Drop[i];
  m_nRgb = record.Drop_RGB[i];
  m_nRange = record.Drop_RANGE[i];
}

// The stream indexes the table unchecked and must be 1 to 4; stream 3 reads entry 2 and gives -1.
int CStreamImagePage::Selector() const {
  static constexpr int kSelectors[] = {1, 2, -1, -2};
  return kSelectors[stream_ - 1];
}

std::array<int, 3> CStreamImagePage::LabelTexts() const {
  static constexpr std::array<std::array<int, 3>, 4> kTexts{
      {{413, 419, 414}, {422, 423, 424}, {425, 426, 427}, {428, 429, 430}}};
  return kTexts[static_cast<size_t>(stream_ - 1)];
}

// Loads the lists and brings the choices in line with them. It runs once from the dialog's
// constructor and again after each change of type or use, so it has to be repeatable.
void CStreamImagePage::Fill() {
  // Overrides a stored 0 for streams 1 and 3, so that a later save writes 1 for them.
  if (!UseShown()) use_ = 1;
  // Image types are loaded once and then kept; an empty answer is asked for again on the next
  // call.
  if (types_.empty() && scanner_.imageTypes) {
    std::vector<uint16_t> codes;
    std::vector<std::string> dithers;
    scanner_.imageTypes(codes);
    if (scanner_.dithers) scanner_.dithers(dithers);
    for (uint16_t code : codes) {
      std::string name;
      if (code == kBlackWhite) {
        name = Text(221);
      } else if (code > kBlackWhite && code <= 0x110F) {
        // The distance from plain black and white is the index into the dither names: 0x1102 gives
        // 2. If the list is too short, the code is shown in decimal, so 0x1105 becomes "4357".
        const size_t dither = code - kBlackWhite;
        name = dither < dithers.size() ? dithers[dither] : std::to_string(code);
      } else if (code == kGrey) {
        name = Text(222);
      } else if (code == kColour) {
        name = Text(223);
      } else {
        name = scanner_.imageTypeName ? scanner_.imageTypeName(code) : std::to_string(code);
      }
      types_.push_back({name, code});
    }
  }
  // Unlike the other two lists, resolutions are asked for on every call. The chosen resolution_ is
  // not adjusted, so ResolutionIndex gives -1 if the new list lacks it.
  resolutions_.clear();
  if (scanner_.resolutions) {
    std::vector<uint16_t> dpis;
    scanner_.resolutions(dpis);
    for (uint16_t dpi : dpis) resolutions_.push_back({std::to_string(dpi), dpi});
  }
  // This has to come before the colour rule below, which takes the first entry of this list. That
  // rule overwrites the earlier choice, so going from colour back to grey does not restore it.
  if (drops_.empty() && scanner_.dropOuts) {
    std::vector<uint16_t> codes;
    scanner_.dropOuts(codes);
    for (uint16_t code : codes) drops_.push_back({DropName(code), code});
  }
  // A colour image keeps every colour: no drop-out.
  if (imageType_ == kColour && !drops_.empty()) dropOut_ = static_cast<uint16_t>(drops_.front().value);
}

int CStreamImagePage::TypeIndex() const { return IndexOf(types_, imageType_); }
int CStreamImagePage::ResolutionIndex() const { return IndexOf(resolutions_, resolution_); }
// Colour answers 0 without a search, which matches the first entry that Fill selects for it.
int CStreamImagePage::DropIndex() const { return imageType_ == kColour ? 0 : IndexOf(drops_, dropOut_); }

// Reports only a crossing between bilevel and grey or colour. Going from 0x1100 to 0x1800 gives
// true; 0x1100 to 0x1102, or grey to colour, gives false. An index outside the list changes
// nothing.
bool CStreamImagePage::OnImageTypeChanged(int index) {
  if (index < 0 || static_cast<size_t>(index) >= types_.size()) return false;
  const bool before = IsBilevel();
  imageType_ = static_cast<uint16_t>(types_[static_cast<size_t>(index)].value);
  Fill();
  return before != IsBilevel();
}

void CStreamImagePage::OnResolutionChanged(int index) {
  if (index >= 0 && static_cast<size_t>(index) < resolutions_.size())
    resolution_ = static_cast<uint16_t>(resolutions_[static_cast<size_t>(index)].value);
}

// Choosing code 4 or 8 asks the driver each time, even if that code was already set, and passes
// the current colour and range as the starting point.
void CStreamImagePage::OnDropOutChanged(int index) {
  if (index < 0 || static_cast<size_t>(index) >= drops_.size()) return;
  dropOut_ = static_cast<uint16_t>(drops_[static_cast<size_t>(index)].value);
  if ((dropOut_ == kCustomDrop || dropOut_ == kCustomEnhance) && scanner_.customColour)
    scanner_.customColour(Selector(), m_nRgb, m_nRange);
}

bool CStreamImagePage::OnUseChanged(bool on) {
  const int before = use_;
  if (UseShown()) use_ = on ? 1 : 0;
  Fill();
  return before != use_;
}

void CStreamImagePage::SaveToRegistry() const {
  Write("ImageTypeVal_", stream_, imageType_);
  Write("ResolutionVal_", stream_, resolution_);
  Write("DropOut_", stream_, dropOut_);
  Write("Use_", stream_, use_);
  Write("DropOut_RGB_", stream_, m_nRgb);
  Write("DropOut_RANGE_", stream_, m_nRange);
}

void CStreamImagePage::SaveToRecord(MultiStreamSetting& record) const {
  const size_t i = static_cast<size_t>(stream_ - 1);
  record.Use[i] = use_;
  record.Mode[i] = imageType_;
  record.Dpi[i] = resolution_;
  // Only the low byte of the code goes into the record.
  record.Drop[i] = static_cast<uint8_t>(dropOut_ & 0xFF);
  record.Drop_RGB[i] = m_nRgb;
  record.Drop_RANGE[i] = m_nRange;
}

// ---- file pages ----------------------------------------------------------------------------

CStreamFilePage::CStreamFilePage(int output, std::string fileTitle)
    : m_nFileType(Read("FileType_", output, 0)),
      m_nMultiPage(Read("MultiPage_", output, 0)),
      m_nPagesPerFile(Read("PagesPerFile_", output, 2)),
      m_strPagesPerFile(std::to_string(m_nPagesPerFile)),
      output_(output),
      fileTitle_(std::move(fileTitle)) {
  // The values are positional, so their order has to match the fields of SchemaSetting;
  // SaveToRegistry writes them under the same keys.
  m_Schema = {Read("bEnable_", output, 1), Read("dwFlag_", output, 256), Read("nFigure_", output, 4),
              Read("nStart_", output, 1),  Read("nStep_", output, 1),    Read("nReset_", output, 1)};
}

// The count text is made from m_nPagesPerFile, so that member must stay declared before
// m_strPagesPerFile.
CStreamFilePage::CStreamFilePage(int output, const MultiStreamSetting& record, std::string fileTitle)
    : m_nFileType(record.FType[static_cast<size_t>(output - 1)]),
      m_nMultiPage(output == 1 ? record.Multi1 : record.Multi2),
      m_nPagesPerFile(output == 1 ? record.PagesPerFile1 : record.PagesPerFile2),
      m_strPagesPerFile(std::to_string(m_nPagesPerFile)),
      m_Schema(output == 1 ? record.Schema1 : record.Schema2),
      output_(output),
      fileTitle_(std::move(fileTitle)) {}

std::array<int, 4> CStreamFilePage::Texts() const {
  return output_ == 1 ? std::array<int, 4>{412, 411, 678, 676} : std::array<int, 4>{421, 420, 679, 677};
}

// Also corrects m_nFileType, not just the list: with JPEG excluded there are three entries, so
// type 3 becomes 0. A negative stored type ends up there too.
std::vector<std::string> CStreamFilePage::RefillTypes() {
  std::vector<std::string> types;
  GetFileTypeList(m_bJpegExcluded, types);
  if (m_nFileType < 0 || m_nFileType >= static_cast<int>(types.size())) m_nFileType = kTypeTiff;
  return types;
}

MultiPageChoices CStreamFilePage::RefillMultiPage(bool pdfCanCreate) {
  // PDF files of several pages need the PDF engine; without it PDF counts
  // as a single-page type here.
  const int type = m_nFileType == kTypePdf && !pdfCanCreate ? kTypeJpeg : m_nFileType;
  // The call can change the page's mode: BMP turns mode 2 into 0. The substituted type is local,
  // so m_nFileType stays PDF.
  MultiPageChoices choices = RebuildMultiPageChoices(type, m_nMultiPage, m_nPagesPerFile, m_strPagesPerFile);
  if (!m_bEnabled) choices.countEnabled = choices.schemaEnabled = false;
  return choices;
}

// The typed text becomes a number only here, so until then m_nPagesPerFile may lag behind it. In
// other modes, or on a disabled page, the text is not looked at and the old number is what gets
// saved.
int CStreamFilePage::CheckPagesPerFile() {
  if (!m_bEnabled || m_nMultiPage != 2) return 0;
  m_nPagesPerFile = PagesPerFileOf(m_strPagesPerFile);
  return m_nPagesPerFile >= 2 && m_nPagesPerFile <= 9999 ? 0 : -1;
}

std::string CStreamFilePage::SchemaExampleName() const { return fileTitle_ + "." + GetTypeExtension(m_nFileType); }

void CStreamFilePage::SaveToRegistry() const {
  Write("FileType_", output_, m_nFileType);
  Write("MultiPage_", output_, m_nMultiPage);
  Write("PagesPerFile_", output_, m_nPagesPerFile);
  Write("bEnable_", output_, m_Schema.Enable);
  Write("dwFlag_", output_, m_Schema.dwFlag);
  Write("nFigure_", output_, m_Schema.Figure);
  Write("nStart_", output_, m_Schema.Start);
  Write("nStep_", output_, m_Schema.Step);
  Write("nReset_", output_, m_Schema.Reset);
}

// Writes only this output's half of the record, so the two pages can save in either order.
void CStreamFilePage::SaveToRecord(MultiStreamSetting& record) const {
  record.FType[static_cast<size_t>(output_ - 1)] = static_cast<uint8_t>(m_nFileType);
  (output_ == 1 ? record.Multi1 : record.Multi2) = m_nMultiPage;
  (output_ == 1 ? record.PagesPerFile1 : record.PagesPerFile2) = m_nPagesPerFile;
  (output_ == 1 ? record.Schema1 : record.Schema2) = m_Schema;
}

// ---- the dialog ----------------------------------------------------------------------------

CMultiStreamDialog::CMultiStreamDialog(std::string fileTitle, StreamScanner scanner)
    : scanner_(std::move(scanner)),
      profileForm_(true),
      images_{CStreamImagePage(1, scanner_), CStreamImagePage(2, scanner_), CStreamImagePage(3, scanner_),
              CStreamImagePage(4, scanner_)},
      files_{CStreamFilePage(1, fileTitle), CStreamFilePage(2, fileTitle)} {
  // Until the lists are filled, the type and drop-out handlers refuse every index. The pages can
  // use scanner_ here because it is declared before images_.
  for (CStreamImagePage& page : images_) page.Fill();
  ApplyRules();
}

CMultiStreamDialog::CMultiStreamDialog(const MultiStreamSetting& record, std::string fileTitle, StreamScanner scanner)
    : scanner_(std::move(scanner)),
      profileForm_(false),
      record_(record),
      images_{CStreamImagePage(1, record, scanner_), CStreamImagePage(2, record, scanner_),
              CStreamImagePage(3, record, scanner_), CStreamImagePage(4, record, scanner_)},
      files_{CStreamFilePage(1, record, fileTitle), CStreamFilePage(2, record, fileTitle)} {
  for (CStreamImagePage& page : images_) page.Fill();
  ApplyRules();
}

bool CMultiStreamDialog::PrimaryJpegExcluded() const {
  return (images_[0].IsInUse() && images_[0].IsBilevel()) || (images_[2].IsInUse() && images_[2].IsBilevel());
}

// A bilevel image counts only while it is in use, so a switched-off stream 4 does not take JPEG
// away.
bool CMultiStreamDialog::SecondaryJpegExcluded() const {
  return (images_[1].IsInUse() && images_[1].IsBilevel()) || (images_[3].IsInUse() && images_[3].IsBilevel());
}

bool CMultiStreamDialog::Output2Enabled() const { return images_[1].IsInUse() || images_[3].IsInUse(); }

// Safe to repeat after any change. The flags are set first because the refill calls below read
// them.
void CMultiStreamDialog::ApplyRules() {
  const bool pdf = scanner_.pdfCanCreate && scanner_.pdfCanCreate();
  files_[0].m_bEnabled = true;
  files_[1].m_bEnabled = Output2Enabled();
  files_[0].m_bJpegExcluded = PrimaryJpegExcluded();
  files_[1].m_bJpegExcluded = SecondaryJpegExcluded();
  for (CStreamFilePage& page : files_) {
    // A disabled output keeps its stored values.
    if (!page.m_bEnabled) continue;
    // The types go first: this call may turn JPEG into TIFF, and the modes depend on the final
    // type. Both results are dropped, as only the corrections to the page matter here.
    page.RefillTypes();
    page.RefillMultiPage(pdf);
  }
}

bool CMultiStreamDialog::OnOK() {
  // Both outputs are checked before any write, so a refused count leaves the stored settings
  // whole. If output 1 fails, output 2's text is not parsed yet.
  if (files_[0].CheckPagesPerFile() < 0 || files_[1].CheckPagesPerFile() < 0) {
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextPagesPerFile), true);
    return false;
  }
  if (profileForm_) {
    for (const CStreamImagePage& page : images_) page.SaveToRegistry();
    for (const CStreamFilePage& page : files_) page.SaveToRegistry();
  } else {
    // record_ began as a copy of the caller's record, so fields that no page writes keep their
    // values.
    for (const CStreamImagePage& page : images_) page.SaveToRecord(record_);
    for (const CStreamFilePage& page : files_) page.SaveToRecord(record_);
  }
  return true;
}

// Until OnOK has succeeded this hands back the values the dialog was given.
void CMultiStreamDialog::GetMultiStreamSetting(MultiStreamSetting& out) const {
  const int enable = out.Enable;
  out = record_;
  out.Enable = enable;
}

}  // namespace vorta3
