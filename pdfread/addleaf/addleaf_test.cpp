/*
 * Runs ADDLEAF on small PDFs written into test files and checks what it leaves on disk. Some tests
 * compare the appended bytes with exact text, which works because OnePage gives its objects fixed
 * numbers, and let qpdf judge the whole file and count its pages. Others make the append fail and
 * demand that the files stay as they were. The last one joins files from the page engine and
 * compares rendered pixels, as the appended page must look the same as in its source.
 */
#include "pdfread/addleaf/addleaf.h"

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/pdf_builder.h"
#include "testing/killed_child.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace {

using vd::test::MakePdfFile;

std::string Stream(const std::string& data) {
  // /Length counts the data alone; the newline before endstream is outside it, and the reader
  // skips it as whitespace when it looks for endstream.
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page file: catalog 1, tree root 2, page 3, information 4, content 5.
std::string OnePage(const std::string& content = "1 0 0 RG 0 0 m 100 100 l S", const std::string& kids = "[ 3 0 R ]",
                    int count = 1) {
  // The objects are numbered by their place in this list, so the references inside the texts
  // depend on its order. /Info is passed along because the reader refuses a trailer without it.
  // With kids and count a test can claim another number of pages.
  return MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(count) + " >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>",
                   "<< /Producer (Dozor Ezedirivuvor Page Engine) >>", Stream(content)},
                  " /Info 4 0 R");
}

class AddleafTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    auto path = vd::test::TestPath(name).string();
    vd::test::WriteFile(path, bytes);
    return path;
  }
  static std::string Read(const std::string& path) { return vd::test::ReadFile(path); }
  static int Pages(const std::string& path) {
    auto run = vd::test::RunTool({"qpdf", "--show-npages", path});
    return run.ok() ? std::stoi(run.out) : -1;
  }
  static bool QpdfAccepts(const std::string& path) {
    auto run = vd::test::RunTool({"qpdf", "--check", path});
    return run.ok() && run.out.find("No syntax or stream encoding errors") != std::string::npos;
  }
};

TEST_F(AddleafTest, AppendsTheSourcePageAsAnUpdate) {
  const std::string before = OnePage();
  auto target = Put("target.pdf", before);
  auto source = Put("source.pdf", OnePage("0 1 0 RG 10 10 m 50 50 l S"));
  ASSERT_EQ(ADDLEAF(target.c_str(), source.c_str(), nullptr), kAddleafOk);
  const std::string after = Read(target);
  ASSERT_EQ(after.substr(0, before.size()), before);  // the old bytes stay
  const std::string update = after.substr(before.size());
  // Target /Size 6: the source's 1..5 become 6..10; its tree root 7 holds
  // the target's old root first, then its page.
  EXPECT_NE(update.find("7 0 obj\n<< /Type /Pages /Kids [2 0 R 8 0 R ] /Count 2 >>"), std::string::npos) << update;
  EXPECT_NE(update.find("8 0 obj\n<< /Type /Page /Parent 7 0 R"), std::string::npos);
  EXPECT_NE(update.find("/Parent 7 0 R"), std::string::npos);
  EXPECT_NE(update.find("0 1 0 RG 10 10 m 50 50 l S"), std::string::npos);  // stream bytes verbatim
  // Size 6 shifts the source's numbers by 5: catalog 1 becomes 6, information 4 becomes 9, and
  // five more objects make /Size 11. The search for the old table includes the newline before
  // xref, which startxref does not have, and the 1 added steps over that newline to the offset
  // /Prev needs.
  EXPECT_NE(update.find("/Size 11\n/Info 9 0 R \n/Root 6 0 R \n/Prev " + std::to_string(before.rfind("\nxref\n") + 1)),
            std::string::npos);
  EXPECT_TRUE(QpdfAccepts(target));
  EXPECT_EQ(Pages(target), 2);

  // Appending to the result grows the tree again from the newest root.
  ASSERT_EQ(ADDLEAF(target.c_str(), source.c_str(), nullptr), kAddleafOk);
  // The target now has two sections joined by /Prev, and its newest trailer names catalog 6. A
  // count of 3 shows that the tree was extended from there; starting at the first catalog would
  // lose the page added before and give 2.
  EXPECT_TRUE(QpdfAccepts(target));
  EXPECT_EQ(Pages(target), 3);
}

