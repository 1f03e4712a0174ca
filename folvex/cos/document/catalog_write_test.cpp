/*
 * Builds small PDF files in a test folder, opens them, writes them through the catalog writer and
 * checks the bytes or the reopened document. Save stands for the layer above: it numbers the
 * objects, writes the header, runs PdfCatalogWriteAll with WriteFlatPage as page hook, then adds
 * the metadata object, cross-reference table and trailer. Tests of the catalog object alone call
 * PdfCatalogWrite on a bare writer, without a complete file around it. Numbering changes the
 * opened document in place, so it has to come before a write that needs new numbers.
 */
#include "folvex/cos/document/catalog_write.h"

#include <gtest/gtest.h>

#include "testing/pdf_builder.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "folvex/cos/status.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "testing/files.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

using vd::test::ReadFile;
using vd::test::WriteFile;

// Three levels with inherited values at each, and catalog keys of every kind:
// modelled ones, a string, an inline dictionary, a reference, unknown keys.
std::string TreeFile() {
  // The strings become objects 1 to 9 in order. Root 2 holds page 3 and node 4, which holds pages
  // 5, 6 and 7, so the page order is 3, 5, 6, 7. Page 3 has a negative rotation, page 6 overrides
  // the node with an empty /Resources, and page 7 takes its box through object 8.
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /PageLayout /TwoPageLeft /Version /1.7 "
          "/Lang (en-GB) /ViewerPreferences << /HideToolbar true >> /Metadata 9 0 R /Foo [1 2 3] >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 /MediaBox [0 0 612 792] "
          "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
          "<< /Type /Page /Parent 2 0 R /Rotate -90 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 /Rotate 90 /CropBox [10 10 500 700] "
          "/Resources << /ProcSet [/PDF] >> >>",
          "<< /Type /Page /Parent 4 0 R >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 400] /Rotate 180 /Resources << >> >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox 8 0 R >>",
          "[0 0 200 100]",
          "<< /Type /Metadata /Subtype /XML /Length 0 >>\nstream\n\nendstream",
      },
      "");
}

// What a page writer above this layer does: the page with every inherited
// value written on the page itself, since the output has one /Pages node.
int WriteFlatPage(PdfPage& page, const PdfObjRef& parent, PdfFile* file, PdfWriter* writer, void* context) {
  // The context is the pagesWritten counter set up by the caller; counting here shows how often
  // the hook ran.
  ++*static_cast<int*>(context);
  // Works on a copy because PdfWriteBeginObject takes a pointer to a mutable reference.
  PdfObjRef ref = page.ref;
  int s = PdfWriteBeginObject(&ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, ref);
  if (s == kPdfOk) s = PdfWriteRaw(writer, "<< /Type /Page\n");
  if (s == kPdfOk) s = PdfWriteRef(writer, "/Parent", parent.number, parent.generation);
  if (s == kPdfOk) s = PdfWriteRealArray(writer, "/MediaBox", page.mediaBoxF.data(), 4);
  // A crop box is written only when the page has one, so its absence survives the round trip too.
  if (s == kPdfOk && page.hasCropBox) s = PdfWriteRealArray(writer, "/CropBox", page.cropBoxF.data(), 4);
  if (s == kPdfOk) s = PdfWriteInt(writer, "/Rotate", page.rotate);
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Resources", page.resources);
  if (s == kPdfOk) s = PdfWriteRaw(writer, ">>\nendobj\n");
  return s;
}

// Numbers as a numbering pass would: catalog 1, page-tree root 2, pages from 3.
void Number(PdfDocument* doc, int32_t metadataNumber) {
  doc->catalog->id = PdfObjRef{1, 0, 0, 0};
  doc->catalog->pages.root = PdfObjRef{2, 0, 0, 0};
  int32_t next = 3;
  for (auto& page : doc->catalog->pages.items) page->ref = PdfObjRef{next++, 0, 0, 0};
  // The kept /Metadata text is rewritten in the document itself, which does the job of a
  // renumbering mapValue hook.
  for (auto& entry : doc->catalog->kept) {
    if (entry.key == "/Metadata") entry.value = std::to_string(metadataNumber) + " 0 R";
  }
}

