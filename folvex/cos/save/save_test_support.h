// What the save tests share: running the Debian PDF tools, the corpus the
// tests make, and opening a document the way the engine does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/security/sec_setup.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "testing/files.h"

namespace folvex::savetest {

namespace fs = std::filesystem;

// What a Debian tool printed (its standard output, then its error output),
// and its exit status when asked for.
inline std::string ToolOutput(const std::vector<std::string>& args, int* rc = nullptr) {
  const vd::test::ToolRun run = vd::test::RunTool(args);
  if (rc != nullptr) *rc = run.exit_code;
  return run.out + run.err;
}

// Argument lists put end to end.
inline std::vector<std::string> Args(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A password as qpdf takes it, and as the poppler tools take it.
inline std::vector<std::string> QpdfPassword(const std::string& password) {
  if (password.empty()) return {};
  return {"--password=" + password};
}
inline std::vector<std::string> PopplerPassword(const std::string& password) {
  if (password.empty()) return {};
  return {"-upw", password};
}

// The names these tests use for the test library's whole-file read and write.
inline std::string ReadAll(const fs::path& path) { return vd::test::ReadFile(path); }
inline void WriteAll(const fs::path& path, const std::string& bytes) { vd::test::WriteFile(path, bytes); }

inline std::string Stream(const std::string& dict, const std::string& data) { return vd::test::PdfStream(dict, data); }

// Two pages under an intermediate node that gives them their /MediaBox,
// /Resources and /Rotate by inheritance; the second page has its own
// /CropBox and an annotation pointing back at it; an outline item points at
// the first page, which has an annotation given in place with strings in
// it; the Info dictionary has a title and an author; the catalog has
// metadata, page labels, viewer preferences, mark info, an output intent
// and a language.
inline std::string HandMadeFile() {
  const std::string text1 = "BT /F1 18 Tf 20 60 Td (First page) Tj ET 0 0 1 rg 10 10 50 30 re f";
  const std::string text2 = "BT /F1 18 Tf 20 60 Td (Second) Tj ET 1 0 0 rg 60 20 40 40 re f";
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R /PageMode /UseOutlines /Metadata 14 0 R"
          " /PageLabels << /Nums [0 << /S /r >> 1 << /S /D /P (p-) /St 5 >>] >>"
          " /ViewerPreferences << /HideToolbar true /Direction /R2L >> /MarkInfo << /Marked true >>"
          " /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) >>]"
          " /Lang (en) >>",                                                                       // 1
          "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",                                            // 2
          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 120]"
          " /Resources 8 0 R /Rotate 0 >>",                                                       // 3
          "<< /Type /Page /Parent 3 0 R /Contents 6 0 R /Annots [<< /Type /Annot /Subtype /Text"
          " /Rect [150 80 170 100] /Contents (inline note) /NM <41424344> >>] >>",                 // 4
          "<< /Type /Page /Parent 3 0 R /Contents [7 0 R] /CropBox [5 5 190 110]"
          " /Annots [11 0 R] >>",                                                                 // 5
          Stream("", text1),                                                                      // 6
          Stream("", text2),                                                                      // 7
          "<< /Font << /F1 12 0 R >> /ProcSet [/PDF /Text] >>",                                   // 8
          "<< /Type /Outlines /First 10 0 R /Last 10 0 R /Count 1 >>",                            // 9
          "<< /Title (Start) /Parent 9 0 R /Dest [4 0 R /Fit] >>",                                // 10
          "<< /Type /Annot /Subtype /Square /Rect [10 10 40 40] /P 5 0 R /C [0 1 0] /Contents (note) >>",  // 11
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                               // 12
          "<< /Title (Hand made) /Author (Save test) /CreationDate (D:20240102030405Z) >>",       // 13
          Stream("/Type /Metadata /Subtype /XML",
                 "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                 "</x:xmpmeta><?xpacket end='r'?>"),                                              // 14
      },
      " /Info 13 0 R");
}

// One page whose content stream has keys beside its /Length (/DL and
// private ones, strings and a reference nested in them), and an Info
// dictionary with keys besides the standard ones: Info is object 5, the
// string both reach object 6.
inline std::string KeptKeysFile() {
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
          Stream("/DL 25 /PrivateNote (stream note) /PrivateDict << /Deep [(inner)] /Ref 6 0 R >>",
                 "0 0 1 rg 10 10 50 30 re f"),
          "<< /Title (Kept keys) /Company (Acme \\(Ltd\\)) /SourceModified (D:20240102030405Z)"
          " /Custom << /Nested (deep string) /Arr [(a) 6 0 R] >> /Ref 6 0 R /Count 7 >>",
          "(Referenced value)",
      },
      " /Info 5 0 R");
}

