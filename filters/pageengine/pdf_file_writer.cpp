#include "filters/pageengine/pdf_file_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vd::pageengine {

std::string PdfLiteralString(std::string_view text) {
  std::string out = "(";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      // Line ends and other controls as octal, so a reader's end-of-line
      // handling cannot change the text.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", b);
      out += buf;
    } else {
      out += c;
    }
  }
  out += ')';
  return out;
}

std::string PdfNumber(double value) {
  if (!std::isfinite(value)) return "0";
  const double rounded = std::round(value * 1000.0) / 1000.0;
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 3);
  if (ec != std::errc()) return "0";
  std::string out(buf, end);
  // Trailing zeros and a bare point say nothing.
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  if (out == "-0" || out.empty()) out = "0";
  return out;
}

bool PdfFileWriter::Open(std::string_view target) {
  failed_ = false;
  size_ = 0;
  offsets_.clear();
  pages_.clear();
  complete_ = {};
  if (file_.Open(target) != platform::ReplaceStatus::kOk) return false;
  // The binary comment line tells transfer programs the file is binary.
  static const char kHeader[] = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  if (!Put(kHeader)) return false;
  // Every revision writes these three again under the same numbers.
  pages_object_ = Reserve();
  catalog_object_ = Reserve();
  info_object_ = Reserve();
  complete_.end = complete_.ending_at = size_;
  complete_.objects = offsets_.size();
  return true;
}

void PdfFileWriter::Abandon() {
  file_.Abandon();
  failed_ = true;
}

