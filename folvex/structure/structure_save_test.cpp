// Outlines, actions, destinations and attachments through a full save: the
// same to other readers before and after, written from the records, and
// bounded on hostile files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <tuple>

#include "folvex/cos/save/doc_save.h"
#include "folvex/structure/cairo_test_file.h"
#include "folvex/structure/catalog_structure.h"
#include "folvex/structure/structure_test_files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;
using namespace structuretest;

// What other readers see of the document's structure.
struct Views {
  // The first two hold qpdf's JSON with the references taken out, since a full save may number
  // objects differently. The other three hold what pdfinfo and pdftotext print, unchanged.
  std::string outlines, attachments, dests, urls, text;
  // One "name:contents" string for each extracted file, in sorted order.
  std::vector<std::string> detached;
};

// Runs the same commands on whichever file it is given, so two results can be compared field by
// field. The password is turned into two argument lists because qpdf and the poppler tools take it
// in different forms.
Views Read(const fs::path& path, const std::string& password, const fs::path& dir) {
  const std::vector<std::string> qpw = QpdfPassword(password);
  const std::vector<std::string> ppw = PopplerPassword(password);
  Views v;
  v.outlines = WithoutRefs(ToolOutput(Args({{"qpdf"}, qpw, {"--json", "--json-key=outlines", path.string()}})));
  v.attachments = WithoutRefs(ToolOutput(Args({{"qpdf"}, qpw, {"--json", "--json-key=attachments", path.string()}})));
  v.dests = ToolOutput(Args({{"pdfinfo", "-dests"}, ppw, {path.string()}}));
  v.urls = ToolOutput(Args({{"pdfinfo", "-url"}, ppw, {path.string()}}));
  v.text = ToolOutput(Args({{"pdftotext"}, ppw, {path.string(), "-"}}));
  // The folder carries the stem of the PDF, so an input and its "-saved" output extract into
  // different places.
  const fs::path out = dir / ("detached-" + path.stem().string());
  // Files left from an earlier run would be counted as attachments of this one, so the folder
  // starts out empty.
  fs::remove_all(out);
  fs::create_directories(out);
  ToolOutput(Args({{"pdfdetach", "-saveall"}, ppw, {"-o", out.string(), path.string()}}));
  for (const auto& entry : fs::directory_iterator(out)) {
    v.detached.push_back(entry.path().filename().string() + ":" + ReadAll(entry.path()));
  }
  // A directory iterator gives entries in no set order; without the sort two equal sets could
  // compare as different.
  std::sort(v.detached.begin(), v.detached.end());
  return v;
}

// The outline's titles and counts as the records read them, in reading order.
std::vector<std::string> OutlineTitles(const fs::path& path, const std::string& password) {
  PdfDocumentOwner doc;
  EXPECT_EQ(Open(path, password, doc.get()), 0);
  PdfStructRead read;
  EXPECT_EQ(PdfStructReadInit(doc.get(), &read), 0);
  PdfCatalogStructure records;
  EXPECT_EQ(PdfCatalogStructureRead(doc.get(), read, &records), 0);
  std::vector<std::string> titles;
  if (records.outline) {
    // Title and count go into one string, such as "(One) -2", so a changed count shows up in the
    // comparison as well as a changed title.
    for (const auto& item : records.outline->items) titles.push_back(item->title + " " + std::to_string(item->count));
  }
  // Two empty lists would compare equal, so a reader that found no outline in either file has to
  // fail here.
  EXPECT_FALSE(titles.empty()) << path;
  return titles;
}

struct Input {
  std::string name;
  fs::path path;
  std::string password;
};

