// Graphics resources of a 500-page file whose pages share images, forms,
// patterns, a graphics state and colour spaces, and fonts of a 1,000-page
// file whose pages share embedded subsets: a full save with every resource
// read into its record against qpdf rewriting the file, and loading every
// page's resources against pdfimages listing the images or pdffonts the
// fonts (each side a whole run, paired).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/doc_save.h"
#include "testing/pdf_builder.h"
#include "folvex/resources/res_font_test_files.h"
#include "folvex/resources/res_readers.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

const fs::path& Dir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "folvex_resources_bench";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// 100 pages naming the same resources (objects 3 to 12), five copies joined.
fs::path MakeFile() {
  std::vector<std::string> objects;
  std::string kids;
  for (int i = 0; i < 100; ++i) kids += std::to_string(13 + 2 * i) + " 0 R ";
  std::string pixels;
  for (int i = 0; i < 64 * 64; ++i) pixels += static_cast<char>(i * 7), pixels += static_cast<char>(i), pixels += 'x';
  objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count 100 /MediaBox [0 0 612 792] >>",
      "<< /XObject << /Im 4 0 R /Fm 5 0 R >> /Pattern << /P 6 0 R >> /ExtGState << /G 7 0 R >>"
      " /ColorSpace << /C 8 0 R /S 9 0 R >> /Shading << /Sh 10 0 R >> /Font << /F 12 0 R >> >>",
      Stream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace /DeviceRGB", pixels),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Im 4 0 R >> >>",
             "q 50 0 0 50 0 0 cm /Im Do Q"),
      Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8"
             " /Resources << /ExtGState << /G 7 0 R >> >>",
             "/G gs 1 0 0 rg 0 0 4 4 re f"),
      "<< /Type /ExtGState /CA 0.5 /ca 0.5 /TR 11 0 R >>",
      "[/Indexed /DeviceRGB 1 <FF000000FF00>]",
      "[/Separation /Gold /DeviceRGB 11 0 R]",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function 11 0 R >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (int i = 0; i < 100; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " + std::to_string(14 + 2 * i) +
                      " 0 R >>");
    objects.push_back(Stream("", "q 100 0 0 100 50 50 cm /Im Do Q /Fm Do q /Pattern cs /P scn 200 200 50 50 re f Q"
                                 " q /G gs /S cs 0.5 scn 300 300 20 20 re f Q q 0 0 50 50 re W n /Sh sh Q"
                                 " BT /F 12 Tf 72 700 Td (page " + std::to_string(i) + ") Tj ET"));
  }
  const fs::path small = Dir() / "hundred.pdf";
  std::ofstream(small, std::ios::binary) << vd::test::MakePdfFile(objects, "");
  std::string cmd = "qpdf --empty --object-streams=generate --pages";
  for (int i = 0; i < 5; ++i) cmd += " '" + small.string() + "'";
  const fs::path large = Dir() / "shared.pdf";
  cmd += " -- '" + large.string() + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
  return large;
}

const fs::path& File() {
  static const fs::path file = MakeFile();
  return file;
}

// The 1,000-page file of cairo text in three fonts: its pages share
// embedded TrueType subsets, simple and CID.
const fs::path& FontFile() {
  static const fs::path file = [] {
    const fs::path f = Dir() / "fonts-1000.pdf";
    if (!folvex::fonttest::MakeCairoFontFile(f, 1000)) std::abort();
    return f;
  }();
  return file;
}

// A full save of in with every resource read into its record, paired with
// qpdf rewriting the file.
void FullSaveAgainstQpdf(benchmark::State& state, const fs::path& in, const std::string& what) {
  const fs::path out = Dir() / "saved.pdf", peer = Dir() / "qpdf.pdf";
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        5,
        [&] {
          PdfDocument doc;
          if (PdfDocOpen(&doc, in.string(), "", false) != 0) return false;
          PdfResInstallReaders(&doc);
          const bool ok = PdfDocSave(&doc, out.string(), kPdfSaveFull) == 0;
          PdfDocClose(&doc);
          return ok;
        },
        [&] { return vd::bench::RunProcess({"qpdf", in.string(), peer.string()}); });
    vd::bench::Report(state, what, vd::bench::FirstLine({"qpdf", "--version"}), result);
  }
}

// Every page's resources read into records, paired with a poppler tool
// listing what the file holds; fonts counts the fonts read as font records.
void LoadAgainstTool(benchmark::State& state, const fs::path& in, const std::string& tool, const std::string& what) {
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        5,
        [&] {
          PdfDocument doc;
          if (PdfDocOpen(&doc, in.string(), "", false) != 0) return false;
          PdfResInstallReaders(&doc);
          bool ok = true;
          {
            PdfResourceStore store;
            const int32_t pages = PdfDocGetPageCount(&doc);
            std::vector<PdfPageContent> contents(static_cast<size_t>(pages));
            for (int32_t i = 0; i < pages && ok; ++i) {
              ok = PdfPageLoad(&doc, i, false, true, &store, &contents[static_cast<size_t>(i)]) == 0;
            }
          }
          PdfDocClose(&doc);
          return ok;
        },
        [&] {
          return tool == "pdfimages" ? vd::bench::RunProcess({"pdfimages", "-list", in.string()})
                                     : vd::bench::RunProcess({tool, in.string()});
        });
    vd::bench::Report(state, what, tool, result);
  }
}

void BM_PairedFullSave(benchmark::State& state) {
  FullSaveAgainstQpdf(state, File(), "full save, 500 pages of shared resources");
}
BENCHMARK(BM_PairedFullSave)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PairedLoadResources(benchmark::State& state) {
  LoadAgainstTool(state, File(), "pdfimages", "load every page's resources, 500 pages");
}
BENCHMARK(BM_PairedLoadResources)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PairedFontsFullSave(benchmark::State& state) {
  FullSaveAgainstQpdf(state, FontFile(), "full save, 1000 pages of embedded subsets");
}
BENCHMARK(BM_PairedFontsFullSave)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PairedReadFonts(benchmark::State& state) {
  LoadAgainstTool(state, FontFile(), "pdffonts", "read every page's fonts, 1000 pages");
}
BENCHMARK(BM_PairedReadFonts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
