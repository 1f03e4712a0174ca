/*
 * Checks PdfNumTreeRead and PdfPageLabelRead on small inputs with known results. The tree tests
 * build a PDF whose extra objects are the tree's nodes, open it through OpenDoc and pass the root
 * as value text, either an inline dictionary or a reference. They compare key order, value text
 * and status, and probe the depth and node limits from both sides. The label test works on bare
 * dictionary text and needs no document.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/catalog/catalog_entries.h"
#include "folvex/cos/catalog/catalog_limits.h"
#include "folvex/cos/status.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

// A document whose objects 3 onwards are the given ones (1 catalog, 2 pages).
struct OpenDoc {
  PdfDocumentOwner doc;
  // The first extra object gets number 3, the next 4 and so on, so the references written in the
  // cases depend on their position in the list.
  explicit OpenDoc(const std::vector<std::string>& extra, const std::string& catalogKeys = "") {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogKeys + " >>",
                                        "<< /Type /Pages /Kids [] /Count 0 >>"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    const fs::path path = vd::test::TestFolder() / "tree.pdf";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before PdfDocOpen reads it.
    std::ofstream(path, std::ios::binary) << vd::test::MakePdfFile(objects, "");
    // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
  }
  PdfFile* file() { return doc->file.get(); }
};

// Leaves the keys unsorted, so comparing them also checks the order of the walk.
std::vector<int32_t> Keys(const PdfNumTree& tree) {
  std::vector<int32_t> keys;
  for (const auto& e : tree.entries) keys.push_back(e.key);
  return keys;
}

TEST(NumTree, EntriesComeInLeafOrderThroughEveryLevel) {
  struct Case {
    const char* name;
    std::string root;
    std::vector<std::string> objects;  // numbered from 3
    std::vector<int32_t> keys;
  };
  // In "three levels", node 3 pushes 5 and then 4; 4 is taken first and pushes 7 and then 6.
  // Leaves are thus read as 6, 7, 5, giving keys 0, 3, 9, although object 5 comes earlier in the
  // file. 2147483647 is the largest key accepted.
  const Case cases[] = {
      {"inline leaf", "<< /Nums [0 << /S /D >> 4 << /S /r >> 2147483647 << >>] >>", {}, {0, 4, 2147483647}},
      {"root by reference", "3 0 R", {"<< /Nums [2 << /S /A >>] >>"}, {2}},
      {"two leaves with limits",
       "3 0 R",
       {"<< /Kids [4 0 R 5 0 R] >>", "<< /Limits [0 1] /Nums [0 << /S /D >> 1 << /S /R >>] >>",
        "<< /Limits [5 5] /Nums [5 << /S /a >>] >>"},
       {0, 1, 5}},
      // The first kid is itself an inner node: its leaves come before the second kid's.
      {"three levels",
       "3 0 R",
       {"<< /Kids [4 0 R 5 0 R] >>", "<< /Kids [6 0 R 7 0 R] >>", "<< /Nums [9 << /S /D >>] >>",
        "<< /Nums [0 << /S /D >>] >>", "<< /Nums [3 << /S /D >>] >>"},
       {0, 3, 9}},
      {"labels by reference", "<< /Nums [0 3 0 R 7 4 0 R] >>",
       {"<< /Type /PageLabel /S /R /St 3 >>", "<< /P (A-) >>"}, {0, 7}},
      {"no entries", "<< /Nums [] >>", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDoc d(c.objects);
    PdfNumTree tree;
    ASSERT_EQ(PdfNumTreeRead(&tree, c.root, d.file()), kPdfOk);
    EXPECT_EQ(Keys(tree), c.keys);
    // The kind is left at its default, under which every value is parsed as a page label.
    for (const auto& e : tree.entries) EXPECT_NE(e.label, nullptr);
  }
}

TEST(NumTree, DamagedTreesEndWithAClearStatus) {
  struct Case {
    const char* name;
    std::string root;
    std::vector<std::string> objects;
    int status;
  };
  // Damage anywhere in the tree gives one status; only a root that does not load and an empty
  // value have their own. The loop cases rest on the visited set: the root's number goes in before
  // the walk and each kid's before it is loaded, so a second mention is refused, even within one
  // /Kids array.
  std::vector<Case> cases = {
      {"kid is its own parent", "3 0 R", {"<< /Kids [4 0 R] >>", "<< /Kids [4 0 R] >>"}, kPdfNumTreeDamaged},
      {"kid names the root", "3 0 R", {"<< /Kids [4 0 R] >>", "<< /Kids [3 0 R] /Nums [0 << >>] >>"},
       kPdfNumTreeDamaged},
      {"kid shared by two parents", "3 0 R", {"<< /Kids [4 0 R 4 0 R] >>", "<< /Nums [0 << >>] >>"},
       kPdfNumTreeDamaged},
      {"kid that does not load", "3 0 R", {"<< /Kids [9 0 R] >>"}, kPdfNumTreeDamaged},
      {"kid that is no reference", "<< /Kids [4] >>", {}, kPdfNumTreeDamaged},
      {"key without value", "<< /Nums [0 << /S /D >> 1] >>", {}, kPdfNumTreeDamaged},
      {"key that is no number", "<< /Nums [/x << /S /D >>] >>", {}, kPdfNumTreeDamaged},
      {"negative key", "<< /Nums [-1 << /S /D >>] >>", {}, kPdfNumTreeDamaged},
      {"key beyond 32 bits", "<< /Nums [2147483648 << /S /D >>] >>", {}, kPdfNumTreeDamaged},
      {"real key", "<< /Nums [1.5 << /S /D >>] >>", {}, kPdfNumTreeDamaged},
      {"nums without end", "<< /Nums [0 << /S /D >> >>", {}, kPdfNumTreeDamaged},
      {"value that does not load", "<< /Nums [0 9 0 R] >>", {}, kPdfNumTreeDamaged},
      {"value that is no label", "<< /Nums [0 (text)] >>", {}, kPdfNumTreeDamaged},
      {"root that is no dictionary", "[0 1]", {}, kPdfNumTreeDamaged},
      {"root that does not load", "9 0 R", {}, kPdfNoMemory},
      {"empty value", "", {}, kPdfBadArgument},
  };
  // A chain one level deeper than followed.
  Case deep{"too deep", "3 0 R", {}, kPdfNumTreeDamaged};
  // Object i + 3 sits at depth i and points to object i + 4. The last one made here is at
  // kMaxNumTreeDepth, so its kid would be one level too deep and is refused before it loads.
  for (int i = 0; i <= limits::kMaxNumTreeDepth; ++i) deep.objects.push_back("<< /Kids [" + std::to_string(i + 4) + " 0 R] >>");
  deep.objects.push_back("<< /Nums [0 << /S /D >>] >>");
  cases.push_back(deep);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDoc d(c.objects);
    PdfNumTree tree;
    EXPECT_EQ(PdfNumTreeRead(&tree, c.root, d.file()), c.status);
  }
  // One level less is followed.
  Case fits{"deep but within bounds", "3 0 R", {}, kPdfOk};
  // One link fewer puts the leaf at exactly kMaxNumTreeDepth, the deepest level still read.
  for (int i = 0; i < limits::kMaxNumTreeDepth; ++i) fits.objects.push_back("<< /Kids [" + std::to_string(i + 4) + " 0 R] >>");
  fits.objects.push_back("<< /Nums [0 << /S /D >>] >>");
  OpenDoc d(fits.objects);
  PdfNumTree tree;
  EXPECT_EQ(PdfNumTreeRead(&tree, fits.root, d.file()), kPdfOk);
  EXPECT_EQ(Keys(tree), std::vector<int32_t>{0});
}

TEST(NumTree, NodesBeyondTheBoundEndTheWalk) {
  // One node wider than the bound: refused before every kid is held.
  for (const int kids : {limits::kMaxNumTreeNodes - 1, limits::kMaxNumTreeNodes + 1}) {
    SCOPED_TRACE(kids);
    std::string list;
    // Slot 0 becomes object 3, the root, and is filled in once the list of kids is complete; the
    // kids start at object 4.
    std::vector<std::string> objects = {""};
    for (int i = 0; i < kids; ++i) {
      list += std::to_string(i + 4) + " 0 R ";
      objects.push_back("<< /Nums [] >>");
    }
    objects[0] = "<< /Kids [" + list + "] >>";
    OpenDoc d(objects);
    PdfNumTree tree;
    // The root counts as a node too, so kMaxNumTreeNodes - 1 kids just reach the bound. With two
    // more, ReadKids gives up while collecting references, before a single kid is loaded.
    EXPECT_EQ(PdfNumTreeRead(&tree, "3 0 R", d.file()), kids < limits::kMaxNumTreeNodes ? kPdfOk : kPdfNumTreeDamaged);
  }
}

TEST(NumTree, ParentTreesKeepEachValueText) {
  // The structure layer parses these arrays; the tree hands over their text,
  // loaded when the value is a reference.
  OpenDoc d({"<< /Kids [4 0 R] >>", "<< /Nums [0 [6 0 R 7 0 R] 1 5 0 R] >>", "[8 0 R null]"});
  PdfNumTree tree;
  // Without this kind the values would go through PdfPageLabelRead, which refuses an array, and
  // the tree would count as damaged.
  tree.kind = kPdfNumTreeParents;
  ASSERT_EQ(PdfNumTreeRead(&tree, "3 0 R", d.file()), kPdfOk);
  ASSERT_EQ(tree.entries.size(), 2u);
  EXPECT_EQ(tree.id.number, 3);
  EXPECT_EQ(tree.entries[0].text, "[6 0 R 7 0 R]");
  // -1 marks an inline value. Its text is taken as it stands, so objects 6 and 7 need not exist.
  EXPECT_EQ(tree.entries[0].ref.number, -1);
  EXPECT_EQ(tree.entries[1].text, "[8 0 R null]");
  // The reference stays in the entry after its text has been replaced by that of object 5.
  EXPECT_EQ(tree.entries[1].ref.number, 5);
  EXPECT_EQ(tree.entries[1].label, nullptr);
}

TEST(PageLabel, ReadsEachKey) {
  struct Case {
    const char* text;
    int status;
    int32_t style, start, flags;
    const char* prefix;
  };
  // The style is the position in kStyles counted from 1: /r is third and gives 3, /a is fifth and
  // gives 5. The prefix keeps its delimiters, as in "(App-)" and "<41>". The start flag tells a
  // given /St from a missing one, which leaves start at 0.
  const Case cases[] = {
      {"<< /S /r >>", kPdfOk, 3, 0, 0, ""},
      {"<< /S /D /St 1 >>", kPdfOk, 1, 1, kPdfPageLabelHasStart, ""},
      {"<< /Type /PageLabel /S /a /P (App-) /St 4 >>", kPdfOk, 5, 4, kPdfPageLabelTyped | kPdfPageLabelHasStart,
       "(App-)"},
      {"<< /P <41> >>", kPdfOk, 0, 0, 0, "<41>"},
      {"<< /S /Q >>", kPdfOk, 0, 0, 0, ""},  // an unknown style is none
      {"<< /P 5 0 R >>", kPdfBadArgument, 0, 0, 0, ""},
      {"(no dict)", kPdfBadArgument, 0, 0, 0, ""},
      {"<< /S", kPdfBadArgument, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<PdfPageLabel> label;
    ASSERT_EQ(PdfPageLabelRead(c.text, &label), c.status);
    if (c.status != kPdfOk) {
      // The label is handed over only after the whole dictionary has been read, so a failure
      // leaves the pointer null.
      EXPECT_EQ(label, nullptr);
      continue;
    }
    EXPECT_EQ(label->style, c.style);
    EXPECT_EQ(label->start, c.start);
    EXPECT_EQ(label->flags, c.flags);
    EXPECT_EQ(label->prefix, c.prefix);
  }
}

}  // namespace
}  // namespace folvex
