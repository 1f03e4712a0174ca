// One of the suite's PDF files, mapped read-only, with the walks Objsift's
// exports are made of: the revision walk that finds a page's section, the
// scan of that section's cross-reference entries, and the reading of page,
// image and text objects. Failures are thrown as QefError with the code the
// export reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdfread/objsift/objsift.h"
#include "pdfread/objsift/qef_text.h"

namespace vd::objsift {

struct QefError {
  std::int32_t code;
};

// A stream's bytes located in the file.
struct StreamPlace {
  std::size_t start = 0;
  std::size_t length = 0;
  std::int32_t filter = kQefFilterNone;  // the image's, for an image stream
};

class QefFile {
 public:
  // Maps the file; throws kQefErrFileNotFound when it cannot be opened or
  // mapped or is not one of the suite's files.
  static std::unique_ptr<QefFile> Open(const std::string& path);
  ~QefFile();
  QefFile(const QefFile&) = delete;
  QefFile& operator=(const QefFile&) = delete;

  const QefText& text() const { return text_; }

  // Counts the revisions. On failure the count so far is returned through
  // `counted` and kQefErrNotPage thrown.
  int CountRevisions(int* counted) const;
  // The "xref" keyword of page `page` of `page_count` (page 1 = oldest).
  std::size_t SectionOf(int page, int page_count) const;

  QefPageInfo PageInfo(int page, int page_count) const;
  QefImageInfo ImageInfo(int page, int image, int page_count) const;
  StreamPlace ImageStream(int page, int image, int page_count) const;
  QefTextInfo TextInfo(int page, int page_count) const;
  StreamPlace TextStream(int page, int page_count) const;
  void CountryCodePage(int* country, int* code_page) const;

 private:
  QefFile(void* base, std::size_t size);

  // What a visitor of a section's entries asks for next.
  enum class Next { kEntry, kLeaveSubsection, kStop };
  using EntryVisitor = std::function<Next(std::int32_t number, int index, std::size_t offset)>;
  void ScanSection(std::size_t xref, const EntryVisitor& visit) const;

  // The revisions' sections, newest first, as one walk from the newest
  // finds them. A page's section is one of the first `linked`: those a
  // chain of /Prev links reaches (the sections found before the walk went
  // past a revision without one are counted but not read as pages).
  // `whole` when the walk ended where the file's revisions end, not on a
  // damaged link.
  struct Revisions {
    std::vector<std::size_t> xrefs;
    std::size_t linked = 0;
    bool whole = false;
  };
  // Walked once, when the file is opened: every page's look-up takes its
  // section from here instead of walking the chain again.
  Revisions WalkRevisions() const;
  std::size_t StartxrefValue(std::size_t startxref, std::size_t end) const;

  enum class Kind { kOther, kImage, kPage };
  struct Range { std::size_t begin = 0, end = 0; };
  bool ObjectRange(std::size_t offset, Range* range) const;
  Kind Classify(const Range& range, std::int32_t* filter) const;
  // The length of the stream object at `object`: a number or an indirect
  // length; `missing_length_code` when the length object is not there.
  std::optional<std::size_t> StreamLength(std::size_t object, std::int32_t missing_length_code) const;
  std::optional<StreamPlace> LocateStream(std::size_t object, std::int32_t missing_length_code) const;

  void* base_;
  QefText text_;
  Revisions revisions_;
};

}  // namespace vd::objsift