struct CorpusFile {
  std::string name;
  fs::path path;
  std::string password;
};

// Every kind of file the full save must carry: made here from the hand-made
// file and with the Debian tools.
inline std::vector<CorpusFile> MakeCorpus(const fs::path& dir) {
  std::vector<CorpusFile> out;
  const fs::path hand = dir / "hand.pdf";
  WriteAll(hand, HandMadeFile());
  out.push_back({"hand-made inheritance", hand, ""});
  auto qpdf = [&](const std::string& name, const std::vector<std::string>& options) {
    const fs::path path = dir / (name + ".pdf");
    int rc = 0;
    const std::string log =
        ToolOutput(Args({{"qpdf", "--allow-weak-crypto", hand.string()}, options, {path.string()}}), &rc);
    EXPECT_EQ(rc, 0) << log;
    return path;
  };
  out.push_back({"object streams", qpdf("objstm", {"--object-streams=generate"}), ""});
  out.push_back({"qdf", qpdf("qdf", {"--qdf"}), ""});
  out.push_back({"linearized", qpdf("linear", {"--linearize"}), ""});
  out.push_back({"encrypted", qpdf("rc4", {"--encrypt", "", "owner", "128", "--use-aes=n", "--"}), ""});
  out.push_back({"encrypted with user password",
                 qpdf("rc4user", {"--encrypt", "user", "owner", "128", "--use-aes=n", "--"}), "user"});
  const fs::path ps = dir / "page.ps";
  WriteAll(ps,
           "%!PS\n<< /PageSize [144 100] >> setpagedevice\n/Helvetica findfont 14 scalefont setfont\n"
           "10 50 moveto (From PostScript) show 0.5 setgray 10 10 80 20 rectfill showpage\n"
           "20 20 moveto (Page two) show showpage\n");
  const fs::path fromPs = dir / "ps2pdf.pdf";
  int rc = 0;
  std::string log = ToolOutput({"ps2pdf", ps.string(), fromPs.string()}, &rc);
  EXPECT_EQ(rc, 0) << log;
  out.push_back({"ps2pdf", fromPs, ""});
  const fs::path png = dir / "picture.png";
  log = ToolOutput({"convert", "-size", "48x32", "gradient:red-blue", png.string()}, &rc);
  EXPECT_EQ(rc, 0) << log;
  const fs::path fromImage = dir / "img2pdf.pdf";
  log = ToolOutput({"img2pdf", png.string(), "-o", fromImage.string()}, &rc);
  EXPECT_EQ(rc, 0) << log;
  out.push_back({"img2pdf", fromImage, ""});
  return out;
}

inline int Open(const fs::path& path, const std::string& password, PdfDocument* doc) {
  return PdfDocOpen(doc, path.string(), password, false, PdfSecDocumentOpen);
}