// Makes three plain files and then two variants of each, nine inputs in all: the plain file, one
// with object streams and one encrypted with RC4. The password is kept with each input because
// only the encrypted variants need one.
std::vector<Input> Inputs(const fs::path& dir) {
  const fs::path built = dir / "structure.pdf";
  WriteAll(built, StructureFile());
  const fs::path cairo = dir / "cairo.pdf";
  EXPECT_TRUE(MakeCairoFile(cairo));
  std::vector<Input> out = {{"built", built, ""}, {"pdfmark", PdfmarkFile(dir), ""}, {"cairo", cairo, ""}};
  // The size is taken before the loop because the loop appends to the same vector. Testing against
  // out.size() would make variants of variants without end.
  const size_t plain = out.size();
  for (size_t i = 0; i < plain; ++i) {
    for (const auto& [suffix, options, password] :
         std::vector<std::tuple<std::string, std::vector<std::string>, std::string>>{
             {"objstm", {"--object-streams=generate"}, ""},
             {"rc4", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}, "user"}}) {
      // The name is built from the plain input and the suffix, so "built" gives "built-objstm.pdf"
      // and "built-rc4.pdf". In the second, AES is switched off, and qpdf asks for
      // --allow-weak-crypto before it will write RC4.
      const fs::path path = dir / (out[i].name + "-" + suffix + ".pdf");
      int rc = 0;
      const std::string log = ToolOutput(Args({{"qpdf", out[i].path.string()}, options, {path.string()}}), &rc);
      // cairo 1.16 writes one cross-reference entry wrong: qpdf repairs it
      // and says so (exit status 3).
      EXPECT_TRUE(rc == 0 || (out[i].name == "cairo" && rc == 3)) << log;
      out.push_back({out[i].name + " " + suffix, path, password});
    }
  }
  return out;
}

// The views of the input are taken before the save and those of the output after it, with the same
// tools and the same password. The outline is then compared a second time through the project's
// own reader, which also sees the counts.
TEST(StructureSave, OutlinesActionsDestinationsAndAttachmentsLookTheSameAfterAFullSave) {
  const fs::path dir = vd::test::TestFolder();
  for (const Input& input : Inputs(dir)) {
    SCOPED_TRACE(input.name);
    const Views before = Read(input.path, input.password, dir);
    // Without a title in the input, the comparisons below could pass on two outputs that are
    // equally empty.
    ASSERT_NE(before.outlines.find("\"title\""), std::string::npos) << before.outlines;
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(input.path, input.password, doc.get()), 0);
    const fs::path out = dir / (input.path.stem().string() + "-saved.pdf");
    // A file left by an earlier run must not stand in for the one this save has to write.
    fs::remove(out);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out, input.password);
    const Views after = Read(out, input.password, dir);
    EXPECT_EQ(after.outlines, before.outlines);
    EXPECT_EQ(after.attachments, before.attachments);
    EXPECT_EQ(after.dests, before.dests);
    EXPECT_EQ(after.urls, before.urls);
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.detached, before.detached);
    // rfind with position 0 matches only at the start, so this covers "cairo", "cairo objstm" and
    // "cairo rc4".
    if (input.name.rfind("cairo", 0) != 0) {
      EXPECT_FALSE(after.detached.empty());  // cairo attaches nothing
    }

    // The saved file reads back into the same records.
    EXPECT_EQ(OutlineTitles(out, input.password), OutlineTitles(input.path, input.password));
  }
}

