// Pages loaded on demand: content stream lists, resources kept as shared
// pass-through records, page-level entries, use counts, writing, and many
// threads acquiring pages of one (encrypted) document.
#include "folvex/cos/page/page_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "folvex/cos/file/writer.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/page/test_pdf.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

using testpdf::Stream;

// Checks pages loaded on demand by opening small PDFs built in memory and comparing what a cache
// returns with the known source text. Objects are numbered from 1 in list order, so the five pages
// here are objects 3 to 7, reached as indexes 0 to 4. A test opens a document, puts a PdfPageCache
// on it, acquires pages and reads their content while it holds them; releases then show when
// shared resource records leave the store. Later tests write a page back out as text and let eight
// threads share one cache over an encrypted document.
std::string PagesPdf() {
  return testpdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources 12 0 R /Rotate -90 /ArtBox [1 2 3 4] "
      "/LastModified (D:20200101120000) /PieceInfo << /App << /Private 18 0 R >> >> /StructParents 0 /PZ 2 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 9 0 R /Resources 12 0 R /Trans << /S /Wipe /Di 180 >> "
      "/Group << /S /Transparency /CS /DeviceCMYK >> /BoxColorInfo << /TrimBox << /W 3 >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents [10 0 R 11 0 R] "
      "/Resources << /Font << /F1 13 0 R >> /ColorSpace << /CS0 /DeviceRGB >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents [9 0 R 10 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /LastModified () /Contents [] >>",
      Stream("", "A content"),
      "[10 0 R 11 0 R]",
      Stream("", "B one"),
      Stream("", "B two"),
      "<< /Font << /F1 13 0 R >> /XObject << /Im1 15 0 R /Fm1 16 0 R >> /ProcSet [/PDF /Text /ImageC] "
      "/ExtGState << /GS0 << /CA 0.5 >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 14 0 R >>",
      "<< /Type /FontDescriptor /FontFile 17 0 R >>",
      Stream("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"),
      Stream("/Subtype /Form /BBox [0 0 1 1]", "0 0 m"),
      Stream("", "font program"),
      "<< /Data (kept) >>",
  });
}

// The owner must stay declared before the reference, because members are initialised in
// declaration order and doc is bound to what owner points to.
struct OpenDoc {
  PdfDocumentOwner owner;
  PdfDocument& doc = *owner;
};

// Uses EXPECT_EQ because the fatal ASSERT macros return without a value and do not compile in a
// function that returns one. A failed open is therefore recorded and the test goes on. In the
// tests the result is declared before the cache, so the cache is destroyed first, as it must not
// outlive the document.
std::unique_ptr<OpenDoc> OpenPages(const std::string& name, const std::string& bytes) {
  auto d = std::make_unique<OpenDoc>();
  EXPECT_EQ(testpdf::Open(testpdf::Write(name, bytes), "", &d->doc), 0);
  return d;
}

// Takes the numbers from the references and not from the streams, so an entry whose object could
// not be read still shows up in the list.
std::vector<int32_t> ContentNumbers(const PdfPageContent& c) {
  std::vector<int32_t> n;
  for (const PdfContentsNode& node : c.contents) n.push_back(node.ref.number);
  return n;
}

// Returns the bytes as stored, without running any filter. A missing stream, missing data and a
// stream of length 0 all give an empty string, so callers cannot tell these apart by the result.
std::string Data(const PdfContentsNode& node) {
  return node.stream && node.stream->data
             ? std::string(reinterpret_cast<const char*>(node.stream->data.get()), node.stream->length)
             : std::string();
}

