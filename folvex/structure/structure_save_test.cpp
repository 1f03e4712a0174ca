// Outlines, actions, destinations and attachments through a full save: the
// same to other readers before and after, written from the records, and
// bounded on hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>

#include "folvex/cos/save/doc_save.h"
#include "folvex/structure/catalog_structure.h"
#include "folvex/structure/structure_test_files.h"

namespace folvex {
namespace {

using namespace savetest;
using namespace structuretest;

// Object numbers differ between two files that are the same to a reader.
std::string WithoutRefs(const std::string& text) {
  std::string out;
  size_t i = 0;
  auto digits = [&](size_t at) {
    size_t j = at;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    return j;
  };
  while (i < text.size()) {
    const bool start = i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]));
    const size_t a = start ? digits(i) : i;
    if (a > i && a < text.size() && text[a] == ' ') {
      const size_t b = digits(a + 1);
      if (b > a + 1 && b + 1 < text.size() && text[b] == ' ' && text[b + 1] == 'R') {
        out += "R";
        i = b + 2;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// What other readers see of the document's structure.
struct Views {
  std::string outlines, attachments, dests, urls, text;
  std::vector<std::string> detached;
};

Views Read(const fs::path& path, const std::string& password, const fs::path& dir) {
  const std::string qpw = password.empty() ? "" : " --password=" + password;
  const std::string ppw = password.empty() ? "" : " -upw " + password;
  Views v;
  v.outlines = WithoutRefs(Shell("qpdf" + qpw + " --json --json-key=outlines " + Quote(path)));
  v.attachments = WithoutRefs(Shell("qpdf" + qpw + " --json --json-key=attachments " + Quote(path)));
  v.dests = Shell("pdfinfo -dests" + ppw + " " + Quote(path));
  v.urls = Shell("pdfinfo -url" + ppw + " " + Quote(path));
  v.text = Shell("pdftotext" + ppw + " " + Quote(path) + " -");
  const fs::path out = dir / ("detached-" + path.stem().string());
  fs::remove_all(out);
  fs::create_directories(out);
  Shell("pdfdetach -saveall" + ppw + " -o " + Quote(out) + " " + Quote(path));
  for (const auto& entry : fs::directory_iterator(out)) {
    v.detached.push_back(entry.path().filename().string() + ":" + ReadAll(entry.path()));
  }
  std::sort(v.detached.begin(), v.detached.end());
  return v;
}

// The outline's titles and counts as the records read them, in reading order.
std::vector<std::string> OutlineTitles(const fs::path& path, const std::string& password) {
  PdfDocument doc;
  EXPECT_EQ(Open(path, password, &doc), 0);
  PdfStructRead read;
  EXPECT_EQ(PdfStructReadInit(&doc, &read), 0);
  PdfCatalogStructure records;
  EXPECT_EQ(PdfCatalogStructureRead(&doc, read, &records), 0);
  std::vector<std::string> titles;
  if (records.outline) {
    for (const auto& item : records.outline->items) titles.push_back(item->title + " " + std::to_string(item->count));
  }
  PdfDocClose(&doc);
  EXPECT_FALSE(titles.empty()) << path;
  return titles;
}

struct Input {
  std::string name;
  fs::path path;
  std::string password;
};

std::vector<Input> Inputs(const fs::path& dir) {
  const fs::path built = dir / "structure.pdf";
  WriteAll(built, StructureFile());
  std::vector<Input> out = {{"built", built, ""}, {"pdfmark", PdfmarkFile(dir), ""}};
  const size_t plain = out.size();
  for (size_t i = 0; i < plain; ++i) {
    for (const auto& [suffix, options, password] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"objstm", "--object-streams=generate", ""},
             {"rc4", "--allow-weak-crypto --encrypt user owner 128 --use-aes=n --", "user"}}) {
      const fs::path path = dir / (out[i].name + "-" + suffix + ".pdf");
      int rc = 0;
      const std::string log = Shell("qpdf " + Quote(out[i].path) + " " + options + " " + Quote(path), &rc);
      EXPECT_EQ(rc, 0) << log;
      out.push_back({out[i].name + " " + suffix, path, password});
    }
  }
  return out;
}

TEST(StructureSave, OutlinesActionsDestinationsAndAttachmentsLookTheSameAfterAFullSave) {
  const fs::path dir = testing_paths::TestDir();
  for (const Input& input : Inputs(dir)) {
    SCOPED_TRACE(input.name);
    const Views before = Read(input.path, input.password, dir);
    ASSERT_NE(before.outlines.find("\"title\""), std::string::npos) << before.outlines;
    PdfDocument doc;
    ASSERT_EQ(Open(input.path, input.password, &doc), 0);
    const fs::path out = dir / (input.path.stem().string() + "-saved.pdf");
    fs::remove(out);
    ASSERT_EQ(PdfDocSave(&doc, out.string(), kPdfSaveFull), 0);
    PdfDocClose(&doc);
    ExpectQpdfClean(out, input.password);
    const Views after = Read(out, input.password, dir);
    EXPECT_EQ(after.outlines, before.outlines);
    EXPECT_EQ(after.attachments, before.attachments);
    EXPECT_EQ(after.dests, before.dests);
    EXPECT_EQ(after.urls, before.urls);
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.detached, before.detached);
    EXPECT_FALSE(after.detached.empty());

    // The saved file reads back into the same records.
    EXPECT_EQ(OutlineTitles(out, input.password), OutlineTitles(input.path, input.password));
  }
}

