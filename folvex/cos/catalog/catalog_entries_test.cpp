/*
 * Builds small PDF files in a test folder, reads their catalog entries into records, saves them to
 * a second file and checks that file by its bytes, by reading it again and, where the tool is
 * installed, with qpdf. MakeDoc and AllEntriesDoc supply the input, Save numbers and writes
 * everything in the order a full save needs, and ExpectSameRecords compares two sets of records.
 * Beyond the round trip, the cases cover values that cannot be modelled, the mapping and numbering
 * callbacks, missing metadata, encryption on either side, and failing writes.
 */
#include "folvex/cos/catalog/catalog_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

// One page, and the catalog keys given; objects from 4 on are the extra ones.
std::string MakeDoc(const std::string& catalogKeys, const std::vector<std::string>& extra) {
  // References in catalogKeys must count from 4: the first string of extra is object 4, the sixth
  // is object 9. The page has no /MediaBox of its own and relies on the tree's.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogKeys + " >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 20 20] >>",
                                      "<< /Type /Page /Parent 2 0 R >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return vd::test::MakePdfFile(objects, "");
}

// Every catalog entry kind, by reference and inline, with keys the records
// do not model, and a key nobody models.
std::string AllEntriesDoc() {
  // The values are chosen to differ in form. The labels lie in two leaves under /Kids, so the
  // reader has to descend; one intent is a reference with a profile, the other is inline and has
  // none; /cropbox is spelled unusually to show that names are not normalised. /PrintScaling and
  // /Suspects have no field in their records, and /Lang has no record at all.
  return MakeDoc(
      "/ViewerPreferences << /HideToolbar true /Direction /R2L /PrintArea /MediaBox /ViewClip /cropbox "
      "/PrintScaling /None >> /PageLabels 4 0 R /OutputIntents [7 0 R << /Type /OutputIntent /S /GTS_PDFX "
      "/OutputConditionIdentifier (CGATS TR 001) >>] /Metadata 9 0 R /MarkInfo << /Marked true /Suspects false >> "
      "/Lang (de)",
      {
          "<< /Kids [5 0 R 6 0 R] >>",                                                    // 4
          "<< /Limits [0 0] /Nums [0 << /Type /PageLabel /S /r >>] >>",                  // 5
          "<< /Limits [3 3] /Nums [3 << /S /D /St 1 /P (B-) >>] >>",                     // 6
          "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) /Info (IEC 61966) "
          "/RegistryName (http://www.color.org) /DestOutputProfile 8 0 R >>",            // 7
          "<< /N 3 /Alternate /DeviceRGB /Length 4 >>\nstream\nICC!\nendstream",         // 8
          "<< /Type /Metadata /Subtype /XML /Length 12 >>\nstream\n<x:xmpmeta/>\nendstream",  // 9
      });
}

// Stands in for the save layer's page writer. It writes under the number Save put in page.ref and
// names the parent it is handed; the box is written on the page itself, and the page's other
// content is left out. The context is not used, so a test may put its own data there.
int WritePage(PdfPage& page, const PdfObjRef& parent, PdfFile* file, PdfWriter* writer, void*) {
  PdfObjRef ref = page.ref;
  int s = PdfWriteBeginObject(&ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, ref);
  if (s == kPdfOk) s = PdfWriteRaw(writer, "<< /Type /Page /MediaBox [0 0 20 20]\n");
  if (s == kPdfOk) s = PdfWriteRef(writer, "/Parent", parent.number, parent.generation);
  if (s == kPdfOk) s = PdfWriteRaw(writer, ">>\nendobj\n");
  return s;
}

