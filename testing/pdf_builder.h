// The tests' one builder of small PDF files: objects numbered from 1 in the
// order given, a classic cross-reference table with exact offsets, and a
// trailer naming object 1 as the root. Header-only, so benchmarks that build
// their large inputs with it need no test library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vd::test {

// A cross-reference offset: ten digits, zero-padded.
inline std::string PdfPad10(int64_t v) {
  const std::string s = std::to_string(v);
  return std::string(10 - std::min<size_t>(10, s.size()), '0') + s;
}

// A stream object's text: dict with /Length added, then the data.
inline std::string PdfStream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

struct PdfFileLayout {
  std::string header = "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n";
  std::string trailerExtra;  // appended to the trailer dictionary after "/Root 1 0 R"
};

// objects[i] is object i + 1.
inline std::string MakePdfFile(const std::vector<std::string>& objects, const PdfFileLayout& layout = {}) {
  std::string out = layout.header;
  std::vector<int64_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(static_cast<int64_t>(out.size()));
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const int64_t xref = static_cast<int64_t>(out.size());
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const int64_t o : offsets) out += PdfPad10(o) + " 00000 n \n";
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + layout.trailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The same with the trailer's extra entries given directly.
inline std::string MakePdfFile(const std::vector<std::string>& objects, const std::string& trailerExtra) {
  PdfFileLayout layout;
  layout.trailerExtra = trailerExtra;
  return MakePdfFile(objects, layout);
}

}  // namespace vd::test