// The first half checks the records in memory, the second the bytes that a full save writes. The
// exact numbers and strings expected here belong to StructureFile(), so a change there has to be
// followed here.
TEST(StructureSave, RecordsKeepEveryKeyAndWriteInTheirOrder) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "structure.pdf";
  WriteAll(in, StructureFile());
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  PdfStructRead read;
  ASSERT_EQ(PdfStructReadInit(doc.get(), &read), 0);
  PdfCatalogStructure records;
  ASSERT_EQ(PdfCatalogStructureRead(doc.get(), read, &records), 0);
  ASSERT_TRUE(records.outline && records.openDest && records.aa && records.uri && records.dests);
  const PdfOutline& outline = *records.outline;
  // The list holds the items of all levels, not just the top one: One, its two children and Two
  // make four.
  ASSERT_EQ(outline.items.size(), 4u);
  ASSERT_NE(outline.first, nullptr);
  // Strings keep their PDF syntax in the records, so the parentheses are part of the title.
  EXPECT_EQ(outline.first->title, "(One)");
  EXPECT_EQ(outline.first->count, -2);  // closed
  ASSERT_NE(outline.first->first, nullptr);
  // These compare pointers: the first child's next and the parent's last must be the same record,
  // and prev must lead back. Together they show that One has exactly two children.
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
  // The flag tells a /Next given as an array from one given as a single action, which the size of
  // next alone would not tell when the array has one element.
  EXPECT_TRUE(uri.next[0]->nextIsArray);
  ASSERT_EQ(uri.next[0]->next.size(), 2u);
  EXPECT_EQ(uri.next[0]->next[0]->kind, kPdfActionJavaScript);
  EXPECT_EQ(uri.next[0]->next[1]->kind, kPdfActionSetState);
  // The Launch action's filespec keeps the keys it does not model.
  const PdfAction& launch = *outline.last->action;
  ASSERT_TRUE(launch.file);
  EXPECT_EQ(launch.file->fileName, "(prog.txt)");
  // The entries not modelled stay in file order, so they can be checked by index. The size is
  // asserted first because indexes 1 and 2 are used below.
  ASSERT_EQ(launch.file->other.size(), 3u);
  EXPECT_EQ(launch.file->other[1].key, "/UF");
  EXPECT_EQ(launch.file->other[2].key, "/Desc");
  EXPECT_EQ(records.openDest->dest.fitName, "/XYZ");
  // Operands are kept as text, so "null" stays a word of its own instead of turning into 0. The
  // saved bytes are searched for the same operands further down.
  EXPECT_EQ(records.openDest->dest.operands, (std::vector<std::string>{"0", "200", "null"}));
  EXPECT_EQ(records.aa->slots[14]->named, "");
  EXPECT_EQ(records.aa->slots[11]->named, "/Print");

  // The save runs on a second opening of the input, so its output rests on its own reading of the
  // file and not on the records examined above.
  PdfDocumentOwner save;
  ASSERT_EQ(Open(in, "", save.get()), 0);
  const fs::path out = dir / "structure-saved.pdf";
  ASSERT_EQ(PdfDocSave(save.get(), out.string(), kPdfSaveFull), 0);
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
    // This searches the raw bytes of the output, so spelling and spacing count: "/C [1 0 0.5]" has
    // to appear with just these separators, in a dictionary that is not inside a compressed
    // stream.
    EXPECT_NE(bytes.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(bytes.find("/Target"), std::string::npos);
}

// The "N G R" references in text, in order.
std::vector<int> RefsIn(const std::string& text) {
  std::vector<int> refs;
  std::istringstream words(text);
  std::string a, b, c;
  // a, b and c are a window of three words that moves on one word at a time. The first two are
  // read ahead, so a text of fewer than three words gives an empty list.
  words >> a >> b;
  while (words >> c) {
    // The parts must stand as separate words, as qpdf prints them: "[ 5 0 R 6 0 R ]" gives 5 and
    // 6, but in "[5 0 R]" neither "[5" nor "R]" would match. The generation is checked for digits
    // and then dropped.
    if (c == "R" && !a.empty() && !b.empty() && std::isdigit(static_cast<unsigned char>(a[0])) &&
        std::all_of(a.begin(), a.end(), ::isdigit) && std::all_of(b.begin(), b.end(), ::isdigit)) {
      refs.push_back(std::stoi(a));
    }
    a = b;
    b = c;
  }
  return refs;
}

// What follows key up to the next "]" or "R" in a dictionary as qpdf shows it.
std::string ValueAfter(const std::string& dict, const std::string& key) {
  // The space after the key keeps "/A" from matching at "/AA" or "/Annots".
  const size_t at = dict.find(key + " ");
  if (at == std::string::npos) return {};
  const size_t from = at + key.size() + 1;
  // An array ends at its first "]", so a nested one would be cut short. For a reference the search
  // finds the space before "R", and adding 1 moves on to the letter: "/Popup 12 0 R" gives "12 0
  // R".
  const size_t close = dict[from] == '[' ? dict.find(']', from) : dict.find(" R", from) + 1;
  return close == std::string::npos ? std::string() : dict.substr(from, close + 1 - from);
}

// The two vectors run in parallel: dicts[i] is the text of objects[i]. The texts can be compared
// between two files, while the numbers are good only for following links within one file.
struct PageAnnots {
  std::vector<int> objects;        // per page, the annotation objects in order
  std::vector<std::string> dicts;  // their dictionaries, references left out
};