TEST(PageLoad, ContentStreamListsInEveryForm) {
  auto d = OpenPages("pages.pdf", PagesPdf());
  ASSERT_EQ(PdfDocGetPageCount(&d->doc), 5);
  PdfPageCache cache(&d->doc);
  const struct {
    int32_t page;
    std::vector<int32_t> nodes;
  } cases[] = {
      {0, {8}},       // one reference to a stream
      {1, {10, 11}},  // a reference to an array of streams
      {2, {10, 11}},  // a direct array
      {3, {9, 10}},   // an array object and a stream: not joined
      {4, {}},        // an empty array
  };
  // None of these acquires is released, so all five pages are still loaded when the lookups below
  // run.
  for (const auto& c : cases) {
    const PdfPageContent* content = nullptr;
    ASSERT_EQ(cache.Acquire(c.page, &content), 0);
    EXPECT_EQ(ContentNumbers(*content), c.nodes) << "page " << c.page;
    EXPECT_TRUE(content->contentsLoaded);
    EXPECT_TRUE(content->dictionaryLoaded);
  }
  const PdfPageContent* b = nullptr;
  // Page 1 is already loaded, so this raises its count to 2 and hands out the loaded content.
  cache.Acquire(1, &b);
  EXPECT_EQ(Data(b->contents[0]), "B one");
  EXPECT_EQ(Data(b->contents[1]), "B two");
  const PdfPageContent* dd = nullptr;
  cache.Acquire(3, &dd);
  EXPECT_EQ(Data(dd->contents[0]), "");  // an array is no stream: an empty one stands in
}

TEST(PageLoad, PageEntriesAndResources) {
  auto d = OpenPages("entries.pdf", PagesPdf());
  PdfPageCache cache(&d->doc);
  const PdfPageContent* a = nullptr;
  ASSERT_EQ(cache.Acquire(0, &a), 0);
  // Index 2 is the third number of [1 2 3 4], so a box keeps the order of the file.
  EXPECT_EQ(a->artBox[2].AsInt(), 3);
  EXPECT_EQ(a->pz.AsInt(), 2);
  ASSERT_TRUE(a->lastModified.has_value());
  // The date keeps its parentheses: it is the string token, not the decoded text.
  EXPECT_EQ(*a->lastModified, "(D:20200101120000)");
  EXPECT_EQ(a->parentRef.number, 2);
  // Only /PieceInfo lands in kept. Entries with a field of their own, such as /ArtBox, /PZ and
  // /LastModified, are not repeated there, or a save would have two sources for them.
  ASSERT_EQ(a->kept.size(), 1u);
  EXPECT_EQ(a->kept[0].first, "/PieceInfo");
  ASSERT_EQ(a->kept[0].second.objects.size(), 1u);
  // Object 18 is reached through /Private inside the inline dictionary, so a kept entry brings
  // along what it references at any depth shown here.
  EXPECT_EQ(a->kept[0].second.objects[0].text, "<< /Data (kept) >>");
  ASSERT_NE(a->pieceInfo, nullptr);  // also read as a record
  EXPECT_EQ(a->pieceInfo->nodes[0].appName, "/App");
  ASSERT_NE(a->pieceInfo->nodes[0].data, nullptr);
  EXPECT_NE(a->pieceInfo->nodes[0].data->privateData, nullptr);

  ASSERT_NE(a->resources, nullptr);
  const PdfResources& r = *a->resources;
  EXPECT_EQ(r.ref.number, 12);
  // The three names of [/PDF /Text /ImageC] become one bit each in a single mask.
  EXPECT_EQ(r.procSet, kPdfProcSetPdf | kPdfProcSetText | kPdfProcSetImageC);
  ASSERT_TRUE(r.tables[kPdfResFont]);
  ASSERT_EQ(r.tables[kPdfResFont]->size(), 1u);
  const PdfSharedResource* font = (*r.tables[kPdfResFont])[0].shared;
  ASSERT_NE(font, nullptr);
  // The font, its descriptor and its font program, the last with its data.
  ASSERT_EQ(font->data.objects.size(), 3u);
  // The objects follow the chain of references: font 13, its descriptor 14, then the font program
  // 17.
  EXPECT_EQ(font->data.objects[2].ref.number, 17);
  EXPECT_EQ(std::string(font->data.objects[2].streamData.begin(), font->data.objects[2].streamData.end()),
            "font program");
  ASSERT_TRUE(r.tables[kPdfResImage]);
  // The file has one /XObject dictionary, but its entries are split by subtype: /Im1 goes to the
  // image table and /Fm1 to the form table.
  EXPECT_EQ((*r.tables[kPdfResImage])[0].name, "/Im1");
  ASSERT_TRUE(r.tables[kPdfResForm]);
  EXPECT_EQ((*r.tables[kPdfResForm])[0].name, "/Fm1");
  EXPECT_FALSE(r.tables[kPdfResPostScript]);
  ASSERT_TRUE(r.tables[kPdfResExtGState]);
  // /GS0 is a direct dictionary without an object number, so its text is held in the entry itself
  // and no shared record is involved.
  EXPECT_EQ((*r.tables[kPdfResExtGState])[0].inlineValue->value, "<< /CA 0.5 >>");
  EXPECT_FALSE(r.tables[kPdfResShading]);  // a table is made by its first entry

  // Page 2 names the same font inline: one shared record for both.
  const PdfPageContent* c = nullptr;
  ASSERT_EQ(cache.Acquire(2, &c), 0);
  EXPECT_EQ(c->resources->ref.number, 0);
  // Compares pointers, not contents: both pages must refer to the very same record for font object
  // 13.
  EXPECT_EQ((*c->resources->tables[kPdfResFont])[0].shared, font);
  EXPECT_EQ((*c->resources->tables[kPdfResColorSpace])[0].inlineValue->value, "/DeviceRGB");
  // The three records are the font, the image and the form. The inline /GS0 and /CS0 add none.
  EXPECT_EQ(cache.store().size(), 3u);
  EXPECT_EQ(cache.Release(0), 0);
  EXPECT_EQ(cache.store().size(), 1u);  // the image and form went with page 0; the font stays for page 2
  EXPECT_EQ(cache.Release(2), 0);
  EXPECT_EQ(cache.store().size(), 0u);

  const PdfPageContent* e = nullptr;
  ASSERT_EQ(cache.Acquire(4, &e), 0);
  EXPECT_FALSE(e->lastModified.has_value());  // "()" is no date
  EXPECT_EQ(e->resources, nullptr);           // inherits none
}