// qpdf's verdict on a file: rc 0 and no warnings.
inline void ExpectQpdfClean(const fs::path& path, const std::string& password = "") {
  int rc = 0;
  const std::string log = ToolOutput(Args({{"qpdf", "--check"}, QpdfPassword(password), {path.string()}}), &rc);
  EXPECT_EQ(rc, 0) << path << "\n" << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

// Page count, every page's boxes and rotation, and the Info values, as
// pdfinfo reports them.
inline std::string PagesAndInfo(const fs::path& path, const std::string& password = "") {
  const std::string all =
      ToolOutput(Args({{"pdfinfo", "-box", "-f", "1", "-l", "1000"}, PopplerPassword(password), {path.string()}}));
  static const char* const kKeys[] = {"Title:", "Subject:", "Keywords:", "Author:", "Creator:", "Producer:",
                                      "CreationDate:", "ModDate:", "Pages:"};
  static const char* const kPageFields[] = {"size:", "rot:", "MediaBox:", "CropBox:", "BleedBox:", "TrimBox:", "ArtBox:"};
  std::istringstream lines(all);
  std::string line, out;
  while (std::getline(lines, line)) {
    bool keep = false;
    for (const char* key : kKeys) keep = keep || line.rfind(key, 0) == 0;
    if (line.rfind("Page ", 0) == 0) {
      std::istringstream words(line);
      std::string page, number, field;
      words >> page >> number >> field;
      for (const char* f : kPageFields) keep = keep || field == f;
    }
    if (keep) out += line + "\n";
  }
  return out;
}

// The file as qpdf reads it: decrypted, every object on its own, streams
// decoded.
inline std::string Plain(const fs::path& path, const std::string& password = "") {
  return ToolOutput(
      Args({{"qpdf"}, QpdfPassword(password), {"--qdf", "--object-streams=disable", "--decrypt", path.string(), "-"}}));
}

// Page labels as qpdf reads them.
inline std::string PageLabels(const fs::path& path, const std::string& password = "") {
  return ToolOutput(Args({{"qpdf"}, QpdfPassword(password), {"--json", "--json-key=pagelabels", path.string()}}));
}

// The decoded bytes of every page's content streams, page by page.
inline std::vector<std::string> DecodedContents(const fs::path& path, const std::string& password = "") {
  const std::vector<std::string> pw = QpdfPassword(password);
  const std::string pages = ToolOutput(Args({{"qpdf"}, pw, {"--show-pages", path.string()}}));
  std::vector<std::string> out;
  std::istringstream lines(pages);
  std::string line;
  bool inContent = false;
  while (std::getline(lines, line)) {
    int number = 0, generation = 0;
    char r = 0;
    if (line.rfind("page ", 0) == 0) {
      out.emplace_back();
      inContent = false;
    } else if (line.find("content:") != std::string::npos) {
      inContent = true;
    } else if (inContent && !out.empty() && std::sscanf(line.c_str(), " %d %d %c", &number, &generation, &r) == 3 &&
               r == 'R') {
      out.back() += ToolOutput(Args({{"qpdf"},
                                     pw,
                                     {"--show-object=" + std::to_string(number) + "," + std::to_string(generation),
                                      "--filtered-stream-data", path.string()}}));
    } else if (line.rfind("  ", 0) == 0 && line.find(':') != std::string::npos) {
      inContent = false;
    }
  }
  return out;
}

// The pages rendered at a low resolution, each image's bytes.
inline std::vector<std::string> Rendered(const fs::path& path, const fs::path& dir, const std::string& password = "") {
  const fs::path prefix = dir / ("render-" + path.stem().string());
  int rc = 0;
  const std::string log =
      ToolOutput(Args({{"pdftoppm", "-r", "18"}, PopplerPassword(password), {path.string(), prefix.string()}}), &rc);
  EXPECT_EQ(rc, 0) << log;
  std::vector<std::string> images;
  std::map<std::string, std::string> byName;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix.filename().string() + "-", 0) == 0) byName[name] = ReadAll(entry.path());
  }
  for (auto& [name, bytes] : byName) {
    images.push_back(std::move(bytes));
    fs::remove(dir / name);
  }
  return images;
}

// An object as qpdf shows it ("trailer", "N" or "N,G"), decrypted.
inline std::string ShowObject(const fs::path& path, const std::string& which, const std::string& password = "") {
  return ToolOutput(Args({{"qpdf"}, QpdfPassword(password), {"--show-object=" + which, path.string()}}));
}
inline std::string ShowObject(const fs::path& path, int number, const std::string& password = "") {
  return ShowObject(path, std::to_string(number), password);
}

// The object a reference right after key names in qpdf's view of a
// dictionary (0 when there is none, or the value is given in place).
inline int RefAfter(const std::string& dict, const std::string& key) {
  const size_t at = dict.find(key + " ");
  return at == std::string::npos ? 0 : std::atoi(dict.c_str() + at + key.size() + 1);
}

// The object numbers referenced in text from the first key on up to the
// closing bracket of an array (or the end of one reference); none when the
// key is not there.
inline std::vector<int> RefsAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  std::string rest = text.substr(at + key.size());
  const size_t first = rest.find_first_not_of(' ');
  const bool array = first != std::string::npos && rest[first] == '[';
  const size_t cut = rest.find(array ? ']' : 'R');
  if (cut != std::string::npos) rest.resize(cut + 1);
  std::vector<int> out;
  for (const PdfObjRef& ref : PdfFindReferences(rest, false)) out.push_back(ref.number);
  return out;
}

// Files whose names show a save's temporary file.
inline size_t TemporaryFiles(const fs::path& dir) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".saving-") != std::string::npos) ++n;
  }
  return n;
}

}  // namespace folvex::savetest
