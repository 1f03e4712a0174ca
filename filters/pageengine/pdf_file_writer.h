// The PDF syntax of the engine's files. Every page is one revision of the
// file: its objects, then the page tree, catalog and Info written anew, a
// cross-reference section of what the revision wrote and a trailer pointing
// at the previous section. The file is therefore a whole PDF after every
// page: a page that cannot be added is cut off again and the file closes
// with the pages before it. The suite's page readers find page n as the
// n-th revision. The file takes the target's name only when Finish()
// succeeds; an abandoned writer leaves no partial file and the file that
// was there before untouched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replacement_file.h"

namespace vd::pageengine {

class PdfFileWriter {
 public:
  bool Open(std::string_view target);
  bool IsOpen() const { return file_.IsOpen() && !failed_; }

  // A new object number (written later with WriteObject/WriteStream).
  std::uint32_t Reserve();
  // "n 0 obj <body> endobj".
  bool WriteObject(std::uint32_t number, std::string_view body);
  // A stream object: `dictionary` without the /Length entry (added here).
  bool WriteStream(std::uint32_t number, std::string_view dictionary,
                   std::span<const std::uint8_t> data);

  // A page's objects go between BeginPage() and EndPage(): EndPage records
  // `page_number` as the next page and completes the file with it, its
  // Info naming `creator` and `producer`. After a failed write or EndPage,
  // RollbackPage() takes the page back and leaves the file complete with
  // the pages before it; false when even that fails (the file is then lost).
  void BeginPage();
  bool EndPage(std::uint32_t page_number, std::string_view creator, std::string_view producer);
  bool RollbackPage();
  std::size_t PageCount() const { return pages_.size(); }
  std::uint32_t PagesObject() const { return pages_object_; }

  // Ends the file with the page tree, catalog, Info dictionary (Creator,
  // Producer), cross-reference table and trailer, and puts it in place.
  bool Finish(std::string_view creator, std::string_view producer);
  void Abandon();

  // Bytes written so far.
  std::uint64_t Size() const { return size_; }

 private:
  bool Put(std::string_view text);
  bool PutBytes(std::span<const std::uint8_t> bytes);
  bool StartObject(std::uint32_t number);
  // The page tree, catalog, Info, cross-reference section and trailer that
  // end a revision at offset `at`: the section lists the objects numbered
  // above `first_new` and the three every revision writes; `previous_xref`
  // is the section before (0 for the first revision).
  struct EndingText {
    std::string text;       // empty when an object was reserved and never written
    std::size_t xref = 0;   // where the section starts in `text`
  };
  EndingText Ending(std::uint64_t at, std::size_t first_new, std::uint64_t previous_xref,
                    std::string_view creator, std::string_view producer) const;
  // Writes the ending at the current end and remembers the file as complete.
  bool PutEnding(const EndingText& ending, std::size_t first_new, std::uint64_t previous_xref);

  // The file as it stood complete after the last page.
  struct Complete {
    std::uint64_t end = 0;            // its size
    std::uint64_t ending_at = 0;      // where the last revision's ending starts
    std::string ending;               // that ending; empty before the first page
    std::uint64_t xref_at = 0;        // the last revision's section
    std::uint64_t previous_xref = 0;  // the section before it
    std::size_t first_new = 0;        // objects before the last revision's page
    std::size_t objects = 0;
    std::size_t pages = 0;
  };

  platform::ReplacementFile file_;
  bool failed_ = false;
  std::uint64_t size_ = 0;
  std::vector<std::uint64_t> offsets_;  // by object number - 1; 0 until written
  std::vector<std::uint32_t> pages_;
  std::uint32_t pages_object_ = 0;
  std::uint32_t catalog_object_ = 0;
  std::uint32_t info_object_ = 0;
  Complete complete_;
};

// A PDF text string: literal form with ( ) \ escaped, bytes kept.
std::string PdfLiteralString(std::string_view text);

// A number for content streams and dictionaries: locale-free, at most
// three decimals, no exponent.
std::string PdfNumber(double value);

}  // namespace vd::pageengine
