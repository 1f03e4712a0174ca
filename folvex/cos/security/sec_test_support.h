// qpdf as the independent party of the security tests: it encrypts the
// fixtures and reports the file key it computes.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/tool_run.h"

namespace folvex::sec_testing {

// Encrypts `plain` into `out`. `encrypt` holds the words after --encrypt,
// `before` options given before the input file (the tables' words, split at
// blanks, '' standing for an empty password; no shell reads them).
inline bool QpdfEncrypt(const std::filesystem::path& plain, std::string_view encrypt, const std::filesystem::path& out,
                        std::string_view before = "") {
  std::vector<std::string> args = {"qpdf", "--allow-weak-crypto"};
  const auto words = [&](std::string_view text) {
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) args.push_back(w == "''" ? std::string() : w);
  };
  words(before);
  args.push_back(plain.string());
  args.push_back("--encrypt");
  words(encrypt);
  args.push_back("--");
  args.push_back(out.string());
  return vd::test::RunToolChecked(args);
}

// The file key qpdf computes from the password, as hexadecimal digits.
inline std::string QpdfFileKey(const std::filesystem::path& path, const std::string& password) {
  const std::string shown =
      vd::test::RunTool({"qpdf", "--password=" + password, "--show-encryption-key", "--show-encryption", path.string()}).out;
  const std::string label = "Encryption key = ";
  const size_t at = shown.find(label);
  if (at == std::string::npos) return "";
  return shown.substr(at + label.size(), shown.find('\n', at) - at - label.size());
}

}  // namespace folvex::sec_testing
