// The PDF syntax of the engine's files: numbered objects written one after
// the other into a staged file, the page tree and catalog at the end, then
// the cross-reference table and trailer. The file takes the target's name
// only when Finish() has written all of it; an abandoned writer leaves no
// partial file and the file that was there before untouched.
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

  // Records a page object (already written) as the next page.
  void AddPage(std::uint32_t page_number) { pages_.push_back(page_number); }
  std::size_t PageCount() const { return pages_.size(); }
  std::uint32_t PagesObject() const { return pages_object_; }

  // Writes the page tree, catalog, Info dictionary (Creator, Producer),
  // cross-reference table and trailer, and puts the file in place.
  bool Finish(std::string_view creator, std::string_view producer);
  void Abandon();

  // Bytes written so far.
  std::uint64_t Size() const { return size_; }

 private:
  bool Put(std::string_view text);
  bool PutBytes(std::span<const std::uint8_t> bytes);
  bool StartObject(std::uint32_t number);

  platform::ReplacementFile file_;
  bool failed_ = false;
  std::uint64_t size_ = 0;
  std::vector<std::uint64_t> offsets_;  // by object number - 1; 0 until written
  std::vector<std::uint32_t> pages_;
  std::uint32_t pages_object_ = 0;
};

// A PDF text string: literal form with ( ) \ escaped, bytes kept.
std::string PdfLiteralString(std::string_view text);

// A number for content streams and dictionaries: locale-free, at most
// three decimals, no exponent.
std::string PdfNumber(double value);

}  // namespace vd::pageengine