// A full save as the save layer does it: catalog 1, tree 2, pages, then the
// records; the xref table and trailer.
// With a handler, the output is encrypted and its /Encrypt written last.
int Save(PdfDocument* doc, PdfCatalogEntries* entries, const fs::path& path, PdfSaveHooks hooks = {},
         PdfSecHandler* handler = nullptr) {
  // The numbers must be in place before anything is written, since the catalog names the tree and
  // the records ahead of their objects. With the one page of MakeDoc, the page gets 3 and the
  // records start at 4.
  doc->catalog->id = PdfObjRef{1, 0, 0, 0};
  doc->catalog->pages.root = PdfObjRef{2, 0, 0, 0};
  int32_t next = 3;
  for (auto& page : doc->catalog->pages.items) page->ref = PdfObjRef{next++, 0, 0, 0};
  // Numbers are given afresh on each call, so the same entries can be saved twice.
  PdfCatalogEntriesNumber(entries, &next);
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  // The handler's hooks are installed before the first object is written, so that the catalog is
  // encrypted as well.
  if (handler != nullptr) PdfSecInstallWriteHooks(&out, handler);
  PdfWriter w;
  // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which a
  // function returning int does not allow.
  EXPECT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
  // The four bytes above 127 in the second line are the customary sign that a PDF holds binary
  // data.
  EXPECT_EQ(PdfWriteRaw(&w, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"), kPdfOk);
  // hooks is a copy, so the caller's mapValue and context are kept while its writePage is replaced
  // without the caller seeing it.
  hooks.writePage = WritePage;
  int s = PdfCatalogEntriesWriteAll(&w, doc, &out, entries, &hooks);
  if (s == kPdfOk && handler != nullptr) {
    // next is by now one past the last record's number, so the encryption dictionary gets a number
    // that no other object has.
    handler->ref.number = next;
    s = PdfWriteEncryptDict(&w, &out, handler);
  }
  if (s == kPdfOk) {
    // The position is taken before the table is written, because the trailer has to name the
    // table's first byte.
    int64_t startxref = 0;
    PdfWriterTell(&w, &startxref);
    int32_t missing = 0;
    s = PdfWriteXref(&out, &w, &missing);
    EXPECT_EQ(missing, 0);  // every number given was written
    if (s == kPdfOk) s = PdfWriteTrailer(doc, &out, startxref, &w);
  }
  // The writer is closed after a failure too. Buffered bytes may meet an error only here, so the
  // result of closing counts when all earlier steps went well; otherwise the earlier error is
  // returned.
  const int closed = PdfWriterClose(&w);
  return s != kPdfOk ? s : closed;
}

// Compares field by field, with an ASSERT ahead of each dereference or index that depends on it. A
// fatal failure leaves this function only, and the calling test goes on. Metadata is not compared,
// since it has to be loaded first; the caller checks it.
void ExpectSameRecords(const PdfCatalogEntries& a, const PdfCatalogEntries& b) {
  ASSERT_TRUE(a.viewerPrefs && b.viewerPrefs);
  EXPECT_EQ(a.viewerPrefs->hideToolbar, b.viewerPrefs->hideToolbar);
  EXPECT_EQ(a.viewerPrefs->direction, b.viewerPrefs->direction);
  EXPECT_EQ(a.viewerPrefs->printArea, b.viewerPrefs->printArea);
  EXPECT_EQ(a.viewerPrefs->viewClip, b.viewerPrefs->viewClip);
  // Only the number of unmodelled keys is compared here. Their text is looked up in qpdf's output
  // by the round-trip test.
  ASSERT_EQ(a.viewerPrefs->other.size(), b.viewerPrefs->other.size());
  ASSERT_TRUE(a.pageLabels && b.pageLabels);
  ASSERT_EQ(a.pageLabels->entries.size(), b.pageLabels->entries.size());
  for (size_t i = 0; i < a.pageLabels->entries.size(); ++i) {
    const auto& x = a.pageLabels->entries[i];
    const auto& y = b.pageLabels->entries[i];
    EXPECT_EQ(x.key, y.key);
    // The label pointers are followed without a test: a page-label tree that was read whole has a
    // label in each entry.
    EXPECT_EQ(x.label->style, y.label->style);
    EXPECT_EQ(x.label->start, y.label->start);
    EXPECT_EQ(x.label->flags, y.label->flags);
    EXPECT_EQ(x.label->prefix, y.label->prefix);
  }
  ASSERT_TRUE(a.outputIntents && b.outputIntents);
  ASSERT_EQ(a.outputIntents->size(), b.outputIntents->size());
  for (size_t i = 0; i < a.outputIntents->size(); ++i) {
    const PdfOutputIntent& x = *(*a.outputIntents)[i];
    const PdfOutputIntent& y = *(*b.outputIntents)[i];
    EXPECT_EQ(x.subtypeName, y.subtypeName);
    EXPECT_EQ(x.outputConditionIdentifier, y.outputConditionIdentifier);
    EXPECT_EQ(x.info, y.info);
    EXPECT_EQ(x.registryName, y.registryName);
    // Presence is compared first, so a profile lost on one side is reported even though the
    // content check is then skipped.
    EXPECT_EQ(x.profile != nullptr, y.profile != nullptr);
    if (x.profile && y.profile) {
      ASSERT_EQ(x.profile->stream.length, y.profile->stream.length);
      // Built with an explicit length, because a stream may hold zero bytes at which a plain C
      // string would end.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.profile->stream.data.get()), x.profile->stream.length),
                std::string(reinterpret_cast<const char*>(y.profile->stream.data.get()), y.profile->stream.length));
      EXPECT_EQ(x.profile->other.size(), y.profile->other.size());
    }
  }
  ASSERT_TRUE(a.markInfo && b.markInfo);
  EXPECT_EQ(a.markInfo->marked, b.markInfo->marked);
  EXPECT_EQ(a.markInfo->letterspaceFlags, b.markInfo->letterspaceFlags);
  EXPECT_EQ(a.markInfo->other.size(), b.markInfo->other.size());
}

TEST(CatalogEntries, EveryKindReadsWritesAndReadsBackEqual) {
  const fs::path in = vd::test::TestFolder() / "in.pdf";
  const fs::path out = vd::test::TestFolder() / "out.pdf";
  vd::test::WriteFile(in, AllEntriesDoc());
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries entries;
  ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
  ASSERT_TRUE(entries.viewerPrefs && entries.pageLabels && entries.outputIntents && entries.metadata &&
              entries.markInfo);
  // Both names come back exactly as written, the lower-case one included.
  EXPECT_EQ(entries.viewerPrefs->printArea, "/MediaBox");
  EXPECT_EQ(entries.viewerPrefs->viewClip, "/cropbox");
  ASSERT_EQ(entries.pageLabels->entries.size(), 2u);
  // The prefix is the string token, so its parentheses are part of it.
  EXPECT_EQ(entries.pageLabels->entries[1].label->prefix, "(B-)");
  ASSERT_EQ(entries.outputIntents->size(), 2u);
  EXPECT_EQ((*entries.outputIntents)[0]->subtypeName, "/GTS_PDFA1");
  // /GTS_PDFA1 has no code of its own and gives -1, so the name itself must survive for the claim
  // to be written back; /GTS_PDFX in the second intent gives 0.
  EXPECT_EQ((*entries.outputIntents)[0]->subtype, -1);
  EXPECT_EQ((*entries.outputIntents)[1]->subtype, 0);

  ASSERT_EQ(Save(doc.get(), &entries, out), kPdfOk);
  // The document still holds what it read.
  ASSERT_EQ(doc->catalog->kept.size(), 6u);
  // In the output the label tree is object 10, after the metadata (4), mark info (5), first intent
  // and its profile (6 and 7), second intent (8) and viewer preferences (9). The document must
  // still say 4, its number in the file that was read.
  EXPECT_EQ(doc->catalog->kept[1].value, "4 0 R");

  PdfDocumentOwner again;
  ASSERT_EQ(PdfDocOpen(again.get(), out.string(), "", true), kPdfOk);
  PdfCatalogEntries reread;
  ASSERT_EQ(PdfCatalogEntriesRead(again.get(), &reread), kPdfOk);
  ExpectSameRecords(entries, reread);
  ASSERT_TRUE(reread.metadata);
  // Reading the catalog only notes where the metadata stream is, so it has to be loaded before its
  // content can be compared.
  ASSERT_EQ(PdfMetadataLoad(reread.metadata.get(), again.get()), kPdfOk);
  EXPECT_EQ(reread.metadata->subtype, "/XML");
  ASSERT_EQ(reread.metadata->body->stream.length, 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reread.metadata->body->stream.data.get()), 12), "<x:xmpmeta/>");
  // Keys in file order, the records in their places.
  ASSERT_EQ(again->catalog->kept.size(), 6u);
  // The first and last keys stand where the input had them, although the records' objects are
  // numbered and written in another order.
  EXPECT_EQ(again->catalog->kept[0].key, "/ViewerPreferences");
  EXPECT_EQ(again->catalog->kept[5].key, "/Lang");
  EXPECT_EQ(again->catalog->kept[5].value, "(de)");

  // Without qpdf this part is passed over and the checks above still count.
  if (vd::test::HaveTool("qpdf")) {
    EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", out.string()}).exit_code, 0);
    // An outside reader sees the same: the conformance claim, the labels, the kept viewer key.
    const std::string json = vd::test::RunTool({"qpdf", "--json", "--json-key=qpdf", out.string()}).out;
    // qpdf's JSON marks text strings with "u:", so the prefix (B-) shows as "u:B-".
    for (const char* seen : {"\"/S\": \"/GTS_PDFA1\"", "\"/PrintScaling\": \"/None\"", "\"/Suspects\": false",
                             "\"/ViewClip\": \"/cropbox\"", "\"/P\": \"u:B-\"", "\"/Alternate\": \"/DeviceRGB\""}) {
      EXPECT_NE(json.find(seen), std::string::npos) << seen;
    }
    // Here qpdf works out the labels itself, which shows that the rewritten tree can be followed
    // from the catalog.
    const std::string labels = vd::test::RunTool({"qpdf", "--json", "--json-key=pagelabels", out.string()}).out;
    EXPECT_NE(labels.find("\"/S\": \"/r\""), std::string::npos) << labels;
  }
}