// Goes from qpdf's page list to each page dictionary, from there to /Annots and on to each
// annotation, starting qpdf once for every object shown. The result follows page order and, within
// a page, the order of /Annots.
std::vector<PageAnnots> AnnotsByPage(const fs::path& path, const std::string& password) {
  const std::vector<std::string> pw = QpdfPassword(password);
  std::vector<PageAnnots> out;
  std::string pageLines;
  std::istringstream lines(ToolOutput(Args({{"qpdf"}, pw, {"--show-pages", path.string()}})));
  for (std::string line; std::getline(lines, line);) {
    // Only the "page N: ..." lines name pages. The listing also shows content streams by
    // reference, and these would be taken for pages if every line were kept.
    if (line.rfind("page ", 0) == 0) pageLines += line.substr(line.find(':') + 1) + "\n";
  }
  for (int page : RefsIn(pageLines)) {
    const std::string dict = ToolOutput(Args({{"qpdf"}, pw, {"--show-object=" + std::to_string(page), path.string()}}));
    PageAnnots annots;
    for (int annot : RefsIn(ValueAfter(dict, "/Annots"))) {
      annots.objects.push_back(annot);
      std::string text = ToolOutput(Args({{"qpdf"}, pw, {"--show-object=" + std::to_string(annot), path.string()}}));
      // An action given in place and one given by reference are the same action.
      for (const char* key : {"/A", "/PA"}) {
        const std::string value = ValueAfter(text, key);
        const std::vector<int> action = RefsIn(value);
        // An action given in place starts with "<<" and is left alone; only a value that starts
        // with a digit and holds one reference is replaced by the object's text.
        if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || action.size() != 1) continue;
        std::string shown =
            ToolOutput(Args({{"qpdf"}, pw, {"--show-object=" + std::to_string(action[0]), path.string()}}));
        while (!shown.empty() && shown.back() == '\n') shown.pop_back();
        // The start is where the key was found plus its length and one space, for "/A" 3
        // characters on. The replacement has to come before WithoutRefs, which would take away the
        // reference it looks for.
        text.replace(text.find(std::string(key) + " ") + std::strlen(key) + 1, value.size(), shown);
      }
      annots.dicts.push_back(WithoutRefs(text));
    }
    out.push_back(std::move(annots));
  }
  return out;
}