bool PdfFileWriter::Put(std::string_view text) {
  return PutBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool PdfFileWriter::PutBytes(std::span<const std::uint8_t> bytes) {
  if (failed_ || !file_.IsOpen()) return false;
  if (!file_.Write(bytes)) {
    failed_ = true;
    return false;
  }
  size_ += bytes.size();
  return true;
}

std::uint32_t PdfFileWriter::Reserve() {
  offsets_.push_back(0);
  return static_cast<std::uint32_t>(offsets_.size());
}

bool PdfFileWriter::StartObject(std::uint32_t number) {
  if (number == 0 || number > offsets_.size() || offsets_[number - 1] != 0) {
    failed_ = true;
    return false;
  }
  offsets_[number - 1] = size_;
  return Put(std::to_string(number) + " 0 obj\n");
}

bool PdfFileWriter::WriteObject(std::uint32_t number, std::string_view body) {
  return StartObject(number) && Put(body) && Put("\nendobj\n");
}

bool PdfFileWriter::WriteStream(std::uint32_t number, std::string_view dictionary,
                                std::span<const std::uint8_t> data) {
  std::string head = "<<";
  head += dictionary;
  head += " /Length ";
  head += std::to_string(data.size());
  head += ">>\nstream\n";
  return StartObject(number) && Put(head) && PutBytes(data) && Put("\nendstream\nendobj\n");
}

PdfFileWriter::EndingText PdfFileWriter::Ending(std::uint64_t at, std::size_t first_new,
                                                std::uint64_t previous_xref, std::string_view creator,
                                                std::string_view producer) const {
  std::string kids;
  for (const auto page : pages_) kids += std::to_string(page) + " 0 R ";
  const auto object = [](std::uint32_t number, const std::string& body) {
    return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string pages = object(pages_object_, "<</Type /Pages /Kids [" + kids + "] /Count " +
                                                      std::to_string(pages_.size()) + ">>");
  const std::string catalog = object(catalog_object_, "<</Type /Catalog /Pages " +
                                                          std::to_string(pages_object_) + " 0 R>>");
  const std::string info = object(info_object_, "<</Creator " + PdfLiteralString(creator) +
                                                    " /Producer " + PdfLiteralString(producer) + ">>");
  std::vector<std::uint64_t> offsets = offsets_;
  offsets[pages_object_ - 1] = at;
  offsets[catalog_object_ - 1] = at + pages.size();
  offsets[info_object_ - 1] = at + pages.size() + catalog.size();

  // The three objects every revision writes, then the page's own, each run
  // of numbers one subsection; the first revision also lists the head of
  // the free list.
  std::vector<std::uint32_t> listed = {pages_object_, catalog_object_, info_object_};
  for (std::size_t n = first_new + 1; n <= offsets.size(); ++n) {
    if (n != pages_object_ && n != catalog_object_ && n != info_object_) listed.push_back(static_cast<std::uint32_t>(n));
  }
  EndingText ending;
  ending.text = pages + catalog + info;
  ending.xref = ending.text.size();
  ending.text += "xref\n";
  for (std::size_t i = 0; i < listed.size();) {
    std::size_t run = 1;
    while (i + run < listed.size() && listed[i + run] == listed[i] + run) ++run;
    const bool head = previous_xref == 0 && i == 0 && listed[0] == 1;
    ending.text += std::to_string(head ? 0 : listed[i]) + " " + std::to_string(run + (head ? 1 : 0)) + "\n";
    if (head) ending.text += "0000000000 65535 f \n";
    for (std::size_t k = 0; k < run; ++k) {
      const std::uint64_t offset = offsets[listed[i + k] - 1];
      if (offset == 0 || offset > 9'999'999'999ull) return {};  // reserved, never written
      char entry[21];
      std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
      ending.text += entry;
    }
    i += run;
  }
  ending.text += "trailer\n<</Size " + std::to_string(offsets.size() + 1) + " /Root " +
                 std::to_string(catalog_object_) + " 0 R /Info " + std::to_string(info_object_) + " 0 R";
  if (previous_xref != 0) ending.text += " /Prev " + std::to_string(previous_xref);
  ending.text += ">>\nstartxref\n" + std::to_string(at + ending.xref) + "\n%%EOF\n";
  return ending;
}

bool PdfFileWriter::PutEnding(const EndingText& ending, std::size_t first_new, std::uint64_t previous_xref) {
  const std::uint64_t at = size_;
  // A longer ending written before must not trail this one, and the bytes
  // must reach the file now, so a full disk shows at this page.
  if (ending.text.empty() || !Put(ending.text) || !file_.Truncate(size_) || file_.FlushedFd() < 0) {
    failed_ = true;
    return false;
  }
  complete_ = {size_, at, ending.text, at + ending.xref, previous_xref, first_new, offsets_.size(), pages_.size()};
  return true;
}

void PdfFileWriter::BeginPage() {
  if (failed_ || !file_.IsOpen()) return;
  // A page starts a new revision after the last one, which stays whole.
  size_ = complete_.end;
  if (!file_.Seek(size_)) failed_ = true;
}

bool PdfFileWriter::EndPage(std::uint32_t page_number, std::string_view creator, std::string_view producer) {
  if (failed_ || !file_.IsOpen()) return false;
  pages_.push_back(page_number);
  const std::size_t first_new = complete_.objects;
  const std::uint64_t previous = complete_.ending.empty() ? 0 : complete_.xref_at;
  return PutEnding(Ending(size_, first_new, previous, creator, producer), first_new, previous);
}

bool PdfFileWriter::RollbackPage() {
  if (!file_.IsOpen()) return false;
  // Cutting the file back to where the page's revision began leaves the
  // revisions before it as they were: complete, on disk.
  failed_ = false;
  offsets_.resize(complete_.objects);
  pages_.resize(complete_.pages);
  size_ = complete_.end;
  if (!file_.Truncate(size_) || file_.FlushedFd() < 0) {
    failed_ = true;
    return false;
  }
  return true;
}

bool PdfFileWriter::Finish(std::string_view creator, std::string_view producer) {
  if (failed_ || !file_.IsOpen() || complete_.ending.empty()) return false;
  // Names set after the last page: the last revision's ending is written
  // again in its place (another revision would read as another page).
  const EndingText ending =
      Ending(complete_.ending_at, complete_.first_new, complete_.previous_xref, creator, producer);
  if (ending.text != complete_.ending) {
    const Complete kept = complete_;
    size_ = kept.ending_at;
    if (!file_.Seek(size_) || !PutEnding(ending, kept.first_new, kept.previous_xref)) {
      // The old ending goes back, so the file keeps the names it had.
      failed_ = false;
      size_ = kept.ending_at;
      if (!file_.Seek(size_) || !Put(kept.ending) || !file_.Truncate(size_)) return false;
      complete_ = kept;
    }
  }
  if (file_.Commit() != platform::ReplaceStatus::kOk) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace vd::pageengine