TEST(PageLoad, UseCountsLoadAndUnload) {
  auto d = OpenPages("counts.pdf", PagesPdf());
  PdfPageCache cache(&d->doc);
  const PdfPageContent* first = nullptr;
  ASSERT_EQ(cache.Acquire(1, &first), 0);
  // A null out is allowed for a caller that only wants to count a use.
  ASSERT_EQ(cache.Acquire(1, nullptr), 0);
  EXPECT_EQ(cache.UseCount(1), 2);
  EXPECT_EQ(cache.Release(1), 0);
  EXPECT_TRUE(cache.IsLoaded(1));
  EXPECT_EQ(cache.Release(1), 0);
  // The count went 2, 1, 0 and the page was unloaded at 0, so the pointer in first must not be
  // used from here on.
  EXPECT_FALSE(cache.IsLoaded(1));
  EXPECT_EQ(cache.Release(1), 0);  // nothing left to drop: the count stays at 0
  EXPECT_EQ(cache.UseCount(1), 0);
  // A page built in memory stays loaded after its last release.
  cache.KeepLoaded(2);
  ASSERT_EQ(cache.Acquire(2, nullptr), 0);
  EXPECT_EQ(cache.Release(2), 0);
  EXPECT_TRUE(cache.IsLoaded(2));
  // Reloading gives the same content again.
  const PdfPageContent* again = nullptr;
  ASSERT_EQ(cache.Acquire(1, &again), 0);
  EXPECT_EQ(ContentNumbers(*again), (std::vector<int32_t>{10, 11}));
  // The page-level records are read again with the page, /Trans included.
  ASSERT_NE(again->trans, nullptr);
  // Page 1 gives its transition as /S /Wipe with /Di 180; the style is held as the number 4 and
  // the direction as the number read.
  EXPECT_EQ(again->trans->style, 4);
  EXPECT_EQ(again->trans->direction.AsInt(), 180);
  ASSERT_NE(again->group, nullptr);
  // The group's /CS /DeviceCMYK is held as the single code 3 and not as a name.
  EXPECT_EQ(again->group->colorSpaces, (std::vector<int32_t>{3}));
  ASSERT_NE(again->boxColorInfo, nullptr);
  ASSERT_NE(again->boxColorInfo->trimBox, nullptr);
  EXPECT_EQ(again->boxColorInfo->trimBox->width, 3.0f);

  const struct {
    int32_t index;
    int status;
  } bad[] = {{5, kPdfPageBadIndex}, {-1, kPdfPageBadIndex}, {1000, kPdfPageBadIndex}};
  // Index 5 is one past the last of the five pages, which makes it the closest bad index above the
  // range; -1 is the closest below it.
  for (const auto& c : bad) {
    EXPECT_EQ(cache.Release(c.index), c.status);
    EXPECT_EQ(cache.Acquire(c.index, nullptr), c.status);
  }
  PdfPageCache none(nullptr);
  // Without a document there is no page list to check the index against, so even index 0 reports
  // the missing document.
  EXPECT_EQ(none.Release(0), kPdfPageNoDocument);
  PdfPageContent content;
  PdfResourceStore store;
  // The loader itself answers a bad index with -1, while the cache answers the same index with
  // kPdfPageBadIndex. Callers must not mix up the two sets of codes.
  EXPECT_EQ(PdfPageLoad(&d->doc, 5, true, true, &store, &content), -1);
}

