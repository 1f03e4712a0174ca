// Small PDF files made by the page tests: objects in order, a correct
// cross-reference table, and helpers to open them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/security/sec_setup.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex::testpdf {

// A file name of the running test's own: CTest runs the tests of one
// program in parallel processes that share the temporary folder.
inline std::string OwnName(const std::string& suffix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "_" + test->name() + "_" + suffix;
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  return name;
}

inline std::string Stream(const std::string& dict, const std::string& data) { return vd::test::PdfStream(dict, data); }

// objects[i] is object i + 1; the trailer names object 1 as the root.
inline std::string Build(const std::vector<std::string>& objects, const std::string& trailerExtra = "") {
  vd::test::PdfFileLayout layout;
  layout.header = "%PDF-1.4\n";
  layout.trailerExtra = " " + trailerExtra;
  return vd::test::MakePdfFile(objects, layout);
}

inline std::filesystem::path Write(const std::string& name, const std::string& bytes) {
  const auto path = vd::test::TestFolder() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Opens a document the way the engine does, with the security step.
inline int Open(const std::filesystem::path& path, const std::string& password, PdfDocument* doc) {
  return PdfDocOpen(doc, path.string(), password, false, PdfSecDocumentOpen);
}

}  // namespace folvex::testpdf
