// Saving documents whose resources were read into records: every resource
// object comes back key by key and byte by byte, shared ones once, and the
// pages draw the same.
#include <gtest/gtest.h>

#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_compare.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_font_test_files.h"
#include "folvex/resources/res_test_files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// Pages drawn the way the checks ask: 72 dpi, no smoothing.
std::vector<std::string> Draw(const fs::path& path, const fs::path& dir, const std::string& password) {
  const fs::path prefix = dir / ("draw-" + path.stem().string());
  int rc = 0;
  const std::string log = ToolOutput(Args({{"pdftoppm", "-r", "72", "-aa", "no", "-aaVector", "no"},
                                           PopplerPassword(password),
                                           {path.string(), prefix.string()}}),
                                     &rc);
  EXPECT_EQ(rc, 0) << log;
  std::map<std::string, std::string> byName;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix.filename().string() + "-", 0) == 0) {
      byName[name] = ReadAll(entry.path());
      fs::remove(entry.path());
    }
  }
  std::vector<std::string> out;
  for (auto& [name, bytes] : byName) out.push_back(std::move(bytes));
  return out;
}

// pdfimages' list without the object numbers.
std::string ImageList(const fs::path& path, const std::string& password) {
  std::istringstream lines(ToolOutput(Args({{"pdfimages", "-list"}, PopplerPassword(password), {path.string()}})));
  std::string line, out;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // page num type width height color comp bpc enc interp object ID ...
    if (line.find("Error") != std::string::npos) continue;  // positions in the content differ
    if (w.size() > 11 && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
      w.erase(w.begin() + 10, w.begin() + 12);
    }
    for (const std::string& x : w) out += x + " ";
    out += "\n";
  }
  return out;
}

struct Source {
  std::string name;
  fs::path path;
  std::string password;
};

// Each source also rewritten by qpdf with object streams and with RC4.
void WithQpdfVariants(const fs::path& dir, std::vector<Source>* sources) {
  int rc = 0;
  std::string log;
  std::vector<Source>& out = *sources;
  const size_t made = out.size();
  for (size_t i = 0; i < made; ++i) {
    const Source source = out[i];
    const fs::path objstm = dir / (source.path.stem().string() + "-objstm.pdf");
    log = ToolOutput({"qpdf", source.path.string(), "--object-streams=generate", objstm.string()}, &rc);
    EXPECT_EQ(rc, 0) << log;
    out.push_back({source.name + ", object streams", objstm, ""});
    const fs::path rc4 = dir / (source.path.stem().string() + "-rc4.pdf");
    log = ToolOutput({"qpdf", "--allow-weak-crypto", source.path.string(), "--encrypt", "user", "owner", "128",
                      "--use-aes=n", "--", rc4.string()},
                     &rc);
    EXPECT_EQ(rc, 0) << log;
    out.push_back({source.name + ", RC4", rc4, "user"});
  }
}

