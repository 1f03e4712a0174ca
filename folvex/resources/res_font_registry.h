// The embedded fonts of a document as faces a font engine draws with: each
// font with an embedded TrueType program is rebuilt once and made a
// FreeType face from memory under a face name unique in the process. No
// file is written and nothing is visible to other processes; the limit,
// activation, eviction and pin calls keep their counts and results but
// never wait, since faces in memory take no shared resource.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/page/page_resources.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_freetype.h"

namespace folvex {

struct PdfDocument;

// Status codes of unregistering pages.
inline constexpr int kPdfFontNoDocument = -112;
inline constexpr int kPdfFontNoPageList = -114;
inline constexpr int kPdfFontBadPageRange = -117;

class PdfFontRegistry {
 public:
  void RaiseLimit(int32_t amount);
  void LowerLimit(int32_t amount);
  int32_t Limit() const;

  // indexes[i] becomes the entry of the i-th font of the table, -1 for a
  // font without an embedded TrueType program. Programs are decoded
  // (charged to file's budget when given), rebuilt and loaded once per
  // font. 0, or -108 when a program cannot be decoded (the rest of the
  // table is left at -1).
  int PreparePage(std::span<const PdfResourceEntry> fonts, PdfFile* file, std::vector<int32_t>* indexes);
  // Counts one more use of entry index (a glyph run drawn with it). 0; -1
  // for a bad index; the rebuild's or FreeType's error for a font that has
  // no face, so that text is never drawn with a substitute unnoticed.
  int Activate(int32_t index, bool mayWait);
  // Ends one use counted by Activate.
  void EndUse(int32_t index);
  // Keeps the fonts of a printed page pinned until its pages are unregistered.
  void Pin(int32_t index, int32_t page);
  // Gives back the fonts of a page's table: uses ended, pins of page
  // dropped unless wake (a page drawing) is set. 0.
  int ReleasePage(std::span<const PdfResourceEntry> fonts, int32_t page, bool wake);
  // Drops the pins of pages first..last (last -1: every page).
  void UnpinPages(int32_t first, int32_t last);
  // The entry of font, -1 when it has none.
  int32_t Find(const PdfFont* font) const;
  // The face name of an entry (at most 31 characters), "" for a bad index.
  std::string FaceName(int32_t index) const;
  // The face of an entry, or null; borrowed for the registry's life, used
  // by one thread at a time.
  const PdfFtFace* Face(int32_t index) const;
  // Counts for tests and callers that report them.
  int32_t UseCount(int32_t index) const;
  int32_t PinCount(int32_t index) const;
  int32_t Registered() const;
  // Nothing was written to files: nothing to remove. 0.
  int RemoveFiles() { return 0; }

 private:
  struct Entry {
    const PdfFont* font = nullptr;
    std::string faceName;
    std::unique_ptr<PdfFtFace> face;
    int status = 0;  // why there is no face
    int32_t useCount = 0;
    std::vector<int32_t> pinnedBy;  // pages, once per pin
    bool registered = false;
  };
  const Entry* At(int32_t index) const;

  mutable std::mutex lock_;
  std::deque<Entry> entries_;
  int32_t limit_ = 0;
  int32_t registered_ = 0;
};

// Unregisters the fonts of pages first..last of doc (last -1: all pages):
// 0; kPdfFontNoDocument without document or catalog; kPdfFontNoPageList
// without pages; kPdfFontBadPageRange for a range outside the pages. A
// range with first above last releases nothing.
int PdfFontUnregisterPages(PdfFontRegistry* registry, PdfDocument* doc, int32_t first, int32_t last);

}  // namespace folvex