// The same annotations are saved from a plain file, one with object streams and one under RC4.
// Dictionaries are compared as text between input and output; links between annotations are then
// followed by object number inside the output alone.
TEST(StructureSave, AnnotationsOfEverySubtypeComeBackKeyByKey) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path built = dir / "annots.pdf";
  WriteAll(built, AnnotFile());
  std::vector<Input> inputs = {{"built", built, ""}};
  for (const auto& [suffix, options, password] :
       std::vector<std::tuple<std::string, std::vector<std::string>, std::string>>{
           {"objstm", {"--object-streams=generate"}, ""},
           {"rc4", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}, "user"}}) {
    const fs::path path = dir / ("annots-" + suffix + ".pdf");
    int rc = 0;
    const std::string log = ToolOutput(Args({{"qpdf", built.string()}, options, {path.string()}}), &rc);
    EXPECT_EQ(rc, 0) << log;
    inputs.push_back({suffix, path, password});
  }
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(input.path, input.password, doc.get()), 0);
    const fs::path out = dir / (input.path.stem().string() + "-saved.pdf");
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out, input.password);
    const auto before = AnnotsByPage(input.path, input.password);
    const auto after = AnnotsByPage(out, input.password);
    // The page counts are asserted before the loop, which indexes both results up to 1.
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(before.size(), 2u);
    for (size_t page = 0; page < 2; ++page) EXPECT_EQ(after[page].dicts, before[page].dicts) << page;
    // The checks below pick annotations by their place in /Annots, up to index 22, so the counts
    // have to hold first.
    ASSERT_EQ(after[0].objects.size(), 26u);
    ASSERT_EQ(after[1].objects.size(), 5u);
    // Pop-ups and their parents name each other, whichever came first.
    const std::vector<std::string> pw = QpdfPassword(input.password);
    auto show = [&](int object) {
      return ToolOutput(Args({{"qpdf"}, pw, {"--show-object=" + std::to_string(object), out.string()}}));
    };
    const auto& first = after[0].objects;
    // In this pair the pop-up, index 0, is listed before its parent, index 1. The pair at 10 and
    // 11 has the parent first, so links are tested both to an annotation already met and to one
    // still to come.
    EXPECT_EQ(RefsIn(ValueAfter(show(first[1]), "/Popup")), std::vector<int>{first[0]});
    EXPECT_EQ(RefsIn(ValueAfter(show(first[0]), "/Parent")), std::vector<int>{first[1]});
    EXPECT_EQ(RefsIn(ValueAfter(show(first[10]), "/Popup")), std::vector<int>{first[11]});
    EXPECT_EQ(RefsIn(ValueAfter(show(first[11]), "/Parent")), std::vector<int>{first[10]});
    // The reply on the second page names the note on the first.
    EXPECT_EQ(RefsIn(ValueAfter(show(after[1].objects[0]), "/IRT")), std::vector<int>{first[1]});
    // The form's fields name the widgets the pages list: one object each.
    const std::string trailer = ToolOutput(Args({{"qpdf"}, pw, {"--show-object=trailer", out.string()}}));
    // The catalog is reached through /Root of the trailer because its number in the output is not
    // known beforehand. at(0) throws when there is no such reference, which ends the test.
    const std::string catalog = show(RefsIn(ValueAfter(trailer, "/Root")).at(0));
    const size_t fieldsAt = catalog.find("/Fields [");
    ASSERT_NE(fieldsAt, std::string::npos) << catalog;
    // The piece cut out stops just before the closing bracket, so references later in the catalog
    // are not counted as fields.
    const std::vector<int> fields = RefsIn(catalog.substr(fieldsAt, catalog.find(']', fieldsAt) - fieldsAt));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], first[19]);  // the text field is its widget
    EXPECT_EQ(fields[2], first[22]);  // so is the signature
    // The second field is an object apart from its widget, so the link is checked from the
    // widget's side: annotation 20 must name it as /Parent.
    EXPECT_EQ(RefsIn(ValueAfter(show(first[20]), "/Parent")), std::vector<int>{fields[1]});
    // The comparison is made inside EXPECT_TRUE, so a mismatch does not print both renderings in
    // full as EXPECT_EQ would.
    EXPECT_TRUE(Rendered(out, dir, input.password) == Rendered(input.path, dir, input.password));
  }
}

