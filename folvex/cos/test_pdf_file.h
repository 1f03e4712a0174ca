// Small PDF files built by the tests: objects numbered from 1 in the order
// given, with a classic cross-reference table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace folvex::testing_files {

// Pads with zeros on the left to ten digits, so 15 becomes 0000000015. The min keeps the unsigned
// subtraction from wrapping when a number is longer.
inline std::string Pad10(int64_t v) {
  std::string s = std::to_string(v);
  return std::string(10 - std::min<size_t>(10, s.size()), '0') + s;
}

// The first object must be the catalog, since the trailer names it as /Root.
inline std::string MakeFile(const std::vector<std::string>& objects, const std::string& trailerExtra) {
  std::string out = "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n";
  std::vector<int64_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended: the header has 15 bytes, so object 1 starts at offset
    // 15.
    offsets.push_back(static_cast<int64_t>(out.size()));
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const int64_t xref = static_cast<int64_t>(out.size());
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const int64_t o : offsets) out += Pad10(o) + " 00000 n \n";
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace folvex::testing_files
