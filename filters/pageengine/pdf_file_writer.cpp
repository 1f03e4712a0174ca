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
  pages_object_ = Reserve();
  complete_.ending_at = size_;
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

std::string PdfFileWriter::Ending(std::uint64_t at, std::string_view creator, std::string_view producer) const {
  // The ending's objects are the pages object (reserved first) and two
  // numbers after the pages' objects, which the next page takes again.
  const auto catalog = static_cast<std::uint32_t>(offsets_.size() + 1);
  const std::uint32_t info = catalog + 1;
  std::string kids;
  for (const auto page : pages_) kids += std::to_string(page) + " 0 R ";
  const auto object = [](std::uint32_t number, const std::string& body) {
    return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string pages = object(pages_object_, "<</Type /Pages /Kids [" + kids + "] /Count " +
                                                      std::to_string(pages_.size()) + ">>");
  const std::string catalog_text = object(catalog, "<</Type /Catalog /Pages " + std::to_string(pages_object_) + " 0 R>>");
  const std::string info_text = object(info, "<</Creator " + PdfLiteralString(creator) + " /Producer " +
                                                 PdfLiteralString(producer) + ">>");
  std::vector<std::uint64_t> offsets = offsets_;
  offsets[pages_object_ - 1] = at;
  offsets.push_back(at + pages.size());
  offsets.push_back(at + pages.size() + catalog_text.size());
  const std::uint64_t xref = offsets.back() + info_text.size();
  std::string text = pages + catalog_text + info_text;
  text += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : offsets) {
    // An object reserved and never written cannot be listed.
    if (offset == 0 || offset > 9'999'999'999ull) return {};
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    text += entry;
  }
  text += "trailer\n<</Size " + std::to_string(offsets.size() + 1) + " /Root " + std::to_string(catalog) +
          " 0 R /Info " + std::to_string(info) + " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return text;
}

bool PdfFileWriter::PutEnding(std::string_view ending) {
  const std::uint64_t at = size_;
  // A longer ending written before must not trail this one, and the bytes
  // must reach the file now, so a full disk shows at this page.
  if (ending.empty() || !Put(ending) || !file_.Truncate(size_) || file_.FlushedFd() < 0) {
    failed_ = true;
    return false;
  }
  complete_ = {at, std::string(ending), offsets_.size(), pages_.size()};
  return true;
}

void PdfFileWriter::BeginPage() {
  if (failed_ || !file_.IsOpen()) return;
  size_ = complete_.ending_at;
  if (!file_.Seek(size_)) failed_ = true;
}

bool PdfFileWriter::EndPage(std::uint32_t page_number, std::string_view creator, std::string_view producer) {
  if (failed_ || !file_.IsOpen()) return false;
  pages_.push_back(page_number);
  return PutEnding(Ending(size_, creator, producer));
}

bool PdfFileWriter::RollbackPage() {
  if (!file_.IsOpen()) return false;
  // The cut frees what the page took; the ending that fitted before fits
  // again in the same place. Before the first page there is none.
  failed_ = false;
  offsets_.resize(complete_.objects);
  pages_.resize(complete_.pages);
  size_ = complete_.ending_at;
  if (!file_.Truncate(size_)) {
    failed_ = true;
    return false;
  }
  if (complete_.ending.empty()) return true;
  const std::string ending = complete_.ending;
  return PutEnding(ending);
}

bool PdfFileWriter::Finish(std::string_view creator, std::string_view producer) {
  if (failed_ || !file_.IsOpen() || complete_.ending.empty()) return false;
  const std::string ending = Ending(complete_.ending_at, creator, producer);
  if (ending != complete_.ending) {
    // Names set after the last page: the ending is written again, or the
    // file keeps the one it has.
    BeginPage();
    if (!PutEnding(ending) && !RollbackPage()) return false;
  }
  if (file_.Commit() != platform::ReplaceStatus::kOk) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace vd::pageengine
