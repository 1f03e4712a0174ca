// Small PDF files made by the page tests: objects in order, a correct
// cross-reference table, and helpers to open them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/file/xref.h"

namespace folvex::testpdf {

inline std::filesystem::path TempDir() {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "folvex_page";
  std::filesystem::create_directories(dir);
  return dir;
}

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

inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// objects[i] is object i + 1; the trailer names object 1 as the root.
inline std::string Build(const std::vector<std::string>& objects, const std::string& trailerExtra = "") {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

inline std::filesystem::path Write(const std::string& name, const std::string& bytes) {
  const auto path = TempDir() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Opens a document the way the engine does, with the security step.
inline int Open(const std::filesystem::path& path, const std::string& password, PdfDocument* doc,
                PdfSecState* security) {
  auto file = std::make_unique<PdfFile>();
  int s = file->input.Open(path.string());
  if (s != 0) return s;
  PdfDocInit(path.string(), doc);
  doc->file = std::move(file);
  doc->file->document = doc;
  PdfFile* f = doc->file.get();
  int64_t header = 0, startxref = 0;
  s = PdfFileCheckHeader(f->input, &header, &doc->catalog->version);
  if (s == 0) s = PdfFileFindStartXref(f->input, &startxref);
  if (s == 0) s = PdfXrefInit(f, startxref, header);
  if (s == 0) s = PdfXrefReadChain(f);
  if (s == 0) s = PdfSecOpen(f, security, password, false);
  if (s == 0) s = PdfCatalogRead(doc);
  return s;
}

}  // namespace folvex::testpdf
