// The logical structure, article threads, thumbnails, web capture and
// renditions through a full save: every object the catalog and the pages
// reach comes back with the same values and the same sharing, each object
// is one record, bead rings close, and hostile graphs end in bounded time.
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "folvex/cos/save/doc_save.h"
#include "folvex/structure/article.h"
#include "folvex/structure/cairo_test_file.h"
#include "folvex/structure/doc_structure.h"
#include "folvex/structure/graph_oracle.h"
#include "folvex/structure/logical_structure.h"
#include "folvex/structure/media_objects.h"
#include "folvex/structure/record_test_files.h"
#include "folvex/structure/rendition.h"
#include "folvex/structure/web_capture.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;
using namespace recordtest;

// A file the builder made, in the running test's folder.
fs::path Built(const std::string& name, const std::string& bytes) {
  const fs::path path = vd::test::TestFolder() / name;
  WriteAll(path, bytes);
  return path;
}

struct Input {
  std::string name;
  fs::path path;
  std::string password;
};

// Each file as made, rewritten by qpdf with object streams, and with RC4.
std::vector<Input> Variants(const std::vector<Input>& made, const fs::path& dir) {
  std::vector<Input> out = made;
  for (const Input& input : made) {
    for (const auto& [suffix, options, password] :
         std::vector<std::tuple<std::string, std::vector<std::string>, std::string>>{
             {"objstm", {"--object-streams=generate"}, ""},
             {"rc4", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}, "user"}}) {
      const fs::path path = dir / (input.name + "-" + suffix + ".pdf");
      int rc = 0;
      const std::string log = ToolOutput(Args({{"qpdf", input.path.string()}, options, {path.string()}}), &rc);
      // cairo 1.16 writes one cross-reference entry wrong: qpdf repairs it
      // and says so (exit status 3).
      EXPECT_TRUE(rc == 0 || (input.name == "cairo" && rc == 3)) << log;
      out.push_back({input.name + "-" + suffix, path, password});
    }
  }
  return out;
}

// The lines of text with what follows "Object " (an object number) left out.
std::string WithoutObjectNumbers(const std::string& text) {
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("Object ");
    out += (at == std::string::npos ? line : line.substr(0, at + 6)) + "\n";
  }
  return out;
}

// What poppler shows of a file's tags (object numbers left out), text and names.
std::string PopplerViews(const fs::path& path, const std::string& password) {
  const std::vector<std::string> pw = PopplerPassword(password);
  const std::string tags = ToolOutput(Args({{"pdfinfo", "-struct-text"}, pw, {path.string()}}));
  return WithoutObjectNumbers(tags) + "\n--\n" +
         ToolOutput(Args({{"pdfinfo", "-dests"}, pw, {path.string()}})) + "\n--\n" +
         ToolOutput(Args({{"pdftotext"}, pw, {path.string(), "-"}}));
}

TEST(RecordGraphSave, EverythingTheCatalogAndThePagesReachComesBackAfterAFullSave) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path built = Built("records.pdf", RecordsFile());
  const fs::path cairo = dir / "cairo.pdf";
  ASSERT_TRUE(structuretest::MakeCairoTaggedFile(cairo));
  const std::vector<Input> made = {{"built", built, ""}, {"cairo", cairo, ""}, {"pdfmark", PdfmarkThreadsFile(dir), ""}};
  for (const Input& input : Variants(made, dir)) {
    SCOPED_TRACE(input.name);
    const std::string graphBefore = graphoracle::CanonicalGraph(input.path, input.password);
    const std::string viewsBefore = PopplerViews(input.path, input.password);
    const fs::path out = dir / (input.name + "-saved.pdf");
    structuretest::SaveFullAndCheck(input.path, out, input.password);
    EXPECT_EQ(graphoracle::CanonicalGraph(out, input.password), graphBefore);
    EXPECT_EQ(PopplerViews(out, input.password), viewsBefore);
  }
}

// The records as read from the built file.
struct Read {
  PdfDocumentOwner doc;
  PdfResourceStore store;
  std::vector<std::unique_ptr<PdfPageContent>> contents;
  PdfDocStructure records;

