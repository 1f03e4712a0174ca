// The PDF syntax of the engine's files: numbered objects written one after
// the other into a staged file, the page tree and catalog at the end, then
// the cross-reference table and trailer. The staged file is made complete
// after every page (the next page's objects go in place of that ending), so
// a page that cannot be added is taken back and the file still closes whole
// with the pages before it. The file takes the target's name only when
// Finish() succeeds; an abandoned writer leaves no partial file and the file
// that was there before untouched.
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
  // The page tree, catalog, Info, cross-reference table and trailer that
  // end the file at offset `at` after the objects written so far; empty
  // when an object was reserved and never written.
  std::string Ending(std::uint64_t at, std::string_view creator, std::string_view producer) const;
  // Writes the ending at the current end and remembers the file as complete.
  bool PutEnding(std::string_view ending);

  // The file as it stood complete after the last page: where its ending
  // starts, that ending, and the object and page counts it covers.
  struct Complete {
    std::uint64_t ending_at = 0;
    std::string ending;
    std::size_t objects = 0;
    std::size_t pages = 0;
  };

  platform::ReplacementFile file_;
  bool failed_ = false;
  std::uint64_t size_ = 0;
  std::vector<std::uint64_t> offsets_;  // by object number - 1; 0 until written
  std::vector<std::uint32_t> pages_;
  std::uint32_t pages_object_ = 0;
  Complete complete_;
};

// A PDF text string: literal form with ( ) \ escaped, bytes kept.
std::string PdfLiteralString(std::string_view text);

// A number for content streams and dictionaries: locale-free, at most
// three decimals, no exponent.
std::string PdfNumber(double value);

}  // namespace vd::pageengine