// The hand-built file, the same rewritten by qpdf with object streams and
// with RC4, and files made by the Debian tools.
std::vector<Source> Sources(const fs::path& dir) {
  std::vector<Source> out;
  const fs::path hand = dir / "resources.pdf";
  WriteAll(hand, restest::ResourceFile());
  out.push_back({"fixture", hand, ""});
  int rc = 0;
  std::string log;
  // Shadings of every type, a tiling pattern, a Separation, a transfer
  // function and a halftone, as Ghostscript writes them.
  const fs::path ps = dir / "shadings.ps";
  std::string program = "%!PS\n<< /PageSize [200 200] >> setpagedevice\n";
  for (int type = 1; type <= 3; ++type) {
    program += "gsave << /ShadingType " + std::to_string(type) + " /ColorSpace /DeviceRGB";
    if (type == 1) program += " /Domain [0 1 0 1] /Matrix [60 0 0 60 0 0]";
    if (type == 2) program += " /Coords [0 0 60 0] /Extend [true true]";
    if (type == 3) program += " /Coords [30 30 0 30 30 30]";
    program += type == 1 ? " /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2]"
                           " /BitsPerSample 8 /DataSource <FF000000FF000000FFFFFF00> >> >>" :
                           " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
    program += " " + std::to_string((type - 1) * 65) + " 0 translate 0 0 60 60 rectclip shfill grestore\n";
  }
  program +=
      "gsave 0 70 translate << /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [0 0 0 1 0 0 0 60 0 0 1 0 0 30 60 0 0 1] >>"
      " shfill grestore\n"
      "gsave 65 70 translate << /ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 2"
      " /DataSource [0 0 0 60 0 1 0 60 1 60 60 0] >> shfill grestore\n"
      "gsave 130 70 translate << /ShadingType 6 /ColorSpace /DeviceRGB /DataSource [0 0 0 0 20 0 40 0 60 20 60"
      " 40 60 60 60 60 40 60 20 60 0 40 0 20 0 1 0 0 0 1 0 0 0 1 1 1 0] >> shfill grestore\n"
      "gsave 0 135 translate << /ShadingType 7 /ColorSpace /DeviceRGB /DataSource [0 0 0 0 20 0 40 0 60 20 60 40"
      " 60 60 60 60 40 60 20 60 0 40 0 20 0 20 20 20 40 40 40 40 20 1 0 0 0 1 0 0 0 1 1 1 0] >> shfill grestore\n"
      "gsave [/Separation /Spot /DeviceCMYK { dup 0.5 mul exch dup 0 exch 0 }] setcolorspace 0.7 setcolor"
      " 70 140 20 20 rectfill grestore\n"
      "gsave { 1 exch sub } settransfer 0.3 setgray 100 140 20 20 rectfill grestore\n"
      "gsave 30 45 { abs exch abs 2 copy lt { exch } if pop neg } setscreen 0.4 setgray 130 140 20 20 rectfill grestore\n"
      "gsave << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8"
      " /PaintProc { pop 1 0 0 setrgbcolor 0 0 4 4 rectfill } >> matrix makepattern setpattern"
      " 160 140 30 30 rectfill grestore\nshowpage\n";
  WriteAll(ps, program);
  const fs::path fromPs = dir / "ps2pdf.pdf";
  log = ToolOutput({"ps2pdf", ps.string(), fromPs.string()}, &rc);
  EXPECT_EQ(rc, 0) << log;
  out.push_back({"ps2pdf shadings", fromPs, ""});
  // Images in grey, RGB, CMYK, a palette, 1 and 16 bits.
  std::vector<std::string> img2pdf = {"img2pdf"};
  const std::pair<const char*, std::vector<std::string>> kinds[] = {
      {"gray.png", {"-size", "20x10", "gradient:white-black", "-colorspace", "Gray"}},
      {"rgb.png", {"-size", "20x10", "gradient:red-blue"}},
      {"cmyk.jpg", {"-size", "20x10", "gradient:cyan-yellow", "-colorspace", "CMYK"}},
      {"palette.png", {"-size", "20x10", "gradient:red-green", "-colors", "4", "-type", "Palette"}},
      {"bilevel.png", {"-size", "20x10", "pattern:checkerboard", "-monochrome"}},
      {"deep.png", {"-size", "20x10", "gradient:white-black", "-depth", "16"}},
  };
  for (const auto& [file, args] : kinds) {
    const fs::path p = dir / file;
    log = ToolOutput(Args({{"convert"}, args, {p.string()}}), &rc);
    EXPECT_EQ(rc, 0) << log;
    img2pdf.push_back(p.string());
  }
  const fs::path fromImages = dir / "images.pdf";
  log = ToolOutput(Args({img2pdf, {"-o", fromImages.string()}}), &rc);
  EXPECT_EQ(rc, 0) << log;
  out.push_back({"img2pdf images", fromImages, ""});
  WithQpdfVariants(dir, &out);
  // And the files every full save must carry.
  for (const CorpusFile& file : MakeCorpus(dir)) out.push_back({"corpus " + file.name, file.path, file.password});
  return out;
}