// A /Dests tree of 120 names with leaves at different depths (and one key
// out of its leaf's order), a /JavaScript tree and attached files: the
// names look the same to other readers, and the trees written are in key
// order in leaves of at most 50 with true /Limits.
TEST(StructureSave, NameTreesAreWrittenInKeyOrderWithTrueLimits) {
  const fs::path dir = vd::test::TestFolder();
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R /JavaScript << /Names [(b) 9 0 R (a) << /S /JavaScript"
      " /JS (1;) >>] >> /EmbeddedFiles << /Names [(f.txt) 10 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Kids [5 0 R 6 0 R] >>",  // 4: root; 5 a leaf, 6 a node over two leaves
      "", "<< /Kids [7 0 R 8 0 R] >>", "", "",
      "<< /S /JavaScript /JS (2;) >>",
      "<< /Type /Filespec /F (f.txt) /EF << /F 11 0 R >> >>",
      Stream("/Type /EmbeddedFile", "attached\n"),
  };
  // Covers from up to but not including to. Three padded digits make the byte order of the keys
  // the same as their number order, and the number is also put into the destination, so a value
  // that ends up under the wrong key is noticed.
  auto leaf = [](int from, int to) {
    std::string names;
    char key[32];
    for (int i = from; i < to; ++i) {
      std::snprintf(key, sizeof key, "(d%03d)", i);
      names += std::string(key) + " [3 0 R /XYZ 0 " + std::to_string(i) + " null] ";
    }
    return names;
  };
  // The vector counts from 0 and objects from 1, so index 4 is object 5, the first leaf. The
  // leaves hold 40, 60 and 20 names, 120 together.
  objects[4] = "<< /Names [" + leaf(0, 40) + "] >>";
  objects[6] = "<< /Names [" + leaf(40, 100) + "] >>";
  // (d100) comes after (d119) here, so writing the names in the order read would leave the last
  // leaf unsorted.
  objects[7] = "<< /Names [" + leaf(101, 120) + " (d100) [3 0 R /Fit]] >>";
  const fs::path in = dir / "names.pdf";
  WriteAll(in, vd::test::MakePdfFile(objects, ""));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  const fs::path out = dir / "names-saved.pdf";
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  EXPECT_EQ(ToolOutput({"pdfinfo", "-dests", out.string()}), ToolOutput({"pdfinfo", "-dests", in.string()}));
  EXPECT_EQ(ToolOutput({"pdfinfo", "-js", out.string()}), ToolOutput({"pdfinfo", "-js", in.string()}));
  EXPECT_EQ(ToolOutput({"pdfdetach", "-list", out.string()}), ToolOutput({"pdfdetach", "-list", in.string()}));

  // The written /Dests tree: a root over three leaves, in order.
  PdfDocumentOwner again;
  // The output is opened again, so the checks below see the tree as it was written.
  ASSERT_EQ(Open(out, "", again.get()), 0);
  PdfStructRead read;
  ASSERT_EQ(PdfStructReadInit(again.get(), &read), 0);
  PdfCatalogStructure records;
  ASSERT_EQ(PdfCatalogStructureRead(again.get(), read, &records), 0);
  ASSERT_TRUE(records.names);
  // Two trees are modelled, /Dests and /JavaScript; /EmbeddedFiles is found among the other
  // entries at the end of the test.
  ASSERT_EQ(records.names->trees.size(), 2u);
  const PdfNameTree& dests = *records.names->trees[0];
  EXPECT_EQ(dests.key, "/Dests");
  ASSERT_EQ(dests.values.size(), 120u);
  // With at most 50 names to a leaf, 120 names need leaves of 50, 50 and 20. The root comes first
  // in nodes, so leaf i is nodes[i + 1].
  EXPECT_EQ(dests.nodes.size(), 4u);  // the root and three leaves
  const std::string root = ToolOutput({"qpdf", "--show-object=" + std::to_string(dests.nodes[0]), out.string()});
  EXPECT_EQ(root.find("/Names"), std::string::npos) << root;
  const char* const limits[] = {"/Limits [ (d000) (d049) ]", "/Limits [ (d050) (d099) ]", "/Limits [ (d100) (d119) ]"};
  for (size_t i = 0; i < 3; ++i) {
    const std::string node = ToolOutput({"qpdf", "--show-object=" + std::to_string(dests.nodes[i + 1]), out.string()});
    EXPECT_NE(node.find(limits[i]), std::string::npos) << node;
  }
  // Name i must stand at index i, which also shows that (d100) moved from the last place to index
  // 100.
  for (size_t i = 0; i < dests.values.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "(d%03d)", static_cast<int>(i));
    EXPECT_EQ(dests.values[i].name, key);
  }
  ASSERT_EQ(records.names->other.size(), 1u);
  EXPECT_EQ(records.names->other[0].key, "/EmbeddedFiles");  // kept as it was
}