  explicit Read(const fs::path& path) {
    EXPECT_EQ(Open(path, "", doc.get()), 0);
    std::vector<PdfPageContent*> pages;
    for (int32_t i = 0; i < PdfDocGetPageCount(doc.get()); ++i) {
      contents.push_back(std::make_unique<PdfPageContent>());
      EXPECT_EQ(PdfPageLoad(doc.get(), i, false, true, &store, contents.back().get()), 0);
      pages.push_back(contents.back().get());
    }
    EXPECT_EQ(PdfDocStructureRead(doc.get(), pages, &records), 0);
  }

  PdfGraphRecord* Source(int32_t number) {
    auto found = records.graph.bySource.find(number);
    return found == records.graph.bySource.end() ? nullptr : found->second;
  }
};

// The items of key as records (their sources) or kept texts.
std::vector<std::string> Items(PdfGraphRecord* record, std::string_view key) {
  std::vector<std::string> out;
  const PdfGraphEntry* entry = PdfGraphFind(record, key);
  if (entry == nullptr) return out;
  for (const PdfGraphItem& item : entry->list.items) {
    out.push_back(item.record == nullptr ? item.kept
                  : item.record->source > 0 ? "#" + std::to_string(item.record->source)
                                            : "#inline");
  }
  return out;
}

TEST(RecordGraphSave, EachObjectIsOneRecordAndKeysNotLinkedAreKept) {
  Read r(Built("records.pdf", RecordsFile()));
  const PdfCatalogStructure& catalog = r.records.catalog;
  ASSERT_NE(catalog.structTree, nullptr);
  EXPECT_EQ(catalog.structTree->source, 10);
  // The paragraph is named by the document, by two parent-tree values and
  // by nothing else: one record.
  PdfGraphRecord* paragraph = r.Source(13);
  ASSERT_NE(paragraph, nullptr);
  EXPECT_EQ(paragraph->kind, kPdfStructElem);
  EXPECT_EQ(Items(r.Source(11), "/K"), (std::vector<std::string>{"#12", "#13", "#14"}));
  // The parent tree is one node now, its entries in key order.
  EXPECT_EQ(Items(r.Source(16), "/Nums"), (std::vector<std::string>{"0", "#inline", "1", "#21", "2", "#14"}));
  EXPECT_EQ(Items(r.Source(16), "/Kids"), std::vector<std::string>{});
  EXPECT_TRUE(r.Source(20)->dropped);
  // The null of a parent array keeps its index.
  EXPECT_EQ(Items(r.Source(21), ""), (std::vector<std::string>{"#13", "null"}));
  // A marked-content id stays in place beside an /MCR given in place; an
  // attribute list keeps its revision number.
  EXPECT_EQ(Items(paragraph, "/K"), (std::vector<std::string>{"1", "#inline"}));
  EXPECT_EQ(PdfGraphFind(paragraph, "/K")->list.items[1].record->kind, kPdfStructMcr);
  EXPECT_EQ(Items(paragraph, "/A"), (std::vector<std::string>{"#18", "1", "#17"}));
  EXPECT_EQ(PdfGraphLinked(paragraph, "/P"), r.Source(11));
  for (const char* key : {"/S", "/Pg", "/C", "/ActualText", "/E"}) {
    const PdfGraphEntry* entry = PdfGraphFind(paragraph, key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_FALSE(entry->linked) << key;
  }
  EXPECT_TRUE(r.Source(15)->isStream);
  EXPECT_EQ(Items(r.Source(15), "/Length"), std::vector<std::string>{});
  EXPECT_EQ(PdfGraphLinked(r.Source(19), "/Names"), nullptr);  // odd items: checked through Items
  EXPECT_EQ(Items(r.Source(19), "/Names"), (std::vector<std::string>{"(h1)", "#12"}));

  // Threads: the pages' /B and the rings name the same beads.
  ASSERT_TRUE(catalog.threads);
  EXPECT_EQ(catalog.threads->items.size(), 2u);
  ASSERT_EQ(r.records.pages.size(), 2u);
  ASSERT_TRUE(r.records.pages[0].beads);
  EXPECT_EQ(r.records.pages[0].beads->items[0].record, r.Source(32));
  EXPECT_EQ(PdfGraphLinked(r.Source(32), "/N"), r.Source(34));
  EXPECT_EQ(PdfGraphLinked(r.Source(34), "/N"), r.Source(32));
  EXPECT_EQ(PdfGraphLinked(r.Source(33), "/N"), r.Source(33));
  EXPECT_EQ(r.records.pages[0].thumb, r.Source(7));

  // Web capture: the information, the command with its post data stream
  // and settings, and the content set both trees name.
  ASSERT_NE(catalog.spiderInfo, nullptr);
  EXPECT_EQ(Items(catalog.spiderInfo, "/C"), (std::vector<std::string>{"#43"}));
  EXPECT_TRUE(PdfGraphLinked(r.Source(43), "/P")->isStream);
  EXPECT_EQ(PdfGraphLinked(r.Source(44), "/C"), r.Source(43));
  EXPECT_EQ(r.Source(42)->kind, kPdfWebCapContentSet);

  // Renditions: a choice of two media renditions sharing one clip.
  PdfGraphRecord* choice = r.Source(52);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->kind, kPdfChoiceRendition);
  EXPECT_EQ(Items(choice, "/R"), (std::vector<std::string>{"#53", "#54"}));
  EXPECT_EQ(r.Source(55)->kind, kPdfMediaClipData);
  PdfGraphRecord* section = PdfGraphLinked(r.Source(54), "/C");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->kind, kPdfMediaClipSection);
  EXPECT_EQ(PdfGraphLinked(section, "/D"), r.Source(55));
  // The clip's filespec stays as read, for the save to carry.
  EXPECT_FALSE(PdfGraphFind(r.Source(55), "/D")->linked);
}