TEST(CatalogEntries, WritersWriteOnlyWhatIsSet) {
  struct Case {
    const char* catalogKeys;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  // The false values equal the records' defaults and so leave an empty dictionary, and /ViewArea
  // /CropBox goes the same way. /LetterspaceFlags 0 is written, because "not given" is -1 and not
  // 0. The labels have no /Type in the input and must not gain one.
  const Case cases[] = {
      {"/ViewerPreferences << /FitWindow false >>", {"<< >>"}, {"/FitWindow", "/PrintArea", "/ViewArea"}},
      {"/ViewerPreferences << /ViewArea /CropBox /NonFullScreenPageMode /UseThumbs >>",
       {"/NonFullScreenPageMode /UseThumbs"}, {"/ViewArea"}},
      {"/MarkInfo << /Marked false >>", {"<< >>"}, {"/Marked", "/LetterspaceFlags"}},
      {"/MarkInfo << /Marked true /LetterspaceFlags 0 >>", {"/Marked true", "/LetterspaceFlags 0"}, {}},
      {"/PageLabels << /Nums [0 << /S /r >> 2 << /S /D /St 1 >>] >>",
       {"/S /r", "/St 1"}, {"/Type /PageLabel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalogKeys);
    const fs::path in = vd::test::TestFolder() / "in.pdf";
    const fs::path out = vd::test::TestFolder() / "out.pdf";
    vd::test::WriteFile(in, MakeDoc(c.catalogKeys, {}));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
    PdfCatalogEntries entries;
    ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
    ASSERT_EQ(Save(doc.get(), &entries, out), kPdfOk);
    // The page is object 3, so the first record is object 4. Cutting from there to the xref table
    // keeps a match in the catalog or the page from counting.
    const std::string bytes = vd::test::ReadFile(out);
    // The records' objects follow the catalog, tree and page.
    const std::string records = bytes.substr(bytes.find("4 0 obj"), bytes.find("xref") - bytes.find("4 0 obj"));
    for (const char* p : c.present) EXPECT_NE(records.find(p), std::string::npos) << records;
    for (const char* a : c.absent) EXPECT_EQ(records.find(a), std::string::npos) << records;
    if (vd::test::HaveTool("qpdf")) {
      EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", out.string()}).exit_code, 0);
    }
  }
}

TEST(CatalogEntries, AnEntryThatCannotBeModelledIsKeptAsRead) {
  struct Case {
    const char* name;
    std::string catalogKeys;
    std::vector<std::string> extra;
    const char* key;
  };
  // Each case makes a reader fail in another way: a /Kids loop from 4 to 5 and back to 4,
  // references to an object 9 that does not exist, and dictionaries that break off before they are
  // closed. In none of them may a half-read record take the entry's place.
  const Case cases[] = {
      {"page labels in a loop", "/PageLabels 4 0 R", {"<< /Kids [5 0 R] >>", "<< /Kids [4 0 R] >>"}, "/PageLabels"},
      {"page labels with a value that does not load", "/PageLabels << /Nums [0 9 0 R] >>", {}, "/PageLabels"},
      {"output intents that do not load", "/OutputIntents [9 0 R]", {}, "/OutputIntents"},
      {"viewer preferences that do not load", "/ViewerPreferences 9 0 R", {}, "/ViewerPreferences"},
      {"mark info that is no dictionary", "/MarkInfo 4 0 R", {"<< /Marked"}, "/MarkInfo"},
      {"viewer preferences cut short", "/ViewerPreferences 4 0 R", {"<< /HideToolbar true /Direction"},
       "/ViewerPreferences"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = vd::test::TestFolder() / "in.pdf";
    vd::test::WriteFile(in, MakeDoc(c.catalogKeys, c.extra));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
    PdfCatalogEntries entries;
    ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
    // PdfCatalogEntriesRead itself returns kPdfOk: a failing reader costs the record, not the
    // call.
    EXPECT_FALSE(entries.pageLabels || entries.outputIntents || entries.viewerPrefs || entries.markInfo);
    // The value reaches the output through the save's own mapping, untouched here.
    bool keptWritten = false;
    for (const auto& k : doc->catalog->kept) keptWritten |= k.key == c.key;
    EXPECT_TRUE(keptWritten);
    const fs::path out = vd::test::TestFolder() / "out.pdf";
    PdfSaveHooks hooks;
    std::string seen;
    hooks.context = &seen;
    // The hook is a plain function pointer, so the lambda captures nothing and reaches seen
    // through the context. The bar keeps neighbouring values apart.
    hooks.mapValue = [](std::string_view value, std::string* mapped, void* context) {
      static_cast<std::string*>(context)->append(value).append("|");
      mapped->assign("null");  // as a save would for a value it cannot carry
      return kPdfOk;
    };
    ASSERT_EQ(Save(doc.get(), &entries, out, hooks), kPdfOk);
    // kept[0] is the one key the case puts into the catalog. Its text must have reached the hook
    // as it was read.
    EXPECT_NE(seen.find(doc->catalog->kept[0].value), std::string::npos);
    // The word null can come only from the hook, so finding it behind the key shows that the
    // hook's answer was written and not the original value.
    EXPECT_NE(vd::test::ReadFile(out).find(std::string(c.key) + " null"), std::string::npos);
  }
}

TEST(CatalogEntries, OnlyValuesReadFromTheFileGoThroughTheSavesMapping) {
  const fs::path in = vd::test::TestFolder() / "in.pdf";
  const fs::path out = vd::test::TestFolder() / "out.pdf";
  // The clash of numbers is intended. Object 4 is the name /None in the input, while in the output
  // the mark info gets 4 and the viewer preferences 5, so "4 0 R" means one thing in a value read
  // and another in the new catalog.
  vd::test::WriteFile(in, MakeDoc("/Foo 4 0 R /ViewerPreferences << /PrintScaling 4 0 R >> /MarkInfo 5 0 R",
                        {"/None", "<< /Marked true /UserProperties 4 0 R >>"}));
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries entries;
  ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
  PdfSaveHooks hooks;
  // Refusing all but "4 0 R" makes the save fail if the reference to the viewer preferences, "5 0
  // R", is ever passed to the mapping.
  hooks.mapValue = [](std::string_view value, std::string* mapped, void*) {
    if (value != "4 0 R") return 7;  // a value the save did not expect
    mapped->assign("40 0 R");
    return kPdfOk;
  };
  ASSERT_EQ(Save(doc.get(), &entries, out, hooks), kPdfOk);
  const std::string bytes = vd::test::ReadFile(out);
  // The catalog is the first object written, so the first endobj in the file closes it.
  const std::string catalog = bytes.substr(bytes.find("1 0 obj"), bytes.find("endobj") - bytes.find("1 0 obj"));
  EXPECT_NE(catalog.find("/Foo 40 0 R"), std::string::npos) << catalog;
  EXPECT_NE(catalog.find("/ViewerPreferences 5 0 R"), std::string::npos) << catalog;  // ours, numbered after the page
  // This has the same text as the value of /Foo but must not become 40 0 R. It would if records
  // were told from file values by their text instead of their address.
  EXPECT_NE(catalog.find("/MarkInfo 4 0 R"), std::string::npos) << catalog;
  // The keys kept inside a record come from the file, so they do go through the mapping.
  EXPECT_NE(bytes.find("/PrintScaling 40 0 R"), std::string::npos);
  EXPECT_NE(bytes.find("/UserProperties 40 0 R"), std::string::npos);
  // A mapping that fails ends the save with its status.
  hooks.mapValue = [](std::string_view, std::string*, void*) { return 7; };
  // The status 7 comes back unchanged through the catalog writer and Save. The entries were
  // numbered by the save before and are simply numbered again.
  EXPECT_EQ(Save(doc.get(), &entries, out, hooks), 7);
}

TEST(CatalogEntries, TheSavesNumberingSeesEachObjectTheRecordsReplace) {
  const fs::path in = vd::test::TestFolder() / "in.pdf";
  vd::test::WriteFile(in, AllEntriesDoc());
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries entries;
  ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
  std::vector<int32_t> old;
  PdfCatalogEntriesNumberWith(
      &entries,
      [](int32_t number, void* context) {
        // The number is added before the answer is worked out, so the first object gets 101 and
        // the ninth 109.
        auto* seen = static_cast<std::vector<int32_t>*>(context);
        seen->push_back(number);
        return static_cast<int32_t>(100 + seen->size());
      },
      &old);
  // Metadata 9, mark info inline, intents 7 (profile 8) and inline, viewer
  // preferences inline, the label tree 4 with two inline labels.
  EXPECT_EQ(old, (std::vector<int32_t>{9, 0, 7, 8, 0, 0, 4, 0, 0}));
  EXPECT_EQ(entries.metadata->id.number, 101);
  EXPECT_EQ(entries.metadata->source.number, 9);  // still read from where it was
  // The second label is the last object numbered. Its entry was inline and had no old number, yet
  // it becomes an object of its own.
  EXPECT_EQ(entries.pageLabels->entries[1].ref.number, 109);
}

TEST(CatalogEntries, LabelTreeWithoutEntriesDoesNotFailTheSave) {
  const fs::path in = vd::test::TestFolder() / "in.pdf";
  const fs::path out = vd::test::TestFolder() / "out.pdf";
  vd::test::WriteFile(in, MakeDoc("/PageLabels << /Nums [] >>", {}));
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries entries;
  ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
  // An empty tree is a successful read and gives a record, so the save goes through the label
  // writer and not through the kept text.
  ASSERT_TRUE(entries.pageLabels);
  EXPECT_TRUE(entries.pageLabels->entries.empty());
  ASSERT_EQ(Save(doc.get(), &entries, out), kPdfOk);
  EXPECT_NE(vd::test::ReadFile(out).find("/Nums [ ]"), std::string::npos);
  if (vd::test::HaveTool("qpdf")) {
    EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", out.string()}).exit_code, 0);
  }
}

TEST(CatalogEntries, MetadataIsReadThroughTheOpenFileAndDroppedWhenMissing) {
  const fs::path in = vd::test::TestFolder() / "in.pdf";
  const fs::path out = vd::test::TestFolder() / "out.pdf";
  vd::test::WriteFile(in, MakeDoc("/Metadata 4 0 R", {"<< /Type /Metadata /Subtype /XML /Length 3 >>\nstream\nabc\nendstream"}));
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries entries;
  ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
  ASSERT_TRUE(entries.metadata);
  // The record exists before its stream has been read; at this point it holds just the reference.
  EXPECT_FALSE(entries.metadata->loaded);
  // Another file now stands at the path: the document's own descriptor still reads its own bytes.
  fs::remove(in);
  // The new file uses the same object number with another subtype and content, so reading it by
  // mistake would show in both checks below.
  vd::test::WriteFile(in, MakeDoc("", {"<< /Type /Metadata /Subtype /Other /Length 3 >>\nstream\nxyz\nendstream"}));
  ASSERT_EQ(PdfMetadataLoad(entries.metadata.get(), doc.get()), kPdfOk);
  EXPECT_EQ(entries.metadata->subtype, "/XML");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries.metadata->body->stream.data.get()), 3), "abc");

  // A subtype longer than the record holds is kept whole with the other keys.
  const std::string longName = "/" + std::string(40, 'S');
  // The name has 41 characters with its slash. Nothing loads the metadata before Save here, so
  // this also covers the loading done by the save.
  vd::test::WriteFile(in, MakeDoc("/Metadata 4 0 R", {"<< /Type /Metadata /Subtype " + longName + " /Length 1 >>\nstream\nq\nendstream"}));
  PdfDocumentOwner longDoc;
  ASSERT_EQ(PdfDocOpen(longDoc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries e1;
  ASSERT_EQ(PdfCatalogEntriesRead(longDoc.get(), &e1), kPdfOk);
  ASSERT_EQ(Save(longDoc.get(), &e1, out), kPdfOk);
  // The empty field and the name in the output belong together: the writer must take /Subtype from
  // the other keys.
  EXPECT_TRUE(e1.metadata->subtype.empty());
  EXPECT_NE(vd::test::ReadFile(out).find("/Subtype " + longName), std::string::npos);

  // A metadata object that is not there: the save goes on without /Metadata.
  vd::test::WriteFile(in, MakeDoc("/Metadata 9 0 R /Lang (x)", {}));
  PdfDocumentOwner missing;
  ASSERT_EQ(PdfDocOpen(missing.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries e2;
  ASSERT_EQ(PdfCatalogEntriesRead(missing.get(), &e2), kPdfOk);
  // Object 9 does not exist, but reading the catalog could not notice it, as it only looks at the
  // reference. The failure appears on loading.
  EXPECT_EQ(PdfMetadataLoad(e2.metadata.get(), missing.get()), 1);
  // The save tries to load the stream again, drops the record and the catalog key, and still
  // returns kPdfOk.
  ASSERT_EQ(Save(missing.get(), &e2, out), kPdfOk);
  const std::string bytes = vd::test::ReadFile(out);
  EXPECT_EQ(bytes.find("/Metadata"), std::string::npos);
  EXPECT_NE(bytes.find("/Lang (x)"), std::string::npos);
  if (vd::test::HaveTool("qpdf")) {
    EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", out.string()}).exit_code, 0);
  }
}

TEST(CatalogEntries, EncryptedFilesGiveTheirStringsAndStreamsDecryptedOnce) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed to encrypt the fixture";
  const fs::path plain = vd::test::TestFolder() / "plain.pdf";
  vd::test::WriteFile(plain, AllEntriesDoc());
  // Objects on their own and in object streams: those are decrypted with their stream.
  for (const char* layout : {"--object-streams=disable", "--object-streams=generate"}) {
    SCOPED_TRACE(layout);
    const fs::path in = vd::test::TestFolder() / "encrypted.pdf";
    const fs::path out = vd::test::TestFolder() / "out.pdf";
    // qpdf refuses to write RC4, chosen here by turning AES off at 128 bits, unless weak
    // encryption is allowed explicitly. Streams are preserved so that their content can be
    // compared byte for byte.
    ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", layout, plain.string(), "--stream-data=preserve",
                                           "--encrypt", "u", "o", "128", "--use-aes=n", "--", in.string()}));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "u", false, PdfSecDocumentOpen), kPdfOk);
    PdfCatalogEntries entries;
    ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
    ASSERT_TRUE(entries.pageLabels && entries.outputIntents && entries.metadata);
    ASSERT_EQ(entries.pageLabels->entries.size(), 2u);
    // Compared as bytes, so that the check does not depend on how the decrypted token is spelled.
    EXPECT_EQ(PdfStringBytes(entries.pageLabels->entries[1].label->prefix), "B-");
    ASSERT_EQ(entries.outputIntents->size(), 2u);
    const PdfOutputIntent& first = *(*entries.outputIntents)[0];
    EXPECT_EQ(PdfStringBytes(first.outputConditionIdentifier), "sRGB");
    EXPECT_EQ(PdfStringBytes((*entries.outputIntents)[1]->outputConditionIdentifier), "CGATS TR 001");
    ASSERT_TRUE(first.profile);
    ASSERT_EQ(first.profile->stream.length, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.profile->stream.data.get()), 4), "ICC!");
    ASSERT_EQ(PdfMetadataLoad(entries.metadata.get(), doc.get()), kPdfOk);
    EXPECT_EQ(entries.metadata->subtype, "/XML");
    ASSERT_GE(entries.metadata->body->stream.length, 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries.metadata->body->stream.data.get()), 12), "<x:xmpmeta/>");
    // Written without a handler, the output holds the plain values.
    ASSERT_EQ(Save(doc.get(), &entries, out), kPdfOk);
    EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", out.string()}).exit_code, 0);
    const std::string json = vd::test::RunTool({"qpdf", "--json", "--json-key=qpdf", out.string()}).out;
    // Two of these strings pass through records, while /Lang is copied as a kept value. A string
    // decrypted twice, or not at all, would not show its plain text here.
    for (const char* seen : {"\"/OutputConditionIdentifier\": \"u:sRGB\"", "\"/P\": \"u:B-\"", "\"/Lang\": \"u:de\""}) {
      EXPECT_NE(json.find(seen), std::string::npos) << seen;
    }
  }
}