// Hostile structures open and save in bounded time, and the output is whole.
TEST(StructureSave, HostileStructuresSaveInBoundedTime) {
  const fs::path dir = vd::test::TestFolder();
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  // Catalog, page tree and page take numbers 1 to 3, so the first object in more is number 4. The
  // references in the cases below count on this.
  auto file = [&](const std::string& catalogExtra, std::vector<std::string> more) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page};
    objects.insert(objects.end(), more.begin(), more.end());
    return vd::test::MakePdfFile(objects, "");
  };
  std::vector<std::string> deep = {"<< /First 5 0 R /Count 1 >>"};
  // 100,000 items stay below kMaxOutlineItems, which is 1,048,576, so that bound does not cut the
  // outline short and the reader has to cope with the full nesting.
  constexpr int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) {
    // The outline root is object 4, so item i is object 5 + i. Its parent is the number before it,
    // which for item 0 is the root, and its only child is the number after it.
    const int self = 5 + i;
    std::string item = "<< /Title (d" + std::to_string(i) + ") /Parent " + std::to_string(self - 1) + " 0 R";
    if (i + 1 < kDepth) item += " /First " + std::to_string(self + 1) + " 0 R /Count 1";
    deep.push_back(item + " /Dest [3 0 R /Fit] >>");
  }
  // A reply chain of 20,000 notes, each on the page.
  std::string chainAnnots = "[";
  std::vector<std::string> chain;
  // Far more than kMaxAnnotLinkChain, which is 4096. The chain is used twice: once with every note
  // listed on the page, and once with only object 4 listed, so that the others can be reached
  // through /IRT alone.
  constexpr int kChain = 20000;
  for (int i = 0; i < kChain; ++i) {
    const int self = 4 + i;
    chainAnnots += " " + std::to_string(self) + " 0 R";
    std::string note = "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10]";
    // Each note replies to the next number, from object 4 up to 20003; the last has no /IRT and
    // ends the chain.
    if (i + 1 < kChain) note += " /IRT " + std::to_string(self + 1) + " 0 R";
    chain.push_back(note + " >>");
  }
  chainAnnots += " ]";
  // Like file above, but annots becomes the value of /Annots and pageExtra is added to the page
  // dictionary after it, so it needs its own leading space, as in " /AA 4 0 R".
  auto annotFile = [&](const std::string& annots, std::vector<std::string> more, const std::string& pageExtra = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots " + annots + pageExtra + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return vd::test::MakePdfFile(objects, "");
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cases fall into a few kinds: links that lead back to an object already visited, references
  // to objects that do not exist, values of the wrong type, and chains that are very long or deep.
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
      {"name_tree_kids_loop", file("/Names << /Dests 4 0 R >>", {"<< /Kids [5 0 R] >>", "<< /Kids [4 0 R 5 0 R] /Names [(a) null] >>"})},
      {"name_tree_key_not_a_string", file("/Names << /Dests << /Names [/a [3 0 R /Fit] 7] >> >>", {})},
      {"next_not_an_action", file("/OpenAction << /S /URI /URI (u) /Next 4 0 R >>", {"(no action)"})},
      {"long_irt_chain", annotFile(chainAnnots, chain)},
      {"irt_chain_off_the_page", annotFile("[4 0 R]", std::vector<std::string>(chain.begin(), chain.end()))},
      {"popups_name_each_other",
       annotFile("[4 0 R 5 0 R]", {"<< /Subtype /Popup /Parent 5 0 R /Popup 5 0 R >>",
                                   "<< /Subtype /Popup /Parent 4 0 R /Popup 4 0 R /IRT 4 0 R >>"})},
      {"note_replies_to_itself", annotFile("[4 0 R]", {"<< /Subtype /Text /IRT 4 0 R /Popup 4 0 R >>"})},
      {"annotation_is_the_page", annotFile("[3 0 R 1 0 R 2 0 R]", {})},
      {"annots_not_an_array", annotFile("4 0 R", {"<< /Subtype /Text >>"})},
      {"annots_elements_odd", annotFile("[null 99 0 R (s) 4 0 R [5 0 R]]", {"<< /Subtype /Link /A 4 0 R >>", "7"})},
      {"page_aa_names_itself", annotFile("[]", {"<< /O 4 0 R /C << /S /Named /Next 4 0 R >> >>"}, " /AA 4 0 R")},
      {"annot_aa_names_itself", annotFile("[4 0 R]", {"<< /Subtype /Widget /AA 4 0 R /A 4 0 R /Parent 4 0 R >>"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name becomes part of both file names, so it has to be unique and hold only
    // characters that a file name may have.
    const fs::path in = dir / (std::string(c.name) + ".pdf");
    const fs::path out = dir / (std::string(c.name) + "-saved.pdf");
    WriteAll(in, c.bytes);
    SaveFullAndCheck(in, out);
  }
}

}  // namespace
}  // namespace folvex