TEST(RecordGraphSave, ObjectsOfAnnotationsAndActionsComeBackAsRecords) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path built = Built("actions.pdf", ActionObjectsFile());
  {
    Read r(built);
    const PdfAnnotList& annots = r.records.annots;
    auto annot = [&](int32_t n) { return annots.bySource.at(n); };
    EXPECT_EQ(annot(4)->movie, r.Source(8));
    EXPECT_EQ(r.Source(8)->kind, kPdfMovieObject);
    EXPECT_EQ(PdfGraphLinked(r.Source(8), "/Poster"), r.Source(9));
    EXPECT_TRUE(r.Source(9)->isStream);
    EXPECT_EQ(annot(4)->activation, r.Source(10));
    EXPECT_EQ(annot(5)->sound, r.Source(11));
    EXPECT_EQ(annot(7)->sigValue, r.Source(12));
    const PdfAction& sound = *r.records.catalog.openAction;
    EXPECT_EQ(sound.object, r.Source(11));  // the annotation's sound, one record
    ASSERT_EQ(sound.next.size(), 2u);
    const PdfAction& thread = *sound.next[0];
    EXPECT_EQ(thread.thread, r.Source(21));
    EXPECT_EQ(thread.bead, r.Source(25));
    // A stream where an action belongs is no action: the /Next naming it
    // stays as read, and the save carries the stream with its data.
    ASSERT_EQ(thread.next.size(), 2u);
    EXPECT_TRUE(thread.next[1]->next.empty());
    EXPECT_EQ(thread.next[1]->other.back().key, "/Next");
    const PdfAction& submit = *sound.next[1];
    ASSERT_EQ(submit.fields.size(), 3u);
    EXPECT_EQ(submit.fields[0].source, 7);
    EXPECT_EQ(submit.fields[1].name, "(a.b)");
    EXPECT_EQ(submit.fields[2].source, 99);
    const PdfAction& launch = *annot(13)->action;
    EXPECT_EQ(launch.object, r.Source(19));
    ASSERT_EQ(launch.next.size(), 1u);
    EXPECT_EQ(launch.next[0]->object, r.Source(29));
    EXPECT_EQ(launch.next[0]->next[0]->object, r.Source(31));
    // An index and a title name threads and beads of the catalog's list.
    const PdfGraphList& threads = *r.records.catalog.threads;
    const PdfAction& byIndex = *thread.next[0];
    EXPECT_EQ(byIndex.thread, nullptr);
    struct Lookup {
      int64_t index;
      const char* title;
      int32_t thread;  // 0: none
    };
    for (const Lookup& l : {Lookup{1, "", 21}, Lookup{0, "", 20}, Lookup{2, "", 0}, Lookup{-1, "(One)", 20},
                            Lookup{-1, "<FEFF00540077006F>", 0}, Lookup{-1, "(Two)", 21}, Lookup{-1, "(Three)", 0}}) {
      PdfGraphRecord* found = PdfArticleFindThread(threads, l.index, l.title);
      EXPECT_EQ(found, l.thread == 0 ? nullptr : r.Source(l.thread)) << l.index << l.title;
    }
    for (const auto& [index, bead] : std::vector<std::pair<int64_t, int32_t>>{{0, 22}, {1, 23}, {2, 24}, {3, 25}, {4, 0}, {-1, 0}}) {
      EXPECT_EQ(PdfArticleFindBead(threads, index), bead == 0 ? nullptr : r.Source(bead)) << index;
    }
  }
  for (const Input& input : Variants({{"actions", built, ""}}, dir)) {
    SCOPED_TRACE(input.name);
    const fs::path out = dir / (input.name + "-saved.pdf");
    const std::string before = graphoracle::CanonicalGraph(input.path, input.password);
    structuretest::SaveFullAndCheck(input.path, out, input.password);
    EXPECT_EQ(graphoracle::CanonicalGraph(out, input.password), before);
  }
}

