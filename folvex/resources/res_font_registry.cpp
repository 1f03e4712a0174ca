// The per-document cache of embedded-font faces.
#include "folvex/resources/res_font_registry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "folvex/cos/document/document.h"
#include "folvex/cos/status.h"
#include "folvex/resources/res_truetype.h"

namespace folvex {
namespace {

// "KXT_" and a process-wide serial in hexadecimal: unique in the process
// and at most 20 characters, within a face name's 31.
std::string NewFaceName() {
  static std::atomic<uint64_t> serial{0};
  char name[32];
  std::snprintf(name, sizeof name, "KXT_%llx", static_cast<unsigned long long>(++serial));
  return name;
}

const PdfFont* FontOf(const PdfResourceEntry& row) {
  if (row.shared == nullptr || !row.shared->record) return nullptr;
  const auto* record = dynamic_cast<const PdfResFontRecord*>(row.shared->record.get());
  if (record == nullptr || PdfFontTrueTypeProgram(record->font) == nullptr) return nullptr;
  return &record->font;
}

}  // namespace

void PdfFontRegistry::RaiseLimit(int32_t amount) {
  std::lock_guard<std::mutex> hold(lock_);
  limit_ += amount;
}

void PdfFontRegistry::LowerLimit(int32_t amount) {
  std::lock_guard<std::mutex> hold(lock_);
  limit_ -= amount;
}

int32_t PdfFontRegistry::Limit() const {
  std::lock_guard<std::mutex> hold(lock_);
  return limit_;
}

const PdfFontRegistry::Entry* PdfFontRegistry::At(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

int32_t PdfFontRegistry::Find(const PdfFont* font) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].font == font) return static_cast<int32_t>(i);
  }
  return -1;
}

int PdfFontRegistry::PreparePage(std::span<const PdfResourceEntry> fonts, PdfFile* file, std::vector<int32_t>* indexes) {
  if (indexes == nullptr) return kPdfBadArgument;
  indexes->assign(fonts.size(), -1);
  for (size_t i = 0; i < fonts.size(); ++i) {
    const PdfFont* font = FontOf(fonts[i]);
    if (font == nullptr) continue;
    if (const int32_t known = Find(font); known >= 0) {
      (*indexes)[i] = known;
      continue;
    }
    // Decoding, rebuilding and loading happen outside the lock; a thread
    // that made the same font meanwhile wins and this face is dropped.
    Entry entry;
    entry.font = font;
    entry.faceName = NewFaceName();
    std::vector<uint8_t> program, rebuilt;
    PdfTrueTypeSource source;
    const int decoded = PdfFontTrueTypeInput(*font, file, &program, &source);
    if (decoded == kPdfNoMemory) return kPdfNoMemory;
    entry.status = decoded != kPdfOk ? decoded : PdfTrueTypeRebuild(program, entry.faceName, source, &rebuilt);
    if (entry.status == kPdfOk) {
      int error = 0;
      entry.face = PdfFtFace::FromMemory(std::move(rebuilt), &error);
      if (!entry.face) entry.status = kPdfTrueTypeDamaged;
    }
    std::lock_guard<std::mutex> hold(lock_);
    const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.font == font; });
    if (same != entries_.end()) {
      (*indexes)[i] = static_cast<int32_t>(same - entries_.begin());
      continue;
    }
    entries_.push_back(std::move(entry));
    (*indexes)[i] = static_cast<int32_t>(entries_.size() - 1);
  }
  return kPdfOk;
}

int PdfFontRegistry::Activate(int32_t index, bool /*mayWait*/) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return -1;
  Entry& e = entries_[static_cast<size_t>(index)];
  if (!e.face) return e.status != kPdfOk ? e.status : kPdfTrueTypeDamaged;
  if (!e.registered) {
    e.registered = true;
    ++registered_;
  }
  ++e.useCount;
  return kPdfOk;
}

void PdfFontRegistry::EndUse(int32_t index) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index >= 0 && static_cast<size_t>(index) < entries_.size() && entries_[static_cast<size_t>(index)].useCount > 0) {
    --entries_[static_cast<size_t>(index)].useCount;
  }
}

void PdfFontRegistry::Pin(int32_t index, int32_t page) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index >= 0 && static_cast<size_t>(index) < entries_.size()) entries_[static_cast<size_t>(index)].pinnedBy.push_back(page);
}

int PdfFontRegistry::ReleasePage(std::span<const PdfResourceEntry> fonts, int32_t page, bool wake) {
  for (const PdfResourceEntry& row : fonts) {
    const PdfFont* font = FontOf(row);
    const int32_t index = font != nullptr ? Find(font) : -1;
    if (index < 0) continue;
    std::lock_guard<std::mutex> hold(lock_);
    Entry& e = entries_[static_cast<size_t>(index)];
    if (!wake) {
      if (auto pin = std::find(e.pinnedBy.begin(), e.pinnedBy.end(), page); pin != e.pinnedBy.end()) e.pinnedBy.erase(pin);
    }
    // An idle font is no longer counted as in use; its face stays cached.
    if (e.useCount == 0 && e.registered && e.pinnedBy.empty()) {
      e.registered = false;
      --registered_;
    }
  }
  return kPdfOk;
}

void PdfFontRegistry::UnpinPages(int32_t first, int32_t last) {
  std::lock_guard<std::mutex> hold(lock_);
  for (Entry& e : entries_) {
    std::erase_if(e.pinnedBy, [&](int32_t page) { return page >= first && (last < 0 || page <= last); });
    if (e.useCount == 0 && e.registered && e.pinnedBy.empty()) {
      e.registered = false;
      --registered_;
    }
  }
}

std::string PdfFontRegistry::FaceName(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? e->faceName : std::string();
}

const PdfFtFace* PdfFontRegistry::Face(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? e->face.get() : nullptr;
}

int32_t PdfFontRegistry::UseCount(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? e->useCount : 0;
}

int32_t PdfFontRegistry::PinCount(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? static_cast<int32_t>(e->pinnedBy.size()) : 0;
}

int32_t PdfFontRegistry::Registered() const {
  std::lock_guard<std::mutex> hold(lock_);
  return registered_;
}

int PdfFontUnregisterPages(PdfFontRegistry* registry, PdfDocument* doc, int32_t first, int32_t last) {
  if (doc == nullptr || !doc->catalog) return kPdfFontNoDocument;
  const auto count = static_cast<int32_t>(doc->catalog->pages.items.size());
  if (count == 0) return kPdfFontNoPageList;
  if (last == -1) {
    first = 0;
    last = count - 1;
  } else if (first < 0 || last > count - 1) {
    return kPdfFontBadPageRange;
  }
  if (first > last || registry == nullptr) return kPdfOk;
  registry->UnpinPages(first, last);
  return kPdfOk;
}

}  // namespace folvex
