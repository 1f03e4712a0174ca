// Real documents for the benchmarks that compare whole processes: a manual
// set by pdfTeX that the system's documentation ships, and scans of its
// pages at 300 dpi made the way scanned PDF files are made (Ghostscript
// draws the pages as a scanner would deliver them: bilevel, grey with
// smoothed edges, colour JPEG; tiff2pdf and img2pdf wrap them). Each file
// is made once a run, in the caller's folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"

namespace vd::bench {

// The first manual of a few pdfTeX manuals present, or empty.
inline std::string TextManual() {
  for (const char* candidate : {"/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf",
                                "/usr/share/doc/texlive-doc/latex/microtype/microtype.pdf",
                                "/usr/share/doc/texlive-doc/latex/float/float.pdf"}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return {};
}

// The manual's first `pages` pages scanned bilevel at 300 dpi into one
// Group 4 TIFF in `dir` (made once); empty when Ghostscript fails.
inline std::string BilevelScanTiff(const std::filesystem::path& dir, int pages) {
  const std::string manual = TextManual();
  if (manual.empty()) return {};
  std::filesystem::create_directories(dir);
  const std::string tiff = (dir / ("g4-" + std::to_string(pages) + ".tif")).string();
  if (std::filesystem::exists(tiff)) return tiff;
  const bool ok = RunProcess({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4", "-r300",
                              "-dFirstPage=1", "-dLastPage=" + std::to_string(pages), "-sOutputFile=" + tiff, manual});
  return ok ? tiff : std::string{};
}

struct ScanFile {
  std::string what;  // how the pages were scanned and wrapped
  std::string path;
};

// Scans of the manual's first `pages` pages at 300 dpi, in a folder of
// `dir`: bilevel G4 through tiff2pdf and through img2pdf, grey PNG through
// img2pdf, grey Flate through tiff2pdf, colour JPEG (quality 85) through
// img2pdf. Empty when a tool is missing or fails.
inline std::vector<ScanFile> ScanFiles(const std::filesystem::path& dir, int pages) {
  const std::string manual = TextManual();
  if (manual.empty()) return {};
  const std::filesystem::path folder = dir / ("scans-" + std::to_string(pages));
  std::filesystem::create_directories(folder);
  const auto at = [&folder](const std::string& name) { return (folder / name).string(); };
  const std::string last = "-dLastPage=" + std::to_string(pages);
  // Grey and colour pages with smoothed edges, as a scanner sees print.
  const auto ghostscript = [&](const std::string& device, const std::string& out) {
    std::vector<std::string> args = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device, "-r300",
                                     "-dFirstPage=1", last, "-sOutputFile=" + out, "-dTextAlphaBits=4",
                                     "-dGraphicsAlphaBits=4"};
    if (device == "jpeg") args.push_back("-dJPEGQ=85");
    args.push_back(manual);
    return RunProcess(args);
  };
  const auto numbered = [&](const std::string& stem, const std::string& ext) {
    std::vector<std::string> files;
    for (int i = 1; i <= pages; ++i) files.push_back(at(stem + "-" + std::to_string(i) + ext));
    return files;
  };
  const auto img2pdf = [&](const std::string& out, const std::vector<std::string>& in) {
    std::vector<std::string> args = {"img2pdf", "-o", out};
    args.insert(args.end(), in.begin(), in.end());
    return RunProcess(args);
  };
  std::vector<ScanFile> out = {{"G4, tiff2pdf", at("g4-tiff2pdf.pdf")},
                               {"G4, img2pdf", at("g4-img2pdf.pdf")},
                               {"grey PNG, img2pdf", at("grey-img2pdf.pdf")},
                               {"grey Flate, tiff2pdf", at("grey-tiff2pdf.pdf")},
                               {"colour JPEG, img2pdf", at("jpeg-img2pdf.pdf")}};
  bool ok = true;
  for (const ScanFile& f : out) ok = ok && std::filesystem::exists(f.path);
  if (ok) return out;
  const std::string g4 = BilevelScanTiff(folder, pages);
  ok = !g4.empty() && RunProcess({"tiff2pdf", "-o", out[0].path, g4}) && img2pdf(out[1].path, {g4}) &&
       ghostscript("pnggray", at("grey-%d.png")) &&
       img2pdf(out[2].path, numbered("grey", ".png")) && ghostscript("tiffgray", at("grey.tif")) &&
       RunProcess({"tiff2pdf", "-z", "-o", out[3].path, at("grey.tif")}) &&
       ghostscript("jpeg", at("colour-%d.jpg")) && img2pdf(out[4].path, numbered("colour", ".jpg"));
  return ok ? out : std::vector<ScanFile>{};
}

// Twenty pages taking turns: a page of the manual, then the same page
// scanned bilevel (G4), grey and in colour (JPEG); empty when it cannot be
// made.
inline std::string MixedRealFile(const std::filesystem::path& dir) {
  const std::string manual = TextManual();
  const std::vector<ScanFile> scans = ScanFiles(dir, 5);
  if (manual.empty() || scans.empty()) return {};
  const std::string mixed = (dir / "mixed-real.pdf").string();
  if (std::filesystem::exists(mixed)) return mixed;
  std::vector<std::string> args = {"qpdf", "--empty", "--pages"};
  for (int page = 1; page <= 5; ++page) {
    for (const std::string& file : {manual, scans[0].path, scans[2].path, scans[4].path}) {
      args.push_back(file);
      args.push_back(std::to_string(page));
    }
  }
  args.push_back("--");
  args.push_back(mixed);
  return RunProcess(args) ? mixed : std::string{};
}

}  // namespace vd::bench