// An ID tree of 120 ids over nodes at different depths, out of order, and
// a parent tree whose kids hold their keys out of order: written as sorted
// leaves with true /Limits and as one node in key order, and the same to
// other readers.
TEST(RecordGraphSave, StructureTreesAreWrittenInKeyOrder) {
  const fs::path dir = vd::test::TestFolder();
  // 4 root, 5 document element, 6 ID tree root, 7-9 its nodes, 10 parent
  // tree root, 11-12 its kids, 13.. the elements.
  constexpr int kIds = 120;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /StructParents 0 >>",
      "<< /Type /StructTreeRoot /K 5 0 R /IDTree 6 0 R /ParentTree 10 0 R >>",
      "", "<< /Kids [7 0 R 8 0 R] >>", "", "<< /Kids [9 0 R] >>", "",
      "<< /Kids [11 0 R 12 0 R] >>", "<< /Nums [3 13 0 R 4 14 0 R] >>", "<< /Nums [0 [15 0 R null 16 0 R] 1 17 0 R] >>"};
  std::string kids;
  auto id = [](int i) {
    char key[16];
    std::snprintf(key, sizeof key, "(e%03d)", i);
    return std::string(key);
  };
  std::string first, second, third;
  for (int i = 0; i < kIds; ++i) {
    const int self = 13 + i;
    kids += std::to_string(self) + " 0 R ";
    objects.push_back("<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /ID " + id(i) + " /K " + std::to_string(i) + " >>");
    // Reversed within each node, and the nodes' ranges interleaved.
    std::string& node = i % 3 == 0 ? first : i % 3 == 1 ? second : third;
    node = id(i) + " " + std::to_string(self) + " 0 R " + node;
  }
  objects[4] = "<< /Type /StructElem /S /Document /P 4 0 R /K [" + kids + "] >>";
  objects[6] = "<< /Names [" + first + "] >>";
  objects[7] = "<< /Kids [9 0 R] /Names [" + third + "] >>";  // a node with names and kids
  objects[8] = "<< /Names [" + second + "] >>";
  const fs::path in = dir / "ids.pdf";
  WriteAll(in, vd::test::MakePdfFile(objects, ""));
  const fs::path out = dir / "ids-saved.pdf";
  const std::string graph = graphoracle::CanonicalGraph(in);
  const std::string views = PopplerViews(in, "");
  structuretest::SaveFullAndCheck(in, out);
  EXPECT_EQ(graphoracle::CanonicalGraph(out), graph);
  EXPECT_EQ(PopplerViews(out, ""), views);

  Read r(out);
  PdfGraphRecord* root = r.records.catalog.structTree;
  ASSERT_NE(root, nullptr);
  PdfGraphRecord* ids = PdfGraphLinked(root, "/IDTree");
  ASSERT_NE(ids, nullptr);
  const PdfGraphEntry* leaves = PdfGraphFind(ids, "/Kids");
  ASSERT_NE(leaves, nullptr);
  ASSERT_EQ(leaves->list.items.size(), 3u);
  int next = 0;
  for (const PdfGraphItem& leaf : leaves->list.items) {
    const std::vector<std::string> names = Items(leaf.record, "/Names");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(Items(leaf.record, "/Limits"), std::vector<std::string>{"[ " + id(next) + " " + names[names.size() - 2] + " ]"});
    for (size_t i = 0; i < names.size(); i += 2) EXPECT_EQ(names[i], id(next++));
  }
  EXPECT_EQ(next, kIds);
  PdfGraphRecord* parents = PdfGraphLinked(root, "/ParentTree");
  ASSERT_NE(parents, nullptr);
  const std::vector<std::string> nums = Items(parents, "/Nums");
  ASSERT_EQ(nums.size(), 8u);
  EXPECT_EQ((std::vector<std::string>{nums[0], nums[2], nums[4], nums[6]}), (std::vector<std::string>{"0", "1", "3", "4"}));
  // The null of the first value keeps its place.
  ASSERT_NE(nums[1], "null");
  EXPECT_EQ(Items(r.Source(std::stoi(nums[1].substr(1))), "")[1], "null");
}