struct Saved {
  int status = 0;
  int pagesWritten = 0;
};

// A full save of doc into path through the catalog writer, the metadata
// object carried along as the layer above would.
Saved Save(PdfDocument* doc, const fs::path& path, const PdfSaveHooks& extra = {}) {
  Saved saved;
  // Pages take the numbers from 3 on, so the first free one is the page count plus 3: four pages
  // use 3 to 6 and the metadata gets 7.
  const int32_t metadata = static_cast<int32_t>(doc->catalog->pages.items.size()) + 3;
  Number(doc, metadata);
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  PdfWriter w;
  EXPECT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
  // The second line holds bytes above 127, the customary mark that tells other programs the file
  // is binary.
  EXPECT_EQ(PdfWriteRaw(&w, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"), kPdfOk);
  PdfSaveHooks hooks = extra;
  // The page hook and the context of extra are replaced; only its mapValue takes effect, and it
  // receives the page counter as its context.
  hooks.writePage = WriteFlatPage;
  hooks.context = &saved.pagesWritten;
  saved.status = PdfCatalogWriteAll(&w, doc, &out, &hooks);
  // The rest of the file is written only after a successful catalog and tree; a failed save leaves
  // a partial file and returns its status.
  if (saved.status == kPdfOk) {
    PdfObjRef ref{metadata, 0, 0, 0};
    EXPECT_EQ(PdfWriteBeginObject(&ref, &w, &out), kPdfOk);
    EXPECT_EQ(PdfWriteObjectHeader(&w, ref), kPdfOk);
    EXPECT_EQ(PdfWriteRaw(&w, "<< /Type /Metadata /Subtype /XML /Length 0 >>\nstream\n\nendstream\nendobj\n"), kPdfOk);
    int64_t startxref = 0;
    // The position has to be read before the table is written, because startxref must point to the
    // beginning of the table.
    PdfWriterTell(&w, &startxref);
    EXPECT_EQ(PdfWriteXref(&out, &w), kPdfOk);
    EXPECT_EQ(PdfWriteTrailer(doc, &out, startxref, &w), kPdfOk);
  }
  // Closing happens on both paths, so a failed save does not keep the file open.
  EXPECT_EQ(PdfWriterClose(&w), kPdfOk);
  return saved;
}

// Saves the three-level tree flat and compares each page before and after: inherited values must
// resolve to the same result although the intermediate node is gone.
TEST(CatalogWrite, FullSaveReadsBackWithTheSameInheritedValues) {
  const fs::path in = vd::test::TestFolder() / "tree.pdf";
  const fs::path out = vd::test::TestFolder() / "saved.pdf";
  WriteFile(in, TreeFile());
  PdfDocumentOwner before;
  ASSERT_EQ(PdfDocOpen(before.get(), in.string(), "", true), kPdfOk);
  ASSERT_EQ(PdfDocGetPageCount(before.get()), 4);
  // Save renumbers the opened document, but leaves the boxes, rotation and resources compared
  // below alone.
  const Saved saved = Save(before.get(), out);
  ASSERT_EQ(saved.status, kPdfOk);
  EXPECT_EQ(saved.pagesWritten, 4);

  PdfDocumentOwner after;
  ASSERT_EQ(PdfDocOpen(after.get(), out.string(), "", true), kPdfOk);
  ASSERT_EQ(PdfDocGetPageCount(after.get()), 4);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PdfPage& a = *before->catalog->pages.items[i];
    const PdfPage& b = *after->catalog->pages.items[i];
    EXPECT_EQ(a.mediaBoxF, b.mediaBoxF);
    EXPECT_EQ(a.cropBoxF, b.cropBoxF);
    EXPECT_EQ(a.rotate, b.rotate);
    EXPECT_EQ(a.resources, b.resources);  // a node's /Resources now stands on its pages
    // The last three pages hung under node 4 in the source; now every page names the single node
    // 2.
    EXPECT_EQ(b.parentNumber, 2);
  }
  // The first page said -90, which is read as the equivalent 270.
  EXPECT_EQ(after->catalog->pages.items[0]->rotate, 270);
  // The last page's box came through the reference to object 8, [0 0 200 100]; element 2 is its
  // right edge.
  EXPECT_EQ(after->catalog->pages.items[3]->mediaBoxF[2], 200.0f);

  const PdfCatalog& c = *after->catalog;
  // The codes are table positions plus one: "/UseOutlines" is second among the modes,
  // "/TwoPageLeft" fifth among the layouts.
  EXPECT_EQ(c.pageMode, 2);
  EXPECT_EQ(c.pageLayout, 5);
  EXPECT_EQ(c.versionName, "/1.7");
  // The four are /Lang, /ViewerPreferences, /Metadata and /Foo, in source order; the keys with
  // fields of their own are not among them.
  ASSERT_EQ(c.kept.size(), 4u);  // nothing the engine does not interpret is lost
  EXPECT_EQ(c.kept[0].key, "/Lang");
  EXPECT_EQ(c.kept[0].value, "(en-GB)");
  EXPECT_EQ(c.kept[1].value, "<< /HideToolbar true >>");
  EXPECT_EQ(c.kept[2].value, "7 0 R");  // renumbered with the output
  EXPECT_EQ(c.kept[3].key, "/Foo");

  const std::string bytes = ReadFile(out);
  EXPECT_NE(bytes.find("/Kids [ 3 0 R 4 0 R 5 0 R 6 0 R ]"), std::string::npos);
  // The second search starts one character past the first hit, so it finds nothing only if a
  // single node was written.
  EXPECT_EQ(bytes.find("/Type /Pages", bytes.find("/Type /Pages") + 1), std::string::npos);  // one node
  // The outside tools are optional: without them the test rests on the checks above.
  if (vd::test::HaveTool("qpdf")) {
    EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", out.string()}));
  }
  if (vd::test::HaveTool("pdfinfo")) {
    const std::string info = vd::test::RunTool({"pdfinfo", out.string()}).out;
    // The leading newline ties the match to the start of a line. The text searched for is 7
    // characters long, so the offset below lands just behind the colon, and atoi skips the blanks.
    const size_t at = info.find("\nPages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + at + 7), 4) << info;
  }
}

// Checks each row's catalog for a text that must be there and a key that must not, then lets a
// value mapper fail.
TEST(CatalogWrite, OnlyKnownModesAreWrittenAndValuesGoThroughTheMapper) {
  struct Case {
    const char* catalogKeys;
    const char* expected;  // in the written catalog
    const char* absent;
  };
  // /Bogus has no code, so it can only come back through the kept entries. The last row has no
  // extra keys and shows that no page mode is invented.
  const Case cases[] = {
      {"/PageMode /UseOC", "/PageMode /UseOC", "/PageLayout"},
      {"/PageMode /Bogus", "/PageMode /Bogus", "/PageLayout"},  // an unknown name is kept as read
      {"/PageLayout /OneColumn", "/PageLayout /OneColumn", "/PageMode"},
      {"/OpenAction [3 0 R /Fit]", "/OpenAction [3 0 R /Fit]", "/Version"},
      {"", "/Pages 2 0 R", "/PageMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalogKeys);
    const fs::path in = vd::test::TestFolder() / "in.pdf";
    const fs::path out = vd::test::TestFolder() / "out.pdf";
    WriteFile(in, vd::test::MakePdfFile({std::string("<< /Type /Catalog /Pages 2 0 R ") + c.catalogKeys + " >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >>",
                                           "<< /Type /Page /Parent 2 0 R >>"},
                                          ""));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
    ASSERT_EQ(Save(doc.get(), out).status, kPdfOk);
    const std::string bytes = ReadFile(out);
    // Cuts out the first object, which is the catalog because PdfCatalogWriteAll writes it before
    // the tree. Without the cut, a key elsewhere in the file could satisfy or spoil a check.
    const std::string catalog = bytes.substr(bytes.find("1 0 obj"), bytes.find("endobj") - bytes.find("1 0 obj"));
    EXPECT_NE(catalog.find(c.expected), std::string::npos) << catalog;
    EXPECT_EQ(catalog.find(c.absent), std::string::npos) << catalog;
  }

  // A mapper rewrites every kept value; its failure ends the write.
  const fs::path in = vd::test::TestFolder() / "mapped.pdf";
  WriteFile(in, TreeFile());
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfSaveHooks failing;
  // A lambda without captures converts to the plain function pointer the hook needs. It fails on
  // the value of /Foo, the last kept entry, so three values are mapped before the write ends.
  failing.mapValue = [](std::string_view value, std::string* out, void*) {
    if (value == "[1 2 3]") return -600;
    *out = std::string(value);
    return 0;
  };
  // The hook's own status must come through PdfCatalogWrite and PdfCatalogWriteAll unchanged.
  EXPECT_EQ(Save(doc.get(), vd::test::TestFolder() / "failed.pdf", failing).status, -600);
}

// Writes a catalog straight after opening, without Number, so the root's generation 3 from the
// source must appear in /Pages.
TEST(CatalogWrite, AnUnrenumberedCatalogKeepsTheTreesGeneration) {
  std::string bytes = vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 3 R /Foo 1 >>",
                                               "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >>",
                                               "<< /Type /Page /Parent 2 3 R >>"},
                                              "");
  // The replacement has the same length, so the offsets in the cross-reference table still fit.
  bytes.replace(bytes.find("2 0 obj"), 7, "2 3 obj");
  // Object 1 owns the first in-use entry and object 2 the second; the free entry ends in f and
  // does not match. The new text is again 9 characters, which keeps the entries at their fixed
  // width.
  const size_t second = bytes.find(" 00000 n ", bytes.find(" 00000 n ") + 1);
  bytes.replace(second, 9, " 00003 n ");
  const fs::path in = vd::test::TestFolder() / "generation.pdf";
  WriteFile(in, bytes);
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  ASSERT_EQ(PdfDocGetPageCount(doc.get()), 1);
  const fs::path path = vd::test::TestFolder() / "catalog.txt";
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  PdfWriter w;
  ASSERT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
  // No hooks are given, so the kept value of /Foo is written exactly as read.
  ASSERT_EQ(PdfCatalogWrite(&w, doc.get(), &out), kPdfOk);
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);
  const std::string written = ReadFile(path);
  EXPECT_NE(written.find("1 0 obj"), std::string::npos) << written;
  EXPECT_NE(written.find("/Pages 2 3 R"), std::string::npos) << written;
  EXPECT_NE(written.find("/Foo 1"), std::string::npos) << written;
}