// Once the document is bound to another file, a page loaded after it gets
// records of its own: the shared ones of a page still held were read under
// numbers that now name other objects. They are freed with that page.
TEST(PageLoad, PagesLoadedAfterTheFileChangedShareNothingReadBefore) {
  auto d = OpenPages("rebound.pdf", PagesPdf());
  PdfPageCache cache(&d->doc);
  const PdfPageContent* held = nullptr;
  ASSERT_EQ(cache.Acquire(0, &held), 0);
  const size_t records = cache.store().size();
  ASSERT_GT(records, 0u);
  const PdfPageContent* sharing = nullptr;
  ASSERT_EQ(cache.Acquire(1, &sharing), 0);  // the same /Resources object: its records shared
  EXPECT_EQ(cache.store().size(), records);
  // Page 1 has to be unloaded here. If it were still in use, the acquire below would only count
  // another use and would read nothing under the new generation.
  ASSERT_EQ(cache.Release(1), 0);

  // Raising the counter is enough to make the cache treat its records as outdated. The file stays
  // the same, so the same object numbers are read again and only the records' addresses can tell
  // old from new.
  d->doc.fileGeneration.fetch_add(1);
  const PdfPageContent* after = nullptr;
  ASSERT_EQ(cache.Acquire(1, &after), 0);
  ASSERT_TRUE(held->resources && after->resources);
  const auto before = PdfResourcesSharedRecords(*held->resources);
  for (PdfSharedResource* shared : PdfResourcesSharedRecords(*after->resources)) {
    EXPECT_EQ(std::find(before.begin(), before.end(), shared), before.end()) << shared->ref.number;
  }
  // Page 0 still holds the old set and page 1 has a new one of the same size, since both name
  // resources object 12: with 3 records each that makes 6.
  EXPECT_EQ(cache.store().size(), 2 * records);
  ASSERT_EQ(cache.Release(0), 0);
  // Releasing page 0 drops the last use of the old set, which leaves only the records of page 1.
  EXPECT_EQ(cache.store().size(), records);
  ASSERT_EQ(cache.Release(1), 0);
  EXPECT_EQ(cache.store().size(), 0u);
}

TEST(PageLoad, HostilePagesLoadWithinBounds) {
  // The pages are objects 3 to 5, the dictionary without a stream is 6, the resources are 7, the
  // array naming itself is 8 and the font table is 9. Objects 77 and 99 do not exist.
  const std::string pdf = testpdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      // Contents naming the page itself, a missing object and a dictionary.
      "<< /Type /Page /Parent 2 0 R /Contents [3 0 R 99 0 R 6 0 R] /Resources 7 0 R >>",
      // An array that names itself.
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources << /Font 9 0 R /XObject 77 0 R >> >>",
      // Values cut short and of the wrong kind.
      "<< /Type /Page /Parent 2 0 R /Contents (text) /ArtBox [1 2] /PZ /Name /Resources (x) /AA << /O 5 0 R",
      "<< /Not /A /Stream >>",
      "<< /Font << /F1 7 0 R /F2 99 0 R >> /ProcSet 99 0 R >>",  // resources naming themselves
      "[8 0 R 8 0 R]",
      "<< /F1 << /Inline /Font >> /F2 9 0 R >>",
  });
  auto d = OpenPages("hostile.pdf", pdf);
  PdfPageCache cache(&d->doc);
  const PdfPageContent* p = nullptr;
  ASSERT_EQ(cache.Acquire(0, &p), 0);
  // Each reference gives a node even when its object is a page, is missing or has no stream data,
  // so the list keeps the length and order of the file.
  EXPECT_EQ(ContentNumbers(*p), (std::vector<int32_t>{3, 99, 6}));
  for (const PdfContentsNode& node : p->contents) EXPECT_EQ(Data(node), "");
  ASSERT_NE(p->resources, nullptr);
  ASSERT_EQ(cache.Acquire(1, &p), 0);
  EXPECT_EQ(ContentNumbers(*p), (std::vector<int32_t>{8, 8}));  // joined once, not followed again
  ASSERT_EQ(cache.Acquire(2, &p), 0);
  // A string is neither a reference nor an array, so it gives no nodes, and the load still
  // succeeds.
  EXPECT_TRUE(p->contents.empty());
  // An /ArtBox with two numbers instead of four is not taken over in part: its first value stays
  // unset as well.
  EXPECT_EQ(p->artBox[0].kind, PdfNumber::kUnset);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.Release(i), 0);
  // Resources that name themselves must not keep their own records alive, or the store would not
  // be empty after the last release.
  EXPECT_EQ(cache.store().size(), 0u);
}