TEST_F(AddleafTest, ANewNameLeavesTheTargetAlone) {
  const std::string before = OnePage();
  auto target = Put("target.pdf", before);
  auto source = Put("source.pdf", OnePage());
  auto copy = vd::test::TestPath("copy.pdf").string();
  ASSERT_EQ(ADDLEAF(target.c_str(), source.c_str(), copy.c_str()), kAddleafOk);
  EXPECT_EQ(Read(target), before);
  EXPECT_EQ(Read(copy).substr(0, before.size()), before);
  EXPECT_EQ(Pages(copy), 2);
}

// References are found by the tokenizer: one right after "[" is still a
// reference, "0 R" inside a string or stream is not.
TEST_F(AddleafTest, OnlyRealReferencesAreRenumbered) {
  auto target = Put("target.pdf", OnePage());
  auto source = Put("source.pdf",
                    MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
                              "/Title (see 3 0 R) >>",
                              "<< /Producer (x) >>", Stream("3 0 R 1 0 0 RG")},
                             " /Info 4 0 R"));
  ASSERT_EQ(ADDLEAF(target.c_str(), source.c_str(), nullptr), kAddleafOk);
  const std::string after = Read(target);
  EXPECT_NE(after.find("/Kids [2 0 R 8 0 R]"), std::string::npos);
  EXPECT_NE(after.find("(see 3 0 R)"), std::string::npos);
  // Stream data has to pass unchanged: a number that grew by a digit would also make /Length
  // wrong.
  EXPECT_NE(after.find("stream\n3 0 R 1 0 0 RG\nendstream"), std::string::npos);
  EXPECT_TRUE(QpdfAccepts(target));
}

TEST_F(AddleafTest, RefusedAppendsChangeNoFile) {
  auto make_encrypted = [&] {
    auto plain = Put("plain.pdf", OnePage());
    auto out = vd::test::TestPath("encrypted.pdf").string();
    // qpdf takes the user password, the owner password and the key length in this order. It keeps
    // the classic table of the plain input, so the reader gets as far as /Encrypt instead of
    // stopping for want of the word xref.
    EXPECT_TRUE(vd::test::RunTool({"qpdf", "--encrypt", "u", "o", "256", "--", plain, out}).ok());
    return Read(out);
  };
  auto make_xref_stream = [&] {
    auto plain = Put("plain2.pdf", OnePage());
    auto out = vd::test::TestPath("objstm.pdf").string();
    // Object streams need a cross-reference stream to index them, so startxref in this file leads
    // to an object and not to the word xref.
    EXPECT_TRUE(vd::test::RunTool({"qpdf", "--object-streams=generate", plain, out}).ok());
    return Read(out);
  };
  std::string looped = OnePage();
  looped.insert(looped.rfind(">>\nstartxref"), "/Prev " + std::to_string(looped.rfind("xref")) + " ");
  std::string lying = OnePage();
  // The ten characters replaced are the key, its blank and the two digits of 26, the length of the
  // default content. The file keeps its size and the table its offsets, so only the check of the
  // stream's end can refuse it.
  lying.replace(lying.find("/Length "), 10, "/Length 99");
  struct Case { const char* what; std::string target, source; int result; };
  const Case cases[] = {
      {"a source of two pages", OnePage(), OnePage("", "[ 3 0 R 3 0 R ]", 2), kAddleafNotOnePage},
      {"an encrypted target", make_encrypted(), OnePage(), kAddleafEncrypted},
      {"a target with a cross-reference stream", make_xref_stream(), OnePage(), kAddleafBadStructure},
      {"a /Prev chain back to itself", looped, OnePage(), kAddleafBadStructure},
      {"a source /Length that lies", OnePage(), lying, kAddleafBadStructure},
      {"no startxref", OnePage().substr(0, 100), OnePage(), kAddleafBadStructure},
  };
  for (const auto& c : cases) {
    auto target = Put("t.pdf", c.target);
    auto source = Put("s.pdf", c.source);
    EXPECT_EQ(ADDLEAF(target.c_str(), source.c_str(), nullptr), c.result) << c.what;
    EXPECT_EQ(Read(target), c.target) << c.what;
    EXPECT_EQ(Read(source), c.source) << c.what;
  }
  EXPECT_EQ(ADDLEAF(nullptr, nullptr, nullptr), kAddleafCannotOpen);
  auto target = Put("t.pdf", OnePage());
  EXPECT_EQ(ADDLEAF(target.c_str(), vd::test::TestPath("missing.pdf").c_str(), nullptr), kAddleafCannotOpen);
}

