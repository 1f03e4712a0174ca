/*
 * Builds small PDFs with a two-level page tree, deletes a page, saves the changed nodes as an
 * incremental update and reopens the file to see what a reader gets. The deletion puts the page's
 * parent on doc->pageTreeDirty, the rewrite fills that list with new texts, and the write records
 * an offset for each node, from which the cross-reference section is put together by hand. A
 * second test checks the statuses given for a /Parent cycle, broken node texts and null arguments.
 */
#include "folvex/cos/document/page_tree_dirty.h"

#include <gtest/gtest.h>

#include "testing/pdf_builder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/status.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "testing/files.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

using vd::test::WriteFile;

// Root 2 over node 3 (pages 5, 6; rotation and resources of its own) and
// node 4 (page 7).
std::vector<std::string> TreeObjects() {
  // Entry i becomes object i + 1, so the references here and the later objects[2] for node 3
  // depend on this order. Eight objects and entry 0 make the /Size of 9 passed to AppendUpdate.
  return {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /Rotate 90 "
      "/Resources << /Font << /F1 8 0 R >> >> /Custom (kept) >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 3 0 R >>",
      "<< /Type /Page /Parent 3 0 R >>",
      "<< /Type /Page /Parent 4 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
}

// What the page operations do when a page is deleted: the page leaves the
// list and its parent node is listed for a rebuild.
void DeletePage(PdfDocument* doc, size_t index) {
  auto& items = doc->catalog->pages.items;
  PdfPageTreeDirty entry;
  // Read before the erase, which destroys the page that holds the number.
  entry.id.number = items[index]->parentNumber;
  entry.rebuild = 1;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  doc->catalog->pages.count = static_cast<int32_t>(items.size());
  ASSERT_EQ(PdfPageTreeDirtyAdd(&doc->pageTreeDirty, entry), kPdfOk);
}

// Appends the rewritten nodes as an incremental update of path.
void AppendUpdate(PdfDocument* doc, const fs::path& path, int32_t size, int64_t prev) {
  // Holds no document: it only collects the offsets of the nodes written, which the section below
  // reads back.
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  PdfWriter w;
  // Append mode keeps the original bytes in place, as an incremental update requires.
  ASSERT_EQ(PdfWriterOpen(&w, path.string(), "a+b"), kPdfOk);
  ASSERT_EQ(PdfPageTreeDirtyRewriteAll(doc, &w), kPdfOk);
  ASSERT_EQ(PdfPageTreeDirtyWrite(&w, &out, &doc->pageTreeDirty), kPdfOk);
  // Taken after the nodes and before the section, because startxref must give the byte where
  // "xref" begins.
  int64_t xref = 0;
  ASSERT_EQ(PdfWriterTell(&w, &xref), kPdfOk);
  std::string section = "xref\n";
  // Each node gets a subsection of its own, so the list needs no sorting by number. An entry is
  // exactly 20 bytes: an offset of 700 gives "0000000700 00000 n " and the newline.
  for (const PdfPageTreeDirty& e : doc->pageTreeDirty) {
    section += std::to_string(e.id.number) + " 1\n" + vd::test::PdfPad10(PdfXrefGetOffset(&out, e.id.number)) +
               " 00000 n \n";
  }
  // /Prev leads to the original table, through which the objects not rewritten are still found.
  section += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + std::to_string(prev) +
             " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  ASSERT_EQ(PdfWriteRaw(&w, section), kPdfOk);
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);
}

