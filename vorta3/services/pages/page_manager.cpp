// List operations, fields and lookups of the page list.
#include "vorta3/services/pages/page_manager.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "platform/text_codec.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/pages/pages_limits.h"

namespace vorta3 {


namespace {

// A page without a name, such as a gap left by InsertAt, yields an empty string, so lookups need
// no separate test for it.
std::string FileOf(const PageInfo& page) {
  return page.szFileName ? FileOfReference(*page.szFileName) : std::string();
}

// 0 becomes 1 and 300 becomes 255; the neutral value 128 is the middle of this range.
int ClampDisplayValue(int value) { return std::clamp(value, 1, 255); }

}  // namespace

int CPageManager::Add(const char* file, const char* barText, const char* ocrText) {
  WriteAppLog("PageManager:Add Start");
  // The record is completed outside the list, so a failed text copy leaves the list as it was.
  PageInfo record;
  if (const int rc = InitPageInfo(record, file, barText, ocrText); rc != 0) return rc;
  try {
    pages_.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return kPageErrNoMemory;
  }
  WriteAppLog("PageManager:Add End");
  return 0;
}

int CPageManager::InsertAt(int n, const char* file, const char* barText, const char* ocrText) {
  WriteAppLog("PageManager:InsertAt Start");
  // An index past the end makes the list grow, so the upper limit bounds how many empty records
  // one call can create.
  if (n < 0 || n >= vorta3::pages::kMaxPagesPerBatchAdd) return kPageErrBadArgument;
  PageInfo record;
  if (const int rc = InitPageInfo(record, file, barText, ocrText); rc != 0) return rc;
  try {
    if (n < GetCount()) {
      pages_.insert(pages_.begin() + n, std::move(record));
    } else {
      // The gap up to n is filled with empty records (no texts, zero values).
      pages_.resize(static_cast<std::size_t>(n) + 1);
      // With 2 pages and n = 5 the list grows to 6: indexes 2 to 4 are empty records and 5 is the
      // new page. The gap records have orientation 0, not the initial 1.
      pages_[static_cast<std::size_t>(n)] = std::move(record);
    }
  } catch (const std::bad_alloc&) {
    return kPageErrNoMemory;
  }
  WriteAppLog("PageManager:InsertAt End");
  return 0;
}

int CPageManager::ReplaceAt(int n, const char* file, const char* barText, const char* ocrText) {
  WriteAppLog("PageManager:ReplaceAt Start");
  if (!ValidIndex(n)) return kPageErrBadArgument;
  PageInfo record;
  if (const int rc = InitPageInfo(record, file, barText, ocrText); rc != 0) return rc;
  // The fresh record carries a blank security block, so the replaced page's passwords and flags go
  // with it. Callers that want to keep them must read them first and set them again.
  pages_[static_cast<std::size_t>(n)] = std::move(record);
  WriteAppLog("PageManager:ReplaceAt End");
  return 0;
}

int CPageManager::RemoveAt(int n) {
  WriteAppLog("PageManager:RemoveAt Start");
  if (!ValidIndex(n)) return kPageErrBadArgument;
  pages_.erase(pages_.begin() + n);
  WriteAppLog("PageManager:RemoveAt End");
  return 0;
}

// Only the pages go; the password cache is left for ApplyPasswordCache to empty.
int CPageManager::RemoveAll() {
  pages_.clear();
  return 0;
}

// The pointer leads into the vector's storage. Adding, inserting or removing pages, or CopyFrom,
// can leave it dangling, so fetch it again after such a call.
PageInfo* CPageManager::GetAt(int n) { return ValidIndex(n) ? &pages_[static_cast<std::size_t>(n)] : nullptr; }

const PageInfo* CPageManager::GetAt(int n) const {
  return ValidIndex(n) ? &pages_[static_cast<std::size_t>(n)] : nullptr;
}

int CPageManager::SetAt(int n, const PageInfo& record) {
  if (!ValidIndex(n)) return kPageErrBadArgument;
  // Field by field, as the setters store them: an absent text keeps the
  // page's own, display values are clamped; passwords are shared.
  const std::pair<int, const std::optional<std::string>*> texts[] = {
      {kTagFileName, &record.szFileName}, {kTagBarString, &record.szBarString}, {kTagOcrString, &record.szOcrString}};
  for (const auto& [tag, text] : texts) {
    if (*text) {
      // An error ends the call at once, with the texts before it already stored.
      if (const int rc = SetAscii(n, tag, (*text)->c_str()); rc != 0) return rc;
    }
  }
  // The index was checked on entry and the tags are known ones, so these calls cannot fail and
  // their results are not looked at.
  SetInt(n, kTagZoom, record.nZoom);
  SetInt(n, kTagOrientation, record.nOrientation);
  SetInt(n, kTagBrightness, record.nBrightness);
  SetInt(n, kTagContrast, record.nContrast);
  return SetPDFinfo(n, record.PDFinfo);
}

// Copies the pages into a temporary first, so running out of memory leaves this list unchanged.
// The password cache is not copied, and the passwords inside the records are shared with the
// source.
int CPageManager::CopyFrom(const CPageManager& other) {
  if (&other == this) return 0;
  try {
    std::vector<PageInfo> copy = other.pages_;
    pages_ = std::move(copy);
  } catch (const std::bad_alloc&) {
    return kPageErrNoMemory;
  }
  return 0;
}

// The returned text belongs to the record and lasts only until that field is set or the list
// changes. Null can mean an absent text, a bad index or an unknown tag.
const char* CPageManager::GetAscii(int n, int tag) const {
  WriteAppLog("PageManager:GetAscii Start");
  const char* text = FieldText(n, tag);
  WriteAppLogSDD("PageManager:GetAscii End  Text=%s Index=%d Tag=%d ", text ? text : "(null)", n, tag);
  return text;
}

// Kept apart from GetAscii so that the lookup itself does no logging.
const char* CPageManager::FieldText(int n, int tag) const {
  const PageInfo* page = GetAt(n);
  if (page == nullptr) return nullptr;
  const std::optional<std::string>* field = nullptr;
  switch (tag) {
    case kTagFileName: field = &page->szFileName; break;
    case kTagBarString: field = &page->szBarString; break;
    case kTagOcrString: field = &page->szOcrString; break;
    default: return nullptr;
  }
  return *field ? (*field)->c_str() : nullptr;
}

// Null is refused rather than stored, so this method cannot make a text absent; an empty string is
// stored as a present text.
int CPageManager::SetAscii(int n, int tag, const char* text) {
  PageInfo* page = GetAt(n);
  if (text == nullptr || page == nullptr) return kPageErrBadArgument;
  std::optional<std::string>* field = nullptr;
  switch (tag) {
    case kTagFileName: field = &page->szFileName; break;
    case kTagBarString: field = &page->szBarString; break;
    case kTagOcrString: field = &page->szOcrString; break;
    default: return kPageErrBadArgument;
  }
  field->reset();
  try {
    *field = std::string(text);
  } catch (const std::bad_alloc&) {
    WriteAppLogS("CPageManager::SetAscii ppi->%s error",
                 tag == kTagFileName ? "szFileName" : tag == kTagBarString ? "szBarString" : "szOcrString");
    return kPageErrNoMemory;
  }
  return 0;
}

int CPageManager::GetInt(int n, int tag) const {
  WriteAppLog("PageManager:GetInt Start");
  const int value = FieldValue(n, tag);
  WriteAppLogDDD("PageManager:GetInt End  Value=%d Index=%d Tag=%d", static_cast<std::uint32_t>(value),
                 static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(tag));
  return value;
}

int CPageManager::FieldValue(int n, int tag) const {
  const PageInfo* page = GetAt(n);
  if (page == nullptr) return kPageErrBadArgument;
  switch (tag) {
    case kTagZoom: return page->nZoom;
    case kTagOrientation: return page->nOrientation;
    case kTagBrightness: return page->nBrightness;
    case kTagContrast: return page->nContrast;
    default: return kPageErrBadArgument;
  }
}

// Zoom and orientation are stored as given, while brightness and contrast are brought into 1 to
// 255. InitPageInfo and the gap records of InsertAt bypass this clamp.
int CPageManager::SetInt(int n, int tag, int value) {
  PageInfo* page = GetAt(n);
  if (page == nullptr) return kPageErrBadArgument;
  switch (tag) {
    case kTagZoom: page->nZoom = value; return 0;
    case kTagOrientation: page->nOrientation = value; return 0;
    case kTagBrightness: page->nBrightness = ClampDisplayValue(value); return 0;
    case kTagContrast: page->nContrast = ClampDisplayValue(value); return 0;
    default: return kPageErrBadArgument;
  }
}

// The block is returned by value, so changes to it reach the page only through SetPDFinfo. A bad
// index gives a blank block, the same as an unencrypted page.
PDFInfo CPageManager::GetPDFinfo(int n) const {
  const PageInfo* page = GetAt(n);
  return page ? page->PDFinfo : PDFInfo{};
}

int CPageManager::SetPDFinfo(int n, const PDFInfo& info) {
  PageInfo* page = GetAt(n);
  if (page == nullptr) return kPageErrBadArgument;
  page->PDFinfo = info;
  return 0;
}

// Compares the whole reference, page number and case included, and returns the first match.
// FindIndexByFile looks at the file part only and ignores case.
PageInfo* CPageManager::FindByFileName(const char* reference) {
  if (reference == nullptr) return nullptr;
  for (PageInfo& page : pages_) {
    if (page.szFileName && *page.szFileName == reference) return &page;
  }
  return nullptr;
}

// The argument is compared as given, so pass the file alone, without a page number. Pages without
// a name count as having an empty one.
int CPageManager::FindIndexByFile(const char* file) const {
  if (file == nullptr) return -1;
  for (int i = 0; i < GetCount(); ++i) {
    if (vd::platform::EqualsIgnoreCase(FileOf(pages_[static_cast<std::size_t>(i)]), file)) return i;
  }
  return -1;
}

int CPageManager::CountPagesOfFile(const char* file) const {
  if (file == nullptr) return 0;
  return static_cast<int>(std::count_if(pages_.begin(), pages_.end(),
                                        [&](const PageInfo& p) { return vd::platform::EqualsIgnoreCase(FileOf(p), file); }));
}

// Finds the highest number already used for names of the form folder/prefix+name, so that a new
// name can avoid them. For folder "/out", an empty prefix, name "scan" and extension "pdf",
// "/out/scan.pdf" counts as 0, "/out/scan_12.pdf" as 12, and "/out/scanner.pdf" is passed over.
// The result is -1 when no page matches or an argument is null.
int CPageManager::GetMaxNameNumber(const char* folder, const char* prefix, const char* name,
                                   const char* extension) const {
  if (folder == nullptr || prefix == nullptr || name == nullptr || extension == nullptr) return -1;
  std::string stem;
  try {
    stem = std::string(folder) + "/" + prefix + name;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const std::string_view ext(extension);
  int highest = -1;
  for (const PageInfo& page : pages_) {
    if (!page.szFileName) continue;
    const std::string file = FileOf(page);
    // The stem must match with its exact case; only the extension ignores case.
    if (file.size() < stem.size() || file.substr(0, stem.size()) != stem) continue;
    if (!vd::platform::EndsWithIgnoreCase(file, ext)) continue;
    const std::string_view rest = std::string_view(file).substr(stem.size());
    // The tests below read rest[0], so a name that is just the stem has to drop out here.
    if (rest.empty()) continue;
    // The extension is expected without its dot, since the dot is matched separately.
    if (rest[0] == '.' && vd::platform::EqualsIgnoreCase(rest.substr(1), ext)) {
      highest = std::max(highest, 0);
    } else if (rest[0] == '_') {
      highest = std::max(highest, LeadingNumber(rest.substr(1)));
    }
  }
  return highest;
}

// Adds one page per number, from "file(1)" up to "file(count)". A count of 0 or less adds nothing
// and succeeds. Pages added before a failure stay in the list.
int CPageManager::Add4BarcodeBatchSep(const char* file, int count) {
  if (file == nullptr || count > vorta3::pages::kMaxPagesPerBatchAdd) return -1;
  for (int i = 1; i <= count; ++i) {
    std::string reference;
    try {
      reference = std::string(file) + "(" + std::to_string(i) + ")";
    } catch (const std::bad_alloc&) {
      return -1;
    }
    if (Add(reference.c_str(), nullptr, nullptr) != 0) {
      WriteAppLog("CPageManager::Add4BarcodeBatchSep() ERROR");
      return -1;
    }
  }
  return 0;
}

int CPageManager::Rotate(int mode, int delta) {
  if (mode < 1 || mode > 3) return kPageErrBadArgument;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // Indexes start at 0 and page numbers at 1, so an even index is an odd page: index 0 is page
    // 1.
    const bool even = i % 2 == 0;
    if (mode == 1 && !even) continue;
    if (mode == 2 && even) continue;
    int& o = pages_[i].nOrientation;
    o += delta;
    // Orientation runs in a ring from 1 to 4: 4 + 1 gives 5 and wraps to 1, and 1 - 1 gives 0 and
    // wraps to 4. This suits the single steps that RotateRight and RotateLeft pass.
    if (o > 4) o = 1;
    if (o < 1) o = 4;
  }
  return 0;
}

int CPageManager::RotateRight(int mode) { return Rotate(mode, +1); }
int CPageManager::RotateLeft(int mode) { return Rotate(mode, -1); }

}  // namespace vorta3