// A thread's beads after a save, following /N from /F: the page index of
// each bead and where the ring comes back to.
std::string Ring(const fs::path& path, int thread) {
  Read r(path);
  if (!r.records.catalog.threads || r.records.catalog.threads->items.size() <= static_cast<size_t>(thread)) {
    return "no thread";
  }
  PdfGraphRecord* first = PdfGraphLinked(r.records.catalog.threads->items[static_cast<size_t>(thread)].record, "/F");
  std::string out;
  PdfGraphRecord* bead = first;
  for (int i = 0; bead != nullptr && i < 10; ++i) {
    out += std::to_string(i) + " ";
    bead = PdfGraphLinked(bead, "/N");
    if (bead == first) return out + "closed";
  }
  return out + "open";
}

// Hostile structures end in bounded time, write a whole file, and the
// records stay few where a walk without memory would multiply them.
TEST(RecordGraphSave, HostileGraphsSaveInBoundedTime) {
  const fs::path dir = vd::test::TestFolder();
  auto file = [&](const std::string& catalogExtra, std::vector<std::string> more, const std::string& pageExtra = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] " + pageExtra + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return vd::test::MakePdfFile(objects, "");
  };
  // A choice rendition naming the next level twice, 40 levels deep: 2^40
  // renditions to a walk that does not remember what it read.
  std::vector<std::string> dag;
  constexpr int kLevels = 40;
  for (int i = 0; i < kLevels; ++i) {
    const std::string next = std::to_string(5 + i + 1) + " 0 R";
    dag.push_back(i + 1 < kLevels ? "<< /S /SR /R [" + next + " " + next + "] /MH << /C << /V [" + next + "] >> >> >>"
                                  : "<< /S /MR /C << /S /MCS /D 6 0 R >> >>");
  }
  // A structure element chain 20,000 deep.
  std::vector<std::string> deep = {"<< /Type /StructTreeRoot /K 5 0 R >>"};
  constexpr int kDeep = 20000;
  for (int i = 0; i < kDeep; ++i) {
    const int self = 5 + i;
    deep.push_back("<< /S /Div /P " + std::to_string(self - 1) + " 0 R" +
                   (i + 1 < kDeep ? " /K " + std::to_string(self + 1) + " 0 R" : std::string(" /K 0")) + " >>");
  }
  struct Case {
    const char* name;
    std::string bytes;
    size_t maxObjects;  // 0: no bound checked
  };
  const Case cases[] = {
      {"element_lists_itself", file("/StructTreeRoot 4 0 R", {"<< /K 5 0 R >>", "<< /S /P /K [5 0 R 5 0 R] /P 5 0 R >>"}), 0},
      {"elements_name_each_other",
       file("/StructTreeRoot 4 0 R", {"<< /K [5 0 R] >>", "<< /S /P /K 6 0 R /P 6 0 R >>", "<< /S /P /K 5 0 R /P 5 0 R >>"}), 0},
      {"root_is_its_own_kid", file("/StructTreeRoot 4 0 R", {"<< /Type /StructTreeRoot /K 4 0 R /ParentTree 4 0 R >>"}), 0},
      {"parent_tree_kids_loop",
       file("/StructTreeRoot 4 0 R", {"<< /K [] /ParentTree 5 0 R /IDTree 6 0 R >>", "<< /Kids [5 0 R] /Nums [0 5 0 R] >>",
                                      "<< /Kids [6 0 R 6 0 R] /Names [(a) 6 0 R] >>"}), 0},
      {"structure_root_is_the_page", file("/StructTreeRoot 3 0 R", {}), 0},
      // Records a writer of fixed fields would refuse, and so fail the save.
      {"element_without_type_name", file("/StructTreeRoot 4 0 R", {"<< /K 5 0 R >>", "<< /P 4 0 R /K 0 >>"}), 0},
      {"choice_of_a_rendition_of_no_kind", file("", {"<< /S /SR /R [5 0 R] >>", "<< /N (no kind) >>"},
                                                "/AA << /O << /S /Rendition /R 4 0 R >> >>"), 0},
      {"deep_structure", file("/StructTreeRoot 4 0 R", deep), 0},
      {"rendition_dag", file("", dag, "/AA << /O << /S /Rendition /R 5 0 R >> >>"), 3 + kLevels * 4 + 8},
      {"rendition_names_itself", file("", {"<< /S /SR /R [4 0 R] /BE << /C 4 0 R >> >>"},
                                      "/AA << /O << /S /Rendition /R 4 0 R >> >>"), 0},
      {"clip_section_is_its_own_clip", file("", {"<< /S /MR /C 5 0 R >>", "<< /S /MCS /D 5 0 R >>"},
                                            "/AA << /O << /S /Rendition /R 4 0 R >> >>"), 0},
      {"spider_loops", file("/SpiderInfo 4 0 R /Names << /URLS << /Names [(u) [6 0 R 6 0 R]] >> >>",
                            {"<< /C [5 0 R 5 0 R] >>", "<< /URL (u) /S 5 0 R /P << /Length 1000000 >> >>",
                             "<< /S /SPS /SI [7 0 R 7 0 R] >>", "<< /AU 7 0 R /C 5 0 R >>"}), 0},
      {"thread_first_is_the_thread", file("/Threads [4 0 R]", {"<< /F 4 0 R >>"}, "/B [4 0 R 99 0 R]"), 0},
      {"threads_not_an_array", file("/Threads 4 0 R", {"(no array)"}), 0},
      {"thumb_not_an_image", file("", {"<< /Width 1 >>"}, "/Thumb 4 0 R"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir / (std::string(c.name) + ".pdf");
    const fs::path out = dir / (std::string(c.name) + "-saved.pdf");
    WriteAll(in, c.bytes);
    structuretest::SaveFullAndCheck(in, out);
    if (c.maxObjects != 0) {
      const std::string xref = ToolOutput({"qpdf", "--show-xref", out.string()});
      EXPECT_LE(static_cast<size_t>(std::count(xref.begin(), xref.end(), '\n')), c.maxObjects) << xref;
    }
  }
}

// Rings are closed over the beads read, whatever the file's /N and /V say.
TEST(RecordGraphSave, BeadRingsCloseOverTheBeadsRead) {
  const fs::path dir = vd::test::TestFolder();
  auto file = [&](std::vector<std::string> beads) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Threads [4 0 R 5 0 R] >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                        "<< /F 6 0 R >>", "<< /F 9 0 R >>"};
    objects.insert(objects.end(), beads.begin(), beads.end());
    return vd::test::MakePdfFile(objects, "");
  };
  struct Case {
    const char* name;
    std::vector<std::string> beads;  // objects 6, 7, 8, 9
    std::string ring;                // of the first thread, after a save
  };
  const Case cases[] = {
      {"whole", {"<< /T 4 0 R /N 7 0 R /V 8 0 R >>", "<< /T 4 0 R /N 8 0 R >>", "<< /T 4 0 R /N 6 0 R >>", "<< /N 9 0 R >>"},
       "0 1 2 closed"},
      {"next_missing", {"<< /T 4 0 R /N 7 0 R >>", "<< /T 4 0 R /N 99 0 R >>", "null", "<< /N 9 0 R >>"}, "0 1 closed"},
      {"back_to_the_second", {"<< /T 4 0 R /N 7 0 R >>", "<< /T 4 0 R /N 8 0 R >>", "<< /T 4 0 R /N 7 0 R >>",
                              "<< /N 9 0 R >>"}, "0 1 2 closed"},
      {"into_another_thread", {"<< /T 4 0 R /N 9 0 R >>", "null", "null", "<< /T 5 0 R /N 6 0 R >>"}, "0 1 closed"},
      {"one_bead_without_links", {"<< /T 4 0 R >>", "null", "null", "<< /N 9 0 R >>"}, "0 closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir / (std::string(c.name) + ".pdf");
    const fs::path out = dir / (std::string(c.name) + "-saved.pdf");
    WriteAll(in, file(c.beads));
    structuretest::SaveFullAndCheck(in, out);
    EXPECT_EQ(Ring(out, 0), c.ring);
  }
}

}  // namespace
}  // namespace folvex