// A disk that fills while the update is written leaves the target whole.
TEST_F(AddleafTest, AFullDiskLeavesTheTargetByteIdentical) {
  const std::string before = OnePage() + std::string(4096, '\n');
  auto target = Put("target.pdf", before);
  auto source = Put("source.pdf", OnePage(std::string(20000, ' ') + "0 0 m"));
  const int result = vd::test::RunInChild([&] {
    rlimit limit{static_cast<rlim_t>(before.size() + 1000), static_cast<rlim_t>(before.size() + 1000)};
    // The limit lets the copied target through with 1000 bytes to spare, while the update holds
    // over 20000, so the write fails partway into the update. It is set in a child process because
    // a lowered hard limit cannot be raised again without privilege and would bind the tests that
    // follow.
    setrlimit(RLIMIT_FSIZE, &limit);
    // Going over the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored the write fails with EFBIG instead, and ADDLEAF gets to handle it.
    signal(SIGXFSZ, SIG_IGN);
    return ADDLEAF(target.c_str(), source.c_str(), nullptr) == kAddleafOk ? 0 : 1;
  }).exit_code;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Read(target), before);
  EXPECT_EQ(vd::test::TestFolder().empty(), false);
}

}  // namespace

#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_engine.h"
#include "filters/pageengine/page_images.h"

namespace {

namespace pe = vd::pageengine;

std::string EngineFile(const std::string& path, const std::vector<std::vector<std::uint8_t>>& pages,
                       std::uint32_t width, std::uint32_t length) {
  pe::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));  // no text layer
  EXPECT_EQ(engine.Open(path), 0);
  for (const auto& pixels : pages) {
    pe::QefcPageRecord record{pixels.data(), static_cast<std::int32_t>(pe::LineBytesFor(1, width)),
                              static_cast<std::int32_t>(width), static_cast<std::int32_t>(length), 200, 1,
                              pixels.size()};
    EXPECT_EQ(engine.AddPage(record), 0);
  }
  EXPECT_EQ(engine.Close(), 0);
  return path;
}

TEST_F(AddleafTest, AnEnginePageJoinsAnEngineFile) {
  pe::testing::ScratchDir dir;
  const auto first = pe::testing::BilevelPage(400, 300, 1);
  const auto second = pe::testing::BilevelPage(400, 300, 2);
  const auto extra = pe::testing::BilevelPage(400, 300, 3);
  auto target = EngineFile(dir.Path("target.pdf"), {first, second}, 400, 300);
  auto source = EngineFile(dir.Path("source.pdf"), {extra}, 400, 300);
  ASSERT_EQ(ADDLEAF(target.c_str(), source.c_str(), nullptr), kAddleafOk);
  pe::testing::ExpectWholePdf(target, 3);
  const auto shown = pe::testing::RenderBilevelExact(target, 3, 200, 400, 300, dir);
  const auto original = pe::testing::RenderBilevelExact(source, 1, 200, 400, 300, dir);
  // Without this, two renders that both came out empty would compare equal.
  ASSERT_FALSE(shown.samples.empty());
  EXPECT_EQ(shown.samples, original.samples);
}

}  // namespace
