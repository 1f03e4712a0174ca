// The test page and its opening.
#include "folvex/render/testing/render_test_page.h"

#include <zlib.h>

#include <fstream>

#include "folvex/resources/res_readers.h"
#include "testing/pdf_builder.h"

namespace folvex::testing {

// Builds small PDFs as text and opens them for tests. The two builders list whole object bodies
// and hand them to MakePdfFile, and an object's place in that list, counted from 1, is the number
// the "n 0 R" references use. TestDeflate makes data for streams that a caller supplies whole,
// with their own filter entry. OpenedTestPage takes finished bytes through a file on disk, the
// document open, the resource readers and the page cache, and holds the acquired page until it is
// destroyed.
std::string BuildTestPagePdf(const TestPageSpec& spec) {
  using vd::test::PdfStream;
  // Must stay one more than the number of fixed objects below (26), since the content streams are
  // appended right after them. A fixed object added or removed shifts this and each later
  // reference.
  constexpr int kFirstContent = 27;
  std::string kids;
  const size_t streams = spec.contents.size() + spec.filteredContents.size();
  // With two plain streams and one filtered stream this gives "27 0 R 28 0 R 29 0 R ".
  for (size_t i = 0; i < streams; ++i) kids += std::to_string(kFirstContent + i) + " 0 R ";
  // A DeviceN space of 25 colorants, /C0 to /C24, whose tint transform is object 24.
  std::string dn25 = "[/DeviceN [";
  std::string pops;
  for (int i = 0; i < 25; ++i) dn25 += "/C" + std::to_string(i) + " ";
  // The tint program starts with 25 operands on its stack; 22 pops leave the first three, which
  // become red, green and blue. Changing the colorant count means changing this one and the domain
  // too.
  for (int i = 0; i < 22; ++i) pops += "pop ";
  std::string domain25;
  // A function's domain needs one low and high pair for each input, so 25 pairs.
  for (int i = 0; i < 25; ++i) domain25 += "0 1 ";
  dn25 += "] /DeviceRGB 24 0 R]";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + spec.mediaBox + " " + spec.pageExtra +
          " /Resources 4 0 R /Contents [" + kids + "] >>",
      "<< /ColorSpace << /CG 6 0 R /CR 7 0 R /LB 8 0 R /IC 9 0 R /SP 10 0 R /DN 11 0 R /IX 12 0 R /PT 13 0 R"
      " /DN25 23 0 R /IG 26 0 R /RGB /DeviceRGB >> /Font << /F1 14 0 R /V1 22 0 R >> /ExtGState << /GS1 15 0 R >>"
      " /XObject << /Im1 16 0 R /Fm1 17 0 R >> /Pattern << /P1 18 0 R >> /Shading << /Sh2 19 0 R /Sh3 20 0 R >> >>",
      PdfStream("/N 3 /Alternate /DeviceRGB", "profile"),                                             // 5
      "[/CalGray << /WhitePoint [0.9505 1 1.089] >>]",                                                // 6
      "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]",                                                 // 7
      "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]",                         // 8
      "[/ICCBased 5 0 R]",                                                                            // 9
      "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>]",  // 10
      "[/DeviceN [/A /B] /DeviceRGB 21 0 R]",                                                         // 11
      "[/Indexed /DeviceRGB 1 <FF000000FF00>]",                                                       // 12
      "[/Pattern]",                                                                                   // 13
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                                       // 14
      "<< /Type /ExtGState /LW 4 /LC 1 /D [[2 1] 0.5] >>",                                           // 15
      PdfStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                std::string(1, '\x80')),                                                              // 16
      PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f"),                   // 17
      PdfStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4"
                " /Resources << >>",
                "0 0 2 2 re f"),                                                                      // 18
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0]"
      " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",               // 19
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40]"
      " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",               // 20
      PdfStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ pop 0 0 }"),            // 21
      "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /90ms-RKSJ-V /DescendantFonts [<< /Type /Font"
      " /Subtype /CIDFontType2 /BaseFont /Mincho /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1)"
      " /Supplement 2 >> >>] >>",                                                                     // 22
      dn25,                                                                                           // 23
      PdfStream("/FunctionType 4 /Domain [" + domain25 + "] /Range [0 1 0 1 0 1]", "{ " + pops + "}"),  // 24
      PdfStream("/N 1", "gray profile without an alternate"),                                          // 25
      "[/ICCBased 25 0 R]",                                                                           // 26
  };
  // Same order as the count in streams: plain contents first, then the filtered ones, so the
  // latter are painted last.
  for (const std::string& c : spec.contents) objects.push_back(PdfStream("", c));
  for (const std::string& c : spec.filteredContents) objects.push_back(c);
  return vd::test::MakePdfFile(objects);
}

// Compresses into a buffer of zlib's worst-case size, then cuts it to the length written.
std::string TestDeflate(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  // On entry size is the room in out; on return it is the number of bytes produced.
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  out.resize(size);
  return out;
}

// The image is the fifth object, which /Im refers to, and the content the fourth. A side of 100
// gives the media box [0 0 100 100], so "100 0 0 100 0 0 cm /Im Do" fills the page.
std::string BuildImagePagePdf(int side, const std::string& content, const std::string& imageStream) {
  const std::string n = std::to_string(side);
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + n + " " + n + "] /Resources << /XObject << /Im 5 0 R >> >> "
      "/Contents 4 0 R >>",
      vd::test::PdfStream("", content),
      imageStream,
  });
}

// Each step needs the one before it; a failure at any of them leaves content_ null, which is what
// ok() tests.
OpenedTestPage::OpenedTestPage(const std::string& path, const std::string& bytes) {
  {
    // The inner scope closes the stream, so the bytes are flushed before the file is opened for
    // reading. Binary mode keeps line ends, and with them the byte offsets in the file, unchanged.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (PdfDocOpen(doc_.get(), path, "", true) != 0) return;
  // Installed before the page is acquired below, so that the readers are in place when its content
  // is loaded.
  PdfResInstallReaders(doc_.get());
  if (!doc_->catalog || doc_->catalog->pages.items.empty()) return;
  // Borrowed from the document, so it is valid only as long as this object. It stays set even when
  // the acquire below fails; ok() is the test to use.
  page_ = doc_->catalog->pages.items[0].get();
  cache_ = std::make_unique<PdfPageCache>(doc_.get());
  // Cleared on failure so that the destructor releases only a page that was acquired.
  if (cache_->Acquire(0, &content_) != 0) content_ = nullptr;
}

OpenedTestPage::~OpenedTestPage() {
  // A non-null content_ means the cache exists and page 0 is held, so this release pairs with the
  // one acquire.
  if (content_ != nullptr) cache_->Release(0);
  // The cache was built on a pointer to the document, so it goes first, while doc_ is still alive.
  cache_.reset();
}

}  // namespace folvex::testing