TEST(PageWrite, PageObjectText) {
  auto d = OpenPages("write.pdf", PagesPdf());
  PdfPageCache cache(&d->doc);
  const PdfPageContent* a = nullptr;
  ASSERT_EQ(cache.Acquire(0, &a), 0);
  const auto out = vd::test::TestFolder() / testpdf::OwnName("page_out.txt");
  PdfFile output;
  PdfWriter writer;
  ASSERT_EQ(PdfWriterOpen(&writer, out.string(), "wb"), 0);
  PdfPage& page = *d->doc.catalog->pages.items[0];
  PdfObjRef parent;
  parent.number = 2;
  // The cache hands out const content while the writer takes it as non-const, hence the cast. The
  // page is still held here, so the content is valid during the write.
  ASSERT_EQ(PdfPageWrite(page, const_cast<PdfPageContent*>(a), &parent, &output, &writer), 0);
  // The writer is closed before the file is read back, so that buffered output has reached it.
  ASSERT_EQ(PdfWriterClose(&writer), 0);
  std::ifstream in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Some values differ from the source: /MediaBox comes from the page tree node, /Rotate -90
  // becomes -90 + 360 = 270, and the single /Contents reference is written as an array of one.
  for (const char* expected : {"3 0 obj", "/Type /Page", "/Parent 2 0 R", "/MediaBox [ 0 0 100 100 ]", "/Rotate 270",
                               "/Resources 12 0 R", "/Contents [ 8 0 R ]", "/ArtBox [ 1 2 3 4 ]",
                               "/LastModified (D:20200101120000)", "/PieceInfo << /App << /Private 18 0 R >> >>",
                               "/StructParents 0", "endobj"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
  EXPECT_EQ(text.find("/CropBox"), std::string::npos);  // the page gave none
}

// The decoded content of every page, read on one thread.
std::vector<std::string> ReadAll(PdfPageCache* cache, int32_t count) {
  std::vector<std::string> pages;
  for (int32_t i = 0; i < count; ++i) {
    const PdfPageContent* c = nullptr;
    EXPECT_EQ(cache->Acquire(i, &c), 0);
    std::string text;
    for (const PdfContentsNode& node : c->contents) {
      PdfDecoded decoded;
      PdfFilterDecode(node.stream.get(), &decoded);
      text.append(reinterpret_cast<const char*>(decoded.data()), decoded.size());
      // The decoded bytes are given back together with the stream they came from, so the text has
      // to be copied out before this.
      PdfFilterRelease(node.stream.get(), &decoded);
    }
    pages.push_back(text);
    // The nodes belong to the cached page, so the release comes after the last use of c.
    cache->Release(i);
  }
  return pages;
}

TEST(PageThreads, EightThreadsAcquireAndReleasePagesOfAnEncryptedDocument) {
  constexpr int32_t kPages = 12;
  // The second slot is the page tree node. It stays empty until the loop has collected the page
  // numbers for /Kids, but must exist now so that the pages start at object 3.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int32_t i = 0; i < kPages; ++i) {
    // Each page takes three objects: itself and two content streams. Page 5 is object 3 + 5 * 3 =
    // 18 with streams 19 and 20, and the font shared by the 12 pages follows them as 3 + 12 * 3 =
    // 39.
    const int32_t pageNumber = 3 + i * 3;
    kids += std::to_string(pageNumber) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents [" + std::to_string(pageNumber + 1) +
                      " 0 R " + std::to_string(pageNumber + 2) + " 0 R] /Resources << /Font << /F1 " +
                      std::to_string(3 + kPages * 3) + " 0 R >> >> /LastModified (D:2021010100000" +
                      std::to_string(i % 10) + ") >>");
    std::string body;
    for (int k = 0; k < 30; ++k) body += "BT (page " + std::to_string(i) + " line " + std::to_string(k) + ") Tj ET\n";
    objects.push_back(Stream("", body));
    objects.push_back(Stream("", "% tail of page " + std::to_string(i) + "\n"));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  const auto plain = testpdf::Write("threads_plain.pdf", testpdf::Build(objects));
  const auto encrypted = vd::test::TestFolder() / "threads_rc4.pdf";
  // Turning AES off at 128 bits selects RC4, which qpdf counts as weak and accepts only with
  // --allow-weak-crypto.
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", plain.string(), "--encrypt", "user", "owner", "128",
                                        "--use-aes=n", "--", encrypted.string()}));

  PdfDocument plainDoc;
  ASSERT_EQ(testpdf::Open(plain, "", &plainDoc), 0);
  PdfPageCache plainCache(&plainDoc);
  const std::vector<std::string> expected = ReadAll(&plainCache, kPages);
  // Makes sure the expected text was really decoded. Without this, two runs that both gave empty
  // pages would compare as equal.
  ASSERT_NE(expected[5].find("(page 5 line 29)"), std::string::npos);

  PdfDocument doc;
  ASSERT_EQ(testpdf::Open(encrypted, "user", &doc), 0);
  // Shows that the second document really is encrypted, so the comparisons below go through
  // decryption.
  ASSERT_NE(doc.file->security, nullptr);
  PdfPageCache cache(&doc);
  // ReadAll releases each page again, so the threads below start with nothing loaded and have to
  // load pages themselves.
  EXPECT_EQ(ReadAll(&cache, kPages), expected);  // decrypted, single thread

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Fixed seeds give each thread the same page sequence on each run. They start at 1 because
      // this generator replaces a seed of 0 by 1, which would make two threads walk the same
      // pages.
      std::minstd_rand random(static_cast<uint32_t>(t + 1));
      // 8 threads with 60 rounds make 480 acquires over 12 pages, so loads, shared uses and last
      // releases of a page can overlap.
      for (int round = 0; round < 60; ++round) {
        const int32_t index = static_cast<int32_t>(random() % kPages);
        const PdfPageContent* c = nullptr;
        if (cache.Acquire(index, &c) != 0) {
          ++mismatches;
          // Skips the release as well, since a release must match an acquire that succeeded.
          continue;
        }
        std::string text;
        for (const PdfContentsNode& node : c->contents) {
          PdfDecoded decoded;
          // Threads that hold the same page decode from the same stream object, each into a buffer
          // of its own.
          PdfFilterDecode(node.stream.get(), &decoded);
          text.append(reinterpret_cast<const char*>(decoded.data()), decoded.size());
          PdfFilterRelease(node.stream.get(), &decoded);
        }
        // The date string decrypted with the page's key (hexadecimal or literal).
        std::string date;
        PdfDecodeStringBytes(c->lastModified.value_or(""), &date);
        if (text != expected[static_cast<size_t>(index)] || date != "D:2021010100000" + std::to_string(index % 10)) {
          ++mismatches;
        }
        cache.Release(index);
      }
    });
  }
  // The threads use the cache, the counter and the expected text by reference, so they must have
  // ended before the results are read or these objects go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  // A count other than 0 would mean that an acquire or a release was lost between threads.
  for (int32_t i = 0; i < kPages; ++i) EXPECT_EQ(cache.UseCount(i), 0);
  EXPECT_EQ(cache.store().size(), 0u);
}

}  // namespace
}  // namespace folvex
