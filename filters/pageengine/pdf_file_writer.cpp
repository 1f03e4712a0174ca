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
  if (file_.Open(target) != platform::ReplaceStatus::kOk) return false;
  // The binary comment line tells transfer programs the file is binary.
  static const char kHeader[] = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  if (!Put(kHeader)) return false;
  pages_object_ = Reserve();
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

bool PdfFileWriter::Finish(std::string_view creator, std::string_view producer) {
  if (failed_ || !file_.IsOpen()) return false;
  std::string kids;
  for (const auto page : pages_) kids += std::to_string(page) + " 0 R ";
  if (!WriteObject(pages_object_, "<</Type /Pages /Kids [" + kids + "] /Count " +
                                      std::to_string(pages_.size()) + ">>")) {
    return false;
  }
  const std::uint32_t catalog = Reserve();
  if (!WriteObject(catalog, "<</Type /Catalog /Pages " + std::to_string(pages_object_) + " 0 R>>")) {
    return false;
  }
  const std::uint32_t info = Reserve();
  if (!WriteObject(info, "<</Creator " + PdfLiteralString(creator) + " /Producer " +
                             PdfLiteralString(producer) + ">>")) {
    return false;
  }
  const std::uint64_t xref = size_;
  std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : offsets_) {
    if (offset == 0 || offset > 9'999'999'999ull) {
      failed_ = true;  // an object was reserved and never written
      return false;
    }
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    table += entry;
  }
  table += "trailer\n<</Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(catalog) +
           " 0 R /Info " + std::to_string(info) + " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  if (!Put(table)) return false;
  if (file_.Commit() != platform::ReplaceStatus::kOk) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace vd::pageengine
