// Decrypting every stream of a large RC4-encrypted file, against qpdf
// writing the same file decrypted (a whole process run, as a user would);
// and eight threads reading all pages of it through the page cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "folvex/cos/document/document.h"
#include "testing/pdf_builder.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

// 2000 pages with about 6 KB of content each, encrypted by qpdf with 128-bit
// RC4 (no object streams: every stream is its own object).
const fs::path& LargeFile() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / "folvex_security_bench";
    fs::create_directories(dir);
    constexpr int kPages = 2000;
    std::vector<std::string> objects;  // numbered from 1 in this order
    auto add = [&](const std::string& body) { objects.push_back(body); };
    std::string kids;
    for (int i = 0; i < kPages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " /MediaBox [0 0 612 792] >>");
    for (int i = 0; i < kPages; ++i) {
      add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
      std::string content;
      for (int k = 0; content.size() < 6000; ++k) {
        content += "BT /F1 12 Tf 72 " + std::to_string(700 - k) + " Td (page " + std::to_string(i) + " line " +
                   std::to_string(k) + ") Tj ET\n";
      }
      add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const std::string out = vd::test::MakePdfFile(objects, "");
    const fs::path plain = dir / "plain.pdf";
    std::ofstream(plain, std::ios::binary) << out;
    const fs::path encrypted = dir / "rc4.pdf";
    const std::string cmd = "qpdf --allow-weak-crypto --object-streams=disable '" + plain.string() +
                            "' --encrypt user owner 128 --use-aes=n -- '" + encrypted.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return encrypted;
  }();
  return path;
}

// The engine's one open sequence, security step and Info read included.
int OpenEncrypted(const fs::path& path, PdfDocument* doc) {
  return PdfDocOpen(doc, path.string(), "user", false, PdfSecDocumentOpen);
}

void BM_DecryptEveryStream(benchmark::State& state) {
  const fs::path& path = LargeFile();
  int64_t bytes = 0;
  for (auto _ : state) {
    PdfDocument doc;
    if (OpenEncrypted(path, &doc) != 0) state.SkipWithError("open failed");
    const int32_t encryptNumber = doc.security->secRead->ref.number;
    PdfFile* file = doc.file.get();
    bytes = 0;
    for (int32_t n = 1; n < file->size; ++n) {
      std::string text;
      if (PdfObjLoad(file, n, &text) != 0) continue;
      if (text.rfind("<<", 0) == 0 && text.find("/Length") != std::string::npos && n != encryptNumber) {
        PdfStream stream;
        PdfStreamRead(&stream, text, file, true);  // decrypts with the file's hook
        bytes += stream.length;
        benchmark::DoNotOptimize(stream.data.get());
      }
      PdfObjPop(file);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DecryptEveryStream)->Unit(benchmark::kMillisecond);

void BM_QpdfDecrypt(benchmark::State& state) {
  const fs::path& path = LargeFile();
  const fs::path out = path.parent_path() / "decrypted.pdf";
  const std::string cmd = "qpdf --password=user --decrypt '" + path.string() + "' '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("qpdf failed");
  }
}
BENCHMARK(BM_QpdfDecrypt)->Unit(benchmark::kMillisecond);

// Eight threads each acquire and release every page of the document.
void BM_EightThreadsReadAllPages(benchmark::State& state) {
  const fs::path& path = LargeFile();
  PdfDocument doc;
  if (OpenEncrypted(path, &doc) != 0) state.SkipWithError("open failed");
  const int32_t pages = PdfDocGetPageCount(&doc);
  for (auto _ : state) {
    PdfPageCache cache(&doc);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int32_t i = 0; i < pages; ++i) {
          const int32_t index = (i + t * pages / 8) % pages;
          const PdfPageContent* content = nullptr;
          cache.Acquire(index, &content);
          benchmark::DoNotOptimize(content);
          cache.Release(index);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_EightThreadsReadAllPages)->Unit(benchmark::kMillisecond);

}  // namespace