// Opens source with the resource readers, saves it in full and checks
// that qpdf finds nothing wrong, that every page resource comes back key by
// key (shared ones once) and that the pages draw the same. The saved path.
fs::path SaveAndCompare(const Source& source, const fs::path& dir) {
  const fs::path out = dir / (source.path.stem().string() + "-saved.pdf");
  PdfDocumentOwner doc;
  EXPECT_EQ(Open(source.path, source.password, doc.get()), 0);
  PdfResInstallReaders(doc.get());
  EXPECT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
  // An encrypted document is saved encrypted, under the same passwords.
  ExpectQpdfClean(out, source.password);
  restest::ObjectCompare compare({source.path, source.password}, {out, source.password});
  compare.PageResources();
  EXPECT_GT(compare.Met(), 0u);
  // A resource two pages share was written once.
  EXPECT_EQ(compare.Distinct(), compare.Met());
  EXPECT_TRUE(Draw(out, dir, source.password) == Draw(source.path, dir, source.password)) << "pixels differ";
  return out;
}

TEST(ResourceSave, EveryResourceComesBackKeyByKeyAndDrawsTheSame) {
  const fs::path dir = vd::test::TestFolder();
  for (const Source& source : Sources(dir)) {
    SCOPED_TRACE(source.name);
    const fs::path out = SaveAndCompare(source, dir);
    EXPECT_EQ(ImageList(out, source.password), ImageList(source.path, source.password));
  }
}

// pdffonts' list without its object numbers (the columns from 84 on).
std::string FontList(const std::string& text) {
  std::istringstream lines(text);
  std::string line, out;
  while (std::getline(lines, line)) out += line.substr(0, 84) + "\n";
  return out;
}

// Files with fonts of every kind: the fixture builder's Type 0 fonts over
// the predefined CMaps, cairo's TrueType subsets, and Ghostscript's
// embedded Type 1 (as CFF), Type 3 and standard fonts not embedded.
std::vector<Source> FontSources(const fs::path& dir) {
  std::vector<Source> out;
  const fs::path fixture = dir / "fonts.pdf";
  WriteAll(fixture, restest::FontFile());
  out.push_back({"font fixture", fixture, ""});
  const fs::path cairo = dir / "cairo-fonts.pdf";
  EXPECT_TRUE(fonttest::MakeCairoFontFile(cairo));
  out.push_back({"cairo TrueType subsets", cairo, ""});
  const fs::path ps = dir / "fonts.ps";
  WriteAll(ps,
           "%!PS\n<< /PageSize [300 200] >> setpagedevice\n"
           "/Helvetica findfont 14 scalefont setfont 20 160 moveto (Standard Helvetica) show\n"
           "/NimbusRoman-Regular findfont 14 scalefont setfont 20 130 moveto (Embedded Nimbus Roman) show\n"
           "8 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 750 750] def\n"
           "/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for Encoding 65 /square put\n"
           "/BuildChar { pop 750 0 0 0 750 750 setcachedevice 0 0 750 750 rectfill } def\n"
           "currentdict end /Squares exch definefont pop\n"
           "/Squares findfont 20 scalefont setfont 20 90 moveto (AAA) show showpage\n");
  const fs::path fromPs = dir / "ps2pdf-fonts.pdf";
  int rc = 0;
  const std::string log = ToolOutput({"ps2pdf", ps.string(), fromPs.string()}, &rc);
  EXPECT_EQ(rc, 0) << log;
  out.push_back({"ps2pdf Type 1, Type 3 and standard fonts", fromPs, ""});
  WithQpdfVariants(dir, &out);
  return out;
}

TEST(ResourceSave, FontsComeBackWithTheirProgramsTextAndPixels) {
  const fs::path dir = vd::test::TestFolder();
  for (const Source& source : FontSources(dir)) {
    SCOPED_TRACE(source.name);
    const fs::path out = SaveAndCompare(source, dir);
    const auto fonts = [&](const fs::path& p) {
      return FontList(ToolOutput(Args({{"pdffonts"}, PopplerPassword(source.password), {p.string()}})));
    };
    EXPECT_EQ(fonts(out), fonts(source.path));
    const auto text = [&](const fs::path& p) {
      return ToolOutput(Args({{"pdftotext"}, PopplerPassword(source.password), {p.string(), "-"}}));
    };
    EXPECT_EQ(text(out), text(source.path));
  }
}

}  // namespace
}  // namespace folvex