// Index 1 is page 6: node 3 goes from /Count 2 to 1, and the root from 3 to 2. Index 2 is page 7:
// node 4 stays in the tree with empty /Kids, and the root again drops to 2.
TEST(PageTreeDirty, DeletedPagesRewriteTheirNodesAndEveryAncestor) {
  const struct {
    const char* name;
    size_t deleted;                       // index in the page list
    std::vector<std::string> nodeTexts;   // expected in the rewritten node
    std::vector<int32_t> pagesAfter;      // object numbers after reopening
    std::vector<int32_t> rotateAfter;
  } cases[] = {
      {"from_a_node_of_two", 1, {"/Count 1\n", "/Kids [ 5 0 R ]\n", "/Resources << /Font << /F1 8 0 R >> >>\n",
                                 "/Custom (kept)\n", "/Rotate 90\n", "/Parent 2 0 R\n"}, {5, 7}, {90, 0}},
      {"the_only_page_of_a_node", 2, {"/Count 0\n", "/Kids [ ]\n"}, {5, 6}, {90, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = vd::test::TestFolder() / (std::string(c.name) + ".pdf");
    const std::string original = vd::test::MakePdfFile(TreeObjects(), "");
    WriteFile(path, original);
    // The "0 " after the newline keeps rfind from stopping at "startxref", whose offset is
    // followed by a line end.
    const int64_t prev = static_cast<int64_t>(original.rfind("xref\n0 "));
    {
      PdfDocumentOwner doc;
      ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
      // Taken before the deletion: in the second case index 2 is past the end of the list
      // afterwards.
      const int32_t node = doc->catalog->pages.items[c.deleted]->parentNumber;
      DeletePage(doc.get(), c.deleted);
      AppendUpdate(doc.get(), path, 9, prev);
      const PdfPageTreeDirty* rewritten = PdfPageTreeDirtyFind(&doc->pageTreeDirty, node);
      ASSERT_NE(rewritten, nullptr);
      for (const std::string& want : c.nodeTexts) EXPECT_NE(rewritten->text.find(want), std::string::npos) << want;
      const PdfPageTreeDirty* root = PdfPageTreeDirtyFind(&doc->pageTreeDirty, 2);
      ASSERT_NE(root, nullptr);  // the change reached the root
      EXPECT_NE(root->text.find("/Count 2\n"), std::string::npos) << root->text;
      // The spacing is still the original one, unlike the rebuilt "[ 5 0 R ]": an ancestor changes
      // only its /Count.
      EXPECT_NE(root->text.find("/Kids [3 0 R 4 0 R]\n"), std::string::npos) << root->text;
    }
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
    ASSERT_EQ(PdfDocGetPageCount(doc.get()), static_cast<int32_t>(c.pagesAfter.size()));
    for (size_t i = 0; i < c.pagesAfter.size(); ++i) {
      EXPECT_EQ(doc->catalog->pages.items[i]->ref.number, c.pagesAfter[i]);
      EXPECT_EQ(doc->catalog->pages.items[i]->rotate, c.rotateAfter[i]);
    }
    // The node's resources still reach its pages after the update.
    EXPECT_EQ(doc->catalog->pages.items[0]->resources, "<< /Font << /F1 8 0 R >> >>");
    if (vd::test::HaveTool("qpdf")) {
      EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", path.string()}));
    }
  }
}

TEST(PageTreeDirty, BrokenNodesAndChainsAreRefused) {
  std::vector<std::string> objects = TreeObjects();
  objects[2] = "<< /Type /Pages /Parent 4 0 R /Kids [5 0 R 6 0 R] /Count 2 >>";  // 3 -> 4 -> 2 ...
  objects[3] = "<< /Type /Pages /Parent 3 0 R /Kids [7 0 R] /Count 1 >>";        // ... and 4 -> 3: a cycle
  const fs::path path = vd::test::TestFolder() / "cycle.pdf";
  WriteFile(path, vd::test::MakePdfFile(objects, ""));
  PdfDocumentOwner doc;
  // Opening succeeds despite the cycle because the page walk descends by /Kids and merely records
  // /Parent.
  ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
  // The climb goes from 3 to 4 and back to 3, a node already met, which ends it with an error.
  EXPECT_EQ(PdfPageTreeDirtyPropagate(doc.get(), doc->file.get(), 3, 1), kPdfNodeNotLoaded);
  PdfPageTreeDirtyFree(&doc->pageTreeDirty);
  EXPECT_TRUE(doc->pageTreeDirty.empty());

  PdfNodeRewrite out;
  const struct {
    int32_t number;
    const char* text;
    int status;
  } nodes[] = {
      {99, "", kPdfNodeNotLoaded},                        // no such object
      {8, "", kPdfOk},                                    // a dictionary, if not a node, is rewritten as one
      {3, "[1 2 3]", kPdfNodeNotLoaded},                  // no dictionary
      {3, "<< /Count 2 /Kids [5 0 R", kPdfNodeNotLoaded},  // cut short: never written half
      {0, "<< >>", kPdfBadArgument},
  };
  // Without rebuild and with a change of 0, only the loading and parsing of the node decide the
  // status. An empty text has the node loaded from the file.
  for (const auto& n : nodes) {
    EXPECT_EQ(PdfPageTreeNodeRewrite(doc.get(), doc->file.get(), n.number, n.text, false, 0, &out), n.status) << n.text;
  }
  EXPECT_EQ(PdfPageTreeNodeRewrite(nullptr, doc->file.get(), 3, "", false, 0, &out), kPdfBadArgument);
  EXPECT_EQ(doc->file->savedIds.count(), 0);  // every load was popped

  EXPECT_EQ(PdfPageTreeDirtyAdd(nullptr, PdfPageTreeDirty{}), -2);
  EXPECT_EQ(PdfPageTreeDirtyFind(nullptr, 3), nullptr);
  EXPECT_EQ(PdfPageTreeDirtyRewriteAll(doc.get(), nullptr), -2);
  PdfPageTreeDirty bad;
  bad.id.number = 99;
  // Marked for rebuild so that RewriteAll tries object 99, which does not exist, and passes on the
  // failure.
  bad.rebuild = 1;
  ASSERT_EQ(PdfPageTreeDirtyAdd(&doc->pageTreeDirty, bad), kPdfOk);
  PdfWriter w;
  ASSERT_EQ(PdfWriterOpen(&w, (vd::test::TestFolder() / "unused.pdf").string(), "wb"), kPdfOk);
  EXPECT_EQ(PdfPageTreeDirtyRewriteAll(doc.get(), &w), kPdfNodeNotLoaded);
  EXPECT_EQ(PdfPageTreeDirtyWrite(&w, nullptr, &doc->pageTreeDirty), kPdfBadArgument);
  PdfWriterClose(&w);
}

}  // namespace
}  // namespace folvex