// A stand-in security layer: decrypting makes letters capital, encrypting
// small, so a string handled twice or not at all shows.
int Upper(PdfFile*, std::string* token) {
  // The cast to unsigned char matters for bytes above 127: a negative value passed to toupper is
  // undefined behaviour.
  for (char& c : *token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return 0;
}
int Lower(PdfFile*, std::string* token) {
  for (char& c : *token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return 0;
}
int StandInOpen(PdfDocument* doc, std::string_view, bool) {
  // The writer only compares this pointer with null, so the document's address serves as a marker
  // that security is present.
  doc->file->security = reinterpret_cast<PdfSecHandler*>(doc);
  doc->file->decryptString = Upper;
  return 0;
}

// With capitals on reading and small letters on writing, a string that misses one step shows the
// wrong case, at the top level as well as inside dictionaries and arrays.
TEST(CatalogWrite, NestedStringsAreDecryptedOnReadingAndEncryptedOnceOnWriting) {
  const fs::path in = vd::test::TestFolder() / "encrypted.pdf";
  WriteFile(in, vd::test::MakePdfFile(
                    {"<< /Type /Catalog /Pages 2 0 R /Lang (en) /OpenAction << /S /URI /URI (http://x/a) >> "
                     "/Names [(b) /c] >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >>",
                     "<< /Type /Page /Parent 2 0 R >>"},
                    " /Encrypt << /Filter /Standard >>"));
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true, StandInOpen), kPdfOk);
  ASSERT_EQ(doc->catalog->kept.size(), 3u);
  EXPECT_EQ(doc->catalog->kept[0].value, "(EN)");
  EXPECT_EQ(doc->catalog->kept[1].value, "<< /S /URI /URI (HTTP://X/A) >>");
  // The name /c stays small while the string beside it changes: only strings go through the
  // callback.
  EXPECT_EQ(doc->catalog->kept[2].value, "[(B) /c]");

  // This catalog has no /Metadata, so the 9 is not used.
  Number(doc.get(), 9);
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  // PdfCatalogWrite encrypts only when both the handler and the callback are set, so the output
  // file gets both.
  out.security = reinterpret_cast<PdfSecHandler*>(doc.get());
  out.encryptString = Lower;
  const fs::path path = vd::test::TestFolder() / "catalog.txt";
  PdfWriter w;
  ASSERT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
  ASSERT_EQ(PdfCatalogWrite(&w, doc.get(), &out), kPdfOk);
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);
  const std::string bytes = ReadFile(path);
  EXPECT_NE(bytes.find("/Lang (en)"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("/OpenAction << /S /URI /URI (http://x/a) >>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("/Names [(b) /c]"), std::string::npos) << bytes;
  // Both pointers hold the document's address and no real handler, so they are cleared before out
  // and doc are destroyed.
  out.security = nullptr;
  doc->file->security = nullptr;
}

// Runs the refused calls on one writer and then checks that it is still empty; a device that
// rejects writes covers the failing output.
TEST(CatalogWrite, MissingNumbersAndFailedWritesAreReported) {
  const fs::path in = vd::test::TestFolder() / "tree.pdf";
  WriteFile(in, TreeFile());
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  const fs::path path = vd::test::TestFolder() / "partial.pdf";
  PdfWriter w;
  ASSERT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);

  EXPECT_EQ(PdfCatalogWrite(nullptr, doc.get(), &out), kPdfBadArgument);
  EXPECT_EQ(PdfCatalogWrite(&w, nullptr, &out), kPdfBadArgument);
  EXPECT_EQ(PdfPageTreeWrite(doc.get(), nullptr, &w), kPdfBadArgument);
  // A page without a number (or a root without one) writes nothing at all.
  Number(doc.get(), 9);
  // Only the third page loses its number, so the check has to look at every page and not just at
  // the root or the first one.
  doc->catalog->pages.items[2]->ref.number = 0;
  EXPECT_EQ(PdfPageTreeWrite(doc.get(), &out, &w), kPdfBadArgument);
  // The catalog and root numbers are good here. PdfCatalogWrite alone would accept them, so the
  // refusal shows that the pages are checked before the catalog goes out.
  EXPECT_EQ(PdfCatalogWriteAll(&w, doc.get(), &out), kPdfBadArgument);
  doc->catalog->pages.root.number = 0;
  EXPECT_EQ(PdfCatalogWrite(&w, doc.get(), &out), kPdfBadArgument);
  // The root is restored first, so the negative catalog number is the only reason for the next
  // refusal.
  doc->catalog->pages.root.number = 2;
  doc->catalog->id.number = -4;
  EXPECT_EQ(PdfCatalogWrite(&w, doc.get(), &out), kPdfBadArgument);
  int64_t position = -1;
  ASSERT_EQ(PdfWriterTell(&w, &position), kPdfOk);
  // Position 0 shows that none of the refused calls wrote a byte, and the two offsets below show
  // that neither object was entered in the table.
  EXPECT_EQ(position, 0);
  EXPECT_LE(PdfXrefGetOffset(&out, 1), 0);
  EXPECT_LE(PdfXrefGetOffset(&out, 2), 0);
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);

  // The writer's own failure comes back from the catalog and the tree.
  if (fs::exists("/dev/full")) {
    // Numbers everything again, since the checks above left a page without a number and the
    // catalog with a negative one.
    Number(doc.get(), 9);
    PdfWriter full;
    ASSERT_EQ(PdfWriterOpen(&full, "/dev/full", "wb"), kPdfOk);
    int pages = 0;
    PdfSaveHooks hooks;
    hooks.writePage = WriteFlatPage;
    hooks.context = &pages;
    int s = kPdfOk;
    // On Linux /dev/full opens normally and fails when data reaches it. Buffered output can hide
    // that for a while, so the save is repeated until an error appears, at most 200 times.
    for (int i = 0; i < 200 && s == kPdfOk; ++i) s = PdfCatalogWriteAll(&full, doc.get(), &out, &hooks);
    EXPECT_EQ(s, -94);
    PdfWriterClose(&full);
  }
}

}  // namespace
}  // namespace folvex