TEST(CatalogEntries, EncryptedOutputHoldsEveryStringAndStreamEncryptedOnce) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed to read the encrypted output";
  const fs::path in = vd::test::TestFolder() / "in.pdf";
  const fs::path out = vd::test::TestFolder() / "out.pdf";
  vd::test::WriteFile(in, AllEntriesDoc());
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries entries;
  ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
  PdfSecState state;
  // The handler this sets up in state is the one given to Save below, which installs it for
  // writing.
  ASSERT_EQ(PdfSecSetup(&state, doc->file.get(), nullptr, 128, "owner", "user", -4, 15, "20261217"), 0);
  ASSERT_EQ(Save(doc.get(), &entries, out, {}, state.secActive), kPdfOk);
  // Encrypted bytes on disk; qpdf, given the password, sees the plain values.
  const std::string bytes = vd::test::ReadFile(out);
  // The absence of plain text shows only that the bytes were changed; the readings below show that
  // they decrypt back to the right values. (de) is a kept value, so the strings outside the
  // records are covered too.
  for (const char* plain : {"(B-)", "(sRGB)", "ICC!", "xmpmeta", "(de)"}) EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
  EXPECT_EQ(vd::test::RunTool({"qpdf", "--password=user", "--check", out.string()}).exit_code, 0);
  // The decode level leaves the streams' filters alone, so the data shown is the decrypted stream
  // as stored.
  const std::string json =
      vd::test::RunTool({"qpdf", "--password=user", "--json", "--json-key=qpdf", "--json-stream-data=inline",
                         "--decode-level=none", out.string()})
          .out;
  for (const char* seen : {"\"/P\": \"u:B-\"", "\"/OutputConditionIdentifier\": \"u:sRGB\"", "\"/Lang\": \"u:de\"",
                           "\"data\": \"SUNDIQ==\""}) {  // "ICC!" in base64
    EXPECT_NE(json.find(seen), std::string::npos) << seen;
  }
  // And our own reader gives the records back.
  PdfDocumentOwner again;
  ASSERT_EQ(PdfDocOpen(again.get(), out.string(), "user", false, PdfSecDocumentOpen), kPdfOk);
  PdfCatalogEntries reread;
  ASSERT_EQ(PdfCatalogEntriesRead(again.get(), &reread), kPdfOk);
  ASSERT_TRUE(reread.pageLabels && reread.pageLabels->entries.size() == 2);
  EXPECT_EQ(PdfStringBytes(reread.pageLabels->entries[1].label->prefix), "B-");
  ASSERT_TRUE(reread.outputIntents && reread.outputIntents->size() == 2);
  EXPECT_EQ(PdfStringBytes((*reread.outputIntents)[0]->outputConditionIdentifier), "sRGB");
  ASSERT_TRUE((*reread.outputIntents)[0]->profile);
  // The length is taken from the stream read, so extra or missing bytes fail the comparison as
  // well.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>((*reread.outputIntents)[0]->profile->stream.data.get()),
                        (*reread.outputIntents)[0]->profile->stream.length),
            "ICC!");
  ASSERT_EQ(PdfMetadataLoad(reread.metadata.get(), again.get()), kPdfOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reread.metadata->body->stream.data.get()), 12), "<x:xmpmeta/>");
}

