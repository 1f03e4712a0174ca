// A one-page PDF with a resource of every kind the interpreter looks up
// (a colour space of every family, a font, a graphics state, an image, a
// form, a tiling pattern, two shadings), its content given by the caller
// as one or more streams, opened with the resource readers installed and
// its page acquired.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"

namespace folvex::testing {

struct TestPageSpec {
  std::vector<std::string> contents;  // one stream each, stored unfiltered
  std::string mediaBox = "[0 0 200 200]";
  std::string pageExtra;              // more page entries (/CropBox, /Rotate)
  std::vector<std::string> filteredContents;  // stream objects given whole (dictionary and data)
};

std::string BuildTestPagePdf(const TestPageSpec& spec);

// A one-page PDF, side points square, whose content may draw imageStream
// (a whole image XObject stream object) as /Im.
std::string BuildImagePagePdf(int side, const std::string& content, const std::string& imageStream);

// text compressed as a zlib stream (FlateDecode data).
std::string TestDeflate(const std::string& text);

class OpenedTestPage {
 public:
  // Writes the file to path and opens it; ok() tells.
  OpenedTestPage(const std::string& path, const std::string& bytes);
  ~OpenedTestPage();
  OpenedTestPage(const OpenedTestPage&) = delete;
  OpenedTestPage& operator=(const OpenedTestPage&) = delete;

  bool ok() const { return content_ != nullptr; }
  const PdfPage* page() const { return page_; }
  const PdfPageContent* content() const { return content_; }

 private:
  PdfDocumentOwner doc_;
  std::unique_ptr<PdfPageCache> cache_;
  const PdfPage* page_ = nullptr;
  const PdfPageContent* content_ = nullptr;
};

}  // namespace folvex::testing