TEST(StructureSave, RecordsKeepEveryKeyAndWriteInTheirOrder) {
  const fs::path dir = testing_paths::TestDir();
  const fs::path in = dir / "structure.pdf";
  WriteAll(in, StructureFile());
  PdfDocument doc;
  ASSERT_EQ(Open(in, "", &doc), 0);
  PdfStructRead read;
  ASSERT_EQ(PdfStructReadInit(&doc, &read), 0);
  PdfCatalogStructure records;
  ASSERT_EQ(PdfCatalogStructureRead(&doc, read, &records), 0);
  ASSERT_TRUE(records.outline && records.openDest && records.aa && records.uri && records.dests);
  const PdfOutline& outline = *records.outline;
  ASSERT_EQ(outline.items.size(), 4u);
  ASSERT_NE(outline.first, nullptr);
  EXPECT_EQ(outline.first->title, "(One)");
  EXPECT_EQ(outline.first->count, -2);  // closed
  ASSERT_NE(outline.first->first, nullptr);
  EXPECT_EQ(outline.first->first->next, outline.first->last);
  EXPECT_EQ(outline.first->last->prev, outline.first->first);
  EXPECT_EQ(outline.last->title, "(Two)");
  EXPECT_EQ(outline.first->dest->dest.page, 0);
  EXPECT_EQ(outline.first->dest->dest.fit, 2);
  // One.b: a URI action followed by a Named action followed by an array.
  const PdfAction& uri = *outline.first->last->action;
  EXPECT_EQ(uri.kind, kPdfActionURI);
  EXPECT_EQ(uri.uri, "(https://example.com/b)");
  ASSERT_EQ(uri.next.size(), 1u);
  EXPECT_EQ(uri.next[0]->named, "/NextPage");
  EXPECT_TRUE(uri.next[0]->nextIsArray);
  ASSERT_EQ(uri.next[0]->next.size(), 2u);
  EXPECT_EQ(uri.next[0]->next[0]->kind, kPdfActionJavaScript);
  EXPECT_EQ(uri.next[0]->next[1]->kind, kPdfActionSetState);
  // The Launch action's filespec keeps the keys it does not model.
  const PdfAction& launch = *outline.last->action;
  ASSERT_TRUE(launch.file);
  EXPECT_EQ(launch.file->fileName, "(prog.txt)");
  ASSERT_EQ(launch.file->other.size(), 3u);
  EXPECT_EQ(launch.file->other[1].key, "/UF");
  EXPECT_EQ(launch.file->other[2].key, "/Desc");
  EXPECT_EQ(records.openDest->dest.fitName, "/XYZ");
  EXPECT_EQ(records.openDest->dest.operands, (std::vector<std::string>{"0", "200", "null"}));
  EXPECT_EQ(records.aa->slots[14]->named, "");
  EXPECT_EQ(records.aa->slots[11]->named, "/Print");
  PdfDocClose(&doc);

  PdfDocument save;
  ASSERT_EQ(Open(in, "", &save), 0);
  const fs::path out = dir / "structure-saved.pdf";
  ASSERT_EQ(PdfDocSave(&save, out.string(), kPdfSaveFull), 0);
  PdfDocClose(&save);
  const std::string bytes = ReadAll(out);
  // The document's save actions: did print before will save.
  const size_t dp = bytes.find("/DP ");
  const size_t ws = bytes.find("/WS ");
  ASSERT_NE(dp, std::string::npos);
  EXPECT_LT(dp, ws);
  // A SetState keeps its /T; keys no record models stay with their values.
  for (const char* text : {"/T (field)", "/Private (kept)", "/Custom [1 2 (three)]", "/H false", "/S /NoSuchKind",
                           "/NewWindow true", "/Desc (a program)", "/C [1 0 0.5]", "/F 2", "/Count -2",
                           "/OpenAction [", " /XYZ 0 200 null]", "/Base (https://example.com/)"}) {
    EXPECT_NE(bytes.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(bytes.find("/Target"), std::string::npos);
}

// Hostile structures open and save in bounded time, and the output is whole.
TEST(StructureSave, HostileStructuresSaveInBoundedTime) {
  const fs::path dir = testing_paths::TestDir();
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  auto file = [&](const std::string& catalogExtra, std::vector<std::string> more) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page};
    objects.insert(objects.end(), more.begin(), more.end());
    return testing_files::MakeFile(objects, "");
  };
  std::vector<std::string> deep = {"<< /First 5 0 R /Count 1 >>"};
  constexpr int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) {
    const int self = 5 + i;
    std::string item = "<< /Title (d" + std::to_string(i) + ") /Parent " + std::to_string(self - 1) + " 0 R";
    if (i + 1 < kDepth) item += " /First " + std::to_string(self + 1) + " 0 R /Count 1";
    deep.push_back(item + " /Dest [3 0 R /Fit] >>");
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"next_cycle", file("/Outlines 4 0 R", {"<< /First 5 0 R /Count 2 >>", "<< /Title (a) /Next 6 0 R >>",
                                               "<< /Title (b) /Next 5 0 R >>"})},
      {"first_cycle", file("/Outlines 4 0 R", {"<< /First 5 0 R >>", "<< /Title (a) /First 5 0 R >>"})},
      {"item_is_the_page", file("/Outlines 4 0 R", {"<< /First 3 0 R >>"})},
      {"item_is_the_root", file("/Outlines 4 0 R", {"<< /First 4 0 R >>"})},
      {"deep_outline", file("/Outlines 4 0 R", deep)},
      {"action_next_self", file("/OpenAction 4 0 R", {"<< /S /GoTo /D [3 0 R /Fit] /Next 4 0 R >>"})},
      {"actions_next_each_other",
       file("/OpenAction 4 0 R", {"<< /S /Named /N /Print /Next [5 0 R 4 0 R] >>", "<< /S /Named /Next 4 0 R >>"})},
      {"aa_names_itself", file("/AA 4 0 R", {"<< /WC 4 0 R /WS << /S /JavaScript /JS (x) /Next 4 0 R >> >>"})},
      {"aa_missing_object", file("/AA 9 0 R", {})},
      {"outline_root_missing", file("/Outlines 9 0 R", {})},
      {"open_action_number", file("/OpenAction 42", {})},
      {"dest_hostile_array", file("/OpenAction [3 0 R /XYZ [ << >> ] (s) 5 0 R]", {"(x)", "(y)"})},
      {"next_not_an_action", file("/OpenAction << /S /URI /URI (u) /Next 4 0 R >>", {"(no action)"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir / (std::string(c.name) + ".pdf");
    const fs::path out = dir / (std::string(c.name) + "-saved.pdf");
    WriteAll(in, c.bytes);
    PdfDocument doc;
    ASSERT_EQ(Open(in, "", &doc), 0);
    ASSERT_EQ(PdfDocSave(&doc, out.string(), kPdfSaveFull), 0);
    PdfDocClose(&doc);
    ExpectQpdfClean(out);
  }
}

}  // namespace
}  // namespace folvex