TEST(CatalogEntries, WriteErrorsAreReturned) {
  const fs::path in = vd::test::TestFolder() / "in.pdf";
  vd::test::WriteFile(in, AllEntriesDoc());
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), in.string(), "", true), kPdfOk);
  PdfCatalogEntries entries;
  ASSERT_EQ(PdfCatalogEntriesRead(doc.get(), &entries), kPdfOk);
  // Records without numbers are refused, not written as object 0.
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  PdfWriter w;
  const fs::path target = vd::test::TestFolder() / "unnumbered.pdf";
  ASSERT_EQ(PdfWriterOpen(&w, target.string(), "wb"), kPdfOk);
  // A number is given only by the numbering step, which is left out here on purpose.
  PdfViewerPrefs unnumbered;
  EXPECT_EQ(PdfViewerPrefsWrite(&unnumbered, &out, &w, nullptr), kPdfBadArgument);
  PdfNumTree tree;
  // The entry makes the tree non-empty; neither the tree nor its label has been given a number.
  tree.entries.emplace_back();
  EXPECT_EQ(PdfPageLabelsWrite(&tree, &out, &w), kPdfBadArgument);
  // The refusal is due to the missing entries, since null hooks are allowed.
  EXPECT_EQ(PdfCatalogEntriesWriteAll(&w, doc.get(), &out, nullptr, nullptr), kPdfBadArgument);
  PdfWriterClose(&w);
  // A full disk: the writer's error comes back from the save.
  if (fs::exists("/dev/full")) {
    // /dev/full can be opened but fails when data is written to it. Whether the error appears
    // during a write or on closing depends on buffering, and Save reports either, so any status
    // other than kPdfOk will do.
    EXPECT_NE(Save(doc.get(), &entries, "/dev/full"), kPdfOk);
  }
}

}  // namespace
}  // namespace folvex
