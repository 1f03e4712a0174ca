/*
 * Builds the folder and file names for each document of a separated batch. The setters supply
 * modes, texts and counters; Next then decides which streams start a document, and StartDocument
 * zeroes the page counter and makes the names. A stream with single-page files gets a folder per
 * document, one with multi-page files gets a file name and, if asked, a folder as well. Numbered
 * text names continue after the highest number found on disk or in the page list, so the setters
 * must run before Next.
 */
#include "vorta3/services/pages/separation_naming.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/text_codec.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/pages/find_highest_number.h"
#include "vorta3/services/pages/naming_schema.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/pages_limits.h"
#include "vorta3/services/pages/safe_name.h"

namespace vorta3 {

using vorta3::pages::FormatDateTimeText;
using vorta3::pages::MakeSafeNameComponent;

namespace {

std::string Numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// Utf8CutToFit yields the part that fits, and only its length is used, so no character is split.
std::string CutTo(std::string text, std::size_t maxBytes) {
  text.resize(vd::platform::Utf8CutToFit(text, maxBytes).size());
  return text;
}

const char* StreamText(int stream) { return stream == 1 ? "Pri" : stream == 2 ? "Sec" : ""; }

}  // namespace

int FindLastFolderNumber(std::string_view path, std::string_view text) {
  return FindHighestNumber(true, std::string(path) + "*", text);
}

int FindLastFileNumber(std::string_view folder, std::string_view name, std::string_view text,
                       std::string_view extension) {
  // Folder "/out", name "docSec", text "INV" and extension "pdf" search for "/out/docSecINV*.pdf".
  const std::string prefix = std::string(name) + std::string(text);
  return FindHighestNumber(false, std::string(folder) + "/" + prefix + "*." + std::string(extension), prefix);
}

CSeparationNaming::CSeparationNaming() : clock_(&vd::platform::SystemClock()) { Reset(); }

// Counters restart at -1 because Next increments before use, which makes the first document number
// 0. The clock and the page list stay as set.
int CSeparationNaming::Reset() {
  fileMode_ = 1;
  folderMode_ = 1;
  documents_ = {-1, -1, -1};
  multiPage_ = {0, 0, 0};
  m_bEachCall = 0;
  m_nCreateDir = 0;
  m_nSeparateAlways = 0;
  pageCounters_ = {nullptr, nullptr, nullptr};
  dateTime_.clear();
  text_.clear();
  for (std::string& s : fileName_) s.clear();
  for (std::string& s : folderName_) s.clear();
  root_.clear();
  prefix_.clear();
  extension_[0].clear();
  return 0;
}

void CSeparationNaming::SetMode(int fileMode, int folderMode) {
  fileMode_ = fileMode;
  folderMode_ = folderMode;
}

void CSeparationNaming::SetMultiPage(int stream0, int stream1, int stream2) { multiPage_ = {stream0, stream1, stream2}; }

void CSeparationNaming::SetRootFolder(std::string_view path) { root_ = CutTo(std::string(path), vorta3::pages::kMaxPathBytes); }

// A null or overlong part leaves the earlier value in place; nothing is shortened.
void CSeparationNaming::SetFileNameParts(const char* prefix, const char* ext0, const char* ext1, const char* ext2) {
  const auto take = [](std::string& into, const char* part, std::size_t capacity) {
    if (part != nullptr && std::string_view(part).size() <= capacity) into = part;
  };
  take(prefix_, prefix, vorta3::pages::kMaxSeparationPrefixBytes);
  take(extension_[0], ext0, vorta3::pages::kMaxSeparationExtensionBytes);
  take(extension_[1], ext1, vorta3::pages::kMaxSeparationExtensionBytes);
  take(extension_[2], ext2, vorta3::pages::kMaxSeparationExtensionBytes);
}

// Only the pointers are kept, so the integers must outlive their use here. A null pointer means
// that stream has no counter to zero.
void CSeparationNaming::SetPageCounters(int* stream0, int* stream1, int* stream2) {
  pageCounters_ = {stream0, stream1, stream2};
}

void CSeparationNaming::SetText(std::string_view separationText) {
  // The text comes from a barcode on the page: it becomes a folder or file
  // name, so it must stay one name inside the output folder.
  text_ = MakeSafeNameComponent(ReplaceXXXToUnderscore(std::string(separationText)),
                                vorta3::pages::kMaxSeparationTextBytes);
}

// The returned reference is to a member that the next call overwrites.
const std::string& CSeparationNaming::GetDateTimeText() {
  dateTime_ = FormatDateTimeText(clock_->Now());
  return dateTime_;
}

void CSeparationNaming::StartDocument(int stream, int n) {
  if (int* counter = pageCounters_[Stream(stream)]) *counter = 0;
  MakeNames(stream, n);
}

// Kind 2 names document 0 and leaves the counter alone; kind 1 advances one stream, as does kind 0
// on stream 0. Any other kind does nothing.
int CSeparationNaming::Next(int kind, int stream) {
  const std::size_t s = Stream(stream);
  if (kind == 2) {
    StartDocument(static_cast<int>(s), 0);
  } else if (kind == 1 || (kind == 0 && s == 0)) {
    StartDocument(static_cast<int>(s), ++documents_[s]);
  } else if (kind == 0) {
    // Unless m_bEachCall is set, two calls make up one document: counters 0, 1, 2 start document
    // 0, nothing, then document 2 / 2 = 1.
    const int divisor = m_bEachCall != 0 ? 1 : 2;
    for (int t = 1; t <= 2; ++t) {
      const int counter = ++documents_[static_cast<std::size_t>(t)];
      if (counter % 2 == 0 || m_bEachCall != 0) StartDocument(t, counter / divisor);
    }
  }
  return 0;
}

void CSeparationNaming::MakeNames(int stream, int n) {
  if (multiPage_[Stream(stream)] == 0) {
    MakeFolder(stream, n);
    return;
  }
  // The folder must come first, since MakeFileName searches for used numbers inside folderName_.
  if (folderMode_ == 3 && m_nCreateDir == 1) MakeFolder(stream, n);
  MakeFileName(stream, n);
}

void CSeparationNaming::MakeFolder(int stream, int n) {
  const std::size_t s = Stream(stream);
  const std::string text = text_.empty() ? std::string("_") : text_;
  std::string name;
  switch (folderMode_) {
    case 1: name = Numbered("/%04d", n + 1); break;
    case 2: name = "/" + GetDateTimeText(); break;
    case 3: name = "/" + text; break;
    default: name = Numbered("/%04d", n); break;
  }
  name = CutTo(name, vorta3::pages::kMaxSeparationFolderBytes);
  std::string path = root_ + name;
  if (folderMode_ == 3 && m_nSeparateAlways == 1) {
    // Searched before mkdir, so the new folder does not count itself. With "INV" and "INV_0004"
    // present m is 4, and stream 0 or 1 gets "/INV_0005".
    int m = FindLastFolderNumber(path, text);
    // Stream 2 shares the folder stream 1 has just made.
    if (s != 2) ++m;
    if (m > 0) {
      name = "/" + text + Numbered("_%04d", m);
      path = root_ + name;
    }
  }
  folderName_[s] = name;
  // An existing folder is fine; one that cannot be made shows when the page
  // is written. Without a root folder nothing is made at the top of the
  // file system.
  if (!root_.empty()) ::mkdir(path.c_str(), 0777);
}

void CSeparationNaming::MakeFileName(int stream, int n) {
  const std::size_t s = Stream(stream);
  const std::string text = text_.empty() ? std::string("_") : text_;
  std::string name;
  switch (fileMode_) {
    case 1: name = Numbered("%04d", n + 1); break;
    case 2: name = GetDateTimeText(); break;
    case 3: name = text; break;
    default: name = Numbered("%04d", n); break;
  }
  name = CutTo(name, vorta3::pages::kMaxSeparationPlainFileBytes);
  if (folderMode_ == 3 && m_nSeparateAlways == 1) {
    // Files on disk carry prefix and stream text, as in "docSecINV_000002.pdf", so the search
    // needs both; the stored name is only "INV_000003".
    const std::string namePart = prefix_ + StreamText(static_cast<int>(s));
    const std::string folder = root_ + folderName_[s];
    int highest = FindLastFileNumber(folder, namePart, text, extension_[s]);
    // Pages in the list may hold higher numbers than the folder shows, so the larger of the two
    // counts.
    if (pages_ != nullptr) {
      highest = std::max(highest, pages_->GetMaxNameNumber(folder.c_str(), namePart.c_str(), text.c_str(),
                                                           extension_[s].c_str()));
    }
    // -1 means no match, and the plain name stays. A match without a number counts as 0 and gives
    // "_000001".
    if (highest != -1 && highest < 999999999) {
      name = CutTo(text + Numbered("_%06d", highest + 1), vorta3::pages::kMaxSeparationFileBytes);
    }
  }
  fileName_[s] = name;
}

}  // namespace vorta3
