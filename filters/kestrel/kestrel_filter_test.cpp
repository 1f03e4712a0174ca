/*
 * Drives KestrelMain with a kit held in memory and looks at what comes out: tags, messages passed
 * on and the blocks given to the callbacks. The kit calls and callbacks are plain function
 * pointers without a context argument, so they reach their data through g_kit and g_received,
 * which the fixture must set before the first message. A test usually calls Page, which sends
 * start, data and end and lets scanner results in before the end. TakeBlock and TextsOf then turn
 * the blocks back into strings.
 */
#include "filters/kestrel/kestrel_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "filters/kestrel/kestrel_test_support.h"

namespace {

// A kit of one filter instance: tags in maps, passed-on messages recorded.
struct FakeKit {
  // The defined type of each tag; SetLong and GetPointer use it to refuse calls of the wrong kind.
  std::map<uint32_t, uint16_t> types;
  std::map<uint32_t, intptr_t> longs;
  std::map<uint32_t, std::string> texts;
  std::map<uint32_t, void*> pointers;
  void* user = nullptr;
  // Message ids in the order they were passed on, cut to their low 16 bits.
  std::vector<uint32_t> passed;
  int dataCalls = 0;
};
FakeKit* g_kit = nullptr;

// The handle is just the kit's address; the other fakes ignore it and use g_kit.
pix_status Enter(PixFilter*, uint32_t, intptr_t, intptr_t, PixTagHandle* tags, intptr_t) {
  *tags = reinterpret_cast<PixTagHandle>(g_kit);
  return PIX_OK;
}
pix_status Leave(PixFilter*, PixTagHandle) { return PIX_OK; }
pix_status PassOn(PixFilter*, uint32_t message, intptr_t, intptr_t) {
  g_kit->passed.push_back(message & 0xFFFF);
  return PIX_OK;
}
pix_status DataCall(PixTagHandle, uint32_t, intptr_t, intptr_t) {
  ++g_kit->dataCalls;
  return PIX_OK;
}
pix_status Define(PixTagHandle, int32_t, uint32_t tag, uint16_t type) {
  g_kit->types[tag] = type;
  return PIX_OK;
}
// A tag that was never set is an error and not 0, so a default given by the filter can apply.
pix_status GetLong(PixTagHandle, uint32_t tag, int32_t, intptr_t* v) {
  const auto it = g_kit->longs.find(tag);
  if (it == g_kit->longs.end()) return PIX_ERR_TAG_UNKNOWN;
  *v = it->second;
  return PIX_OK;
}
pix_status GetRational(PixTagHandle, uint32_t, int32_t, PixRational*) { return PIX_ERR_TAG_UNKNOWN; }
// The size counts the NUL and must be at least 1. With a size of 80, a text of 82 bytes is cut to
// 79, and the cut text stays in the buffer although PIX_ERR_BUFFER is returned.
pix_status GetText(PixTagHandle, uint32_t tag, size_t size, char* buffer) {
  const auto it = g_kit->texts.find(tag);
  if (it == g_kit->texts.end()) return PIX_ERR_TAG_UNKNOWN;
  const std::size_t n = std::min(size - 1, it->second.size());
  std::memcpy(buffer, it->second.data(), n);
  buffer[n] = '\0';
  return n < it->second.size() ? PIX_ERR_BUFFER : PIX_OK;
}
// Refuses to write a number into an address tag, so no integer can pass for a callback.
pix_status SetLong(PixTagHandle, uint32_t tag, int32_t, intptr_t v) {
  if (g_kit->types[tag] == PIX_TYPE_POINTER) return PIX_ERR_TAG_TYPE;
  g_kit->longs[tag] = v;
  return PIX_OK;
}
pix_status SetRational(PixTagHandle, uint32_t, int32_t, const PixRational*) { return PIX_OK; }
pix_status SetText(PixTagHandle, uint32_t tag, const char* text) {
  g_kit->texts[tag] = text;
  return PIX_OK;
}
void SetUser(PixFilter*, void* user) { g_kit->user = user; }
void* GetUser(PixFilter*) { return g_kit->user; }
// Works only on tags defined as addresses. An address that was never set reads as null with
// PIX_OK, because the map lookup inserts a null entry.
pix_status GetPointer(PixTagHandle, uint32_t tag, int32_t, void** v) {
  if (g_kit->types[tag] != PIX_TYPE_POINTER) return PIX_ERR_TAG_TYPE;
  *v = g_kit->pointers[tag];
  return PIX_OK;
}

// Filled by position, so the order must match the members of KitServices.
const vd::filters::KitServices kServices = {Enter,   Leave,       PassOn, DataCall, Define,
                                            GetLong, GetRational, GetText, SetLong, SetRational,
                                            SetText, SetUser,     GetUser};
const kestrel::KestrelKit kKit{&kServices, &GetPointer};

// What the program's callbacks received, block by block.
struct Received {
  std::vector<std::vector<uint8_t>> barcodes;  // empty vector: no block
  std::vector<std::vector<uint8_t>> texts;
};
Received* g_received = nullptr;

// Takes over a block as the program would, freeing it after the copy. The first eight bytes are
// the payload size, lowest byte first: 2C 01 followed by zeros gives 1, then 1 << 8 | 0x2C = 300.
// The size does not include these eight bytes.
std::vector<uint8_t> TakeBlock(void* handle) {
  if (handle == nullptr) return {};
  const auto* base = static_cast<const uint8_t*>(handle);
  uint64_t size = 0;
  for (int i = 7; i >= 0; --i) size = size << 8 | base[i];
  std::vector<uint8_t> bytes(base + 8, base + 8 + size);
  std::free(handle);
  return bytes;
}
// A null block is recorded as an empty vector, so the number of entries equals the number of
// calls.
void OnBarcodes(void* block) { g_received->barcodes.push_back(TakeBlock(block)); }
void OnTexts(void* block) { g_received->texts.push_back(TakeBlock(block)); }

// The texts of a barcode or text block, in block order.
std::vector<std::string> TextsOf(const std::vector<uint8_t>& block, std::size_t entryHeader) {
  std::vector<std::string> out;
  // Covers the empty vector that stands for no block; it has no count to read.
  if (block.size() < 4) return out;
  uint32_t n = 0;
  std::memcpy(&n, block.data(), 4);
  std::size_t at = 4;
  for (uint32_t k = 0; k < n; ++k) {
    // Skips the fixed part before each text, 12 bytes for a barcode and 4 for a text. With 12, the
    // first text starts at 4 + 12 = 16; "INV-0042" and its NUL take 9 bytes, so the next entry
    // starts at 25 and its text at 37.
    at += entryHeader;
    out.emplace_back(reinterpret_cast<const char*>(block.data()) + at);
    at += out.back().size() + 1;
  }
  return out;
}

// One loaded filter per test, with its own kit and its own record of received blocks.
class KestrelFilter : public ::testing::Test {
 protected:
  // The globals come first because the kit calls use them during the very first message, which
  // also creates the filter's object.
  void SetUp() override {
    g_kit = &kit_;
    g_received = &received_;
    Send(PIXMSG_DRVLOADED);
    Send(PIXMSG_DEFINETAGS);
  }
  // The end message must clear the user pointer, and it has to be sent while g_kit is still set.
  void TearDown() override {
    Send(PIXMSG_DRVEDRIVER);
    EXPECT_EQ(kit_.user, nullptr);
    g_kit = nullptr;
    g_received = nullptr;
  }
  pix_status Send(uint32_t message, intptr_t w = 0, intptr_t l = 0) {
    return kestrel::KestrelMain(kKit, filter_, message, w, l);
  }
  // Writes the addresses straight into the kit, as the program would set its tags. Tests of
  // missing callbacks leave this call out.
  void SetCallbacks() {
    kit_.pointers[TAG_KESTREL_BARCODE_CALLBACK] = reinterpret_cast<void*>(&OnBarcodes);
    kit_.pointers[TAG_KESTREL_TEXT_CALLBACK] = reinterpret_cast<void*>(&OnTexts);
  }
  // The kit puts a barcode's values into the tags before the message.
  pix_status ScannerBarcode(int type, int x, int y, const std::string& text) {
    kit_.longs[TAG_BARDATA_TYPE] = type;
    kit_.longs[TAG_BARDATA_XPOSITION] = x;
    kit_.longs[TAG_BARDATA_YPOSITION] = y;
    kit_.texts[TAG_BARDATA_TEXT] = text;
    return Send(PIXMSG_BARCODE);
  }
  pix_status ScannerText(const std::string& text) {
    kit_.texts[TAG_KESTREL_TEXT] = text;
    return Send(PIXMSG_TEXTDATA);
  }
  // beforeEnd runs between the image data and the page end, which is when scanner results arrive.
  // A failed ASSERT here leaves only this helper, not the calling test.
  void Page(const PixPageInfo& info, const std::vector<uint8_t>& bytes,
            const std::function<void()>& beforeEnd = [] {}) {
    ASSERT_EQ(Send(PIXMSG_DRVSDATA, 0, reinterpret_cast<intptr_t>(&info)), 0);
    ASSERT_EQ(Send(PIXMSG_DRVDATA, static_cast<intptr_t>(bytes.size()),
                   reinterpret_cast<intptr_t>(bytes.data())),
              0);
    beforeEnd();
    EXPECT_EQ(Send(PIXMSG_DRVEZONE, 0, reinterpret_cast<intptr_t>(&info)), 0);
  }

  FakeKit kit_;
  Received received_;
  // An opaque address for the kit calls; the fakes never look behind it.
  PixFilter* filter_ = reinterpret_cast<PixFilter*>(&kit_);
};

// 64 by 16 gray pixels of one byte each, all 255, which is white when black is zero: a page whose
// image holds no barcode.
const PixPageInfo kBlank = kestrel_test::PageInfo(64, 16, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
const std::vector<uint8_t> kBlankBytes(64 * 16, 255);

TEST_F(KestrelFilter, DefinesItsTagsWithAddressesAsAddresses) {
  EXPECT_EQ(kit_.types[TAG_BARDATA_TYPE], PIX_TYPE_SHORT);
  EXPECT_EQ(kit_.types[TAG_BARDATA_TEXT], PIX_TYPE_ASCII);
  EXPECT_EQ(kit_.types[TAG_BARDATA_XPOSITION], PIX_TYPE_LONG);
  EXPECT_EQ(kit_.types[TAG_KESTREL_BARCODE_CALLBACK], PIX_TYPE_POINTER);
  EXPECT_EQ(kit_.types[TAG_KESTREL_TEXT_CALLBACK], PIX_TYPE_POINTER);
  EXPECT_EQ(kit_.types[TAG_KESTREL_TEXT], PIX_TYPE_ASCII);
  EXPECT_EQ(kit_.types[TAG_KESTREL_STATUS], PIX_TYPE_LONG);
  EXPECT_EQ(kit_.longs[TAG_KESTREL_IMAGE_SEARCH], 1) << "searching is the default";
}

TEST_F(KestrelFilter, DeliversTheScannersResultsAtThePageEnd) {
  SetCallbacks();
  Page(kBlank, kBlankBytes, [&] {
    EXPECT_EQ(ScannerBarcode(6, 120, 300, "INV-0042"), 0);
    EXPECT_EQ(ScannerBarcode(2, 10, 20, "4901234567894"), 0);
    EXPECT_EQ(ScannerText("0001"), 0);
  });
  ASSERT_EQ(received_.barcodes.size(), 1u);
  EXPECT_EQ(TextsOf(received_.barcodes[0], 12),
            (std::vector<std::string>{"INV-0042", "4901234567894"}));
  ASSERT_EQ(received_.texts.size(), 1u);
  EXPECT_EQ(TextsOf(received_.texts[0], 4), std::vector<std::string>{"0001"});
  EXPECT_EQ(kit_.dataCalls, 1);
  EXPECT_EQ(kit_.longs[TAG_KESTREL_STATUS], 0);
  // Every page message went on down the chain.
  for (const uint32_t m : {PIXMSG_DRVSDATA, PIXMSG_DRVDATA, PIXMSG_BARCODE, PIXMSG_TEXTDATA,
                           PIXMSG_DRVEZONE}) {
    EXPECT_NE(std::find(kit_.passed.begin(), kit_.passed.end(), m), kit_.passed.end()) << m;
  }

  // The next page starts empty: no blocks, and the previous page's text,
  // still in the tag, is not taken for this page's.
  Page(kBlank, kBlankBytes);
  // The second page still produced one call to each callback, both with null.
  ASSERT_EQ(received_.barcodes.size(), 2u);
  EXPECT_TRUE(received_.barcodes[1].empty());
  ASSERT_EQ(received_.texts.size(), 2u);
  EXPECT_TRUE(received_.texts[1].empty());

  // A text put into the tag during the page, without its message, counts.
  Page(kBlank, kBlankBytes, [&] { kit_.texts[TAG_KESTREL_TEXT] = "late"; });
  EXPECT_EQ(TextsOf(received_.texts[2], 4), std::vector<std::string>{"late"});
}

// All three pages carry the same drawn barcode, so only the scanner's report and the search tag
// can explain the different results.
TEST_F(KestrelFilter, ReadsBarcodesFromThePageWhenTheScannerReportsNone) {
  SetCallbacks();
  const PixPageInfo page = kestrel_test::PageInfo(480, 300, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
  const auto bytes = kestrel_test::DrawPage(
      page, {{kestrel_test::Symbology::kCode39, "VORTA 42", 40, 60, 400, 100}});
  Page(page, bytes);
  ASSERT_EQ(received_.barcodes.size(), 1u);
  EXPECT_EQ(TextsOf(received_.barcodes[0], 12), std::vector<std::string>{"VORTA 42"});

  // A scanner that reports its own barcodes is believed: the image is not searched.
  Page(page, bytes, [&] { ScannerBarcode(3, 1, 2, "FROM SCANNER"); });
  EXPECT_EQ(TextsOf(received_.barcodes[1], 12), std::vector<std::string>{"FROM SCANNER"});

  // Nor is it when the program switched the search off.
  kit_.longs[TAG_KESTREL_IMAGE_SEARCH] = 0;
  Page(page, bytes);
  EXPECT_TRUE(received_.barcodes[2].empty());
}

TEST_F(KestrelFilter, AFailureNeverStopsThePageEnd) {
  // No callbacks set: the results cannot be delivered, the page still goes on.
  Page(kBlank, kBlankBytes, [&] { ScannerBarcode(6, 1, 1, "X"); });
  EXPECT_EQ(kit_.passed.back(), PIXMSG_DRVEZONE);
  // Both deliveries fail here, so the status holds even though the page end itself returned 0.
  EXPECT_EQ(kit_.longs[TAG_KESTREL_STATUS], PIX_ERR_PARAM);
  EXPECT_TRUE(received_.barcodes.empty());

  // Only the text callback missing: barcodes delivered, failure kept.
  kit_.pointers[TAG_KESTREL_BARCODE_CALLBACK] = reinterpret_cast<void*>(&OnBarcodes);
  Page(kBlank, kBlankBytes, [&] { ScannerBarcode(6, 1, 1, "Y"); });
  EXPECT_EQ(kit_.passed.back(), PIXMSG_DRVEZONE);
  EXPECT_EQ(kit_.longs[TAG_KESTREL_STATUS], PIX_ERR_PARAM);
  ASSERT_EQ(received_.barcodes.size(), 1u);
  EXPECT_EQ(TextsOf(received_.barcodes[0], 12), std::vector<std::string>{"Y"});
}

TEST_F(KestrelFilter, LongTextsAreCutBetweenCharacters) {
  SetCallbacks();
  // 78 bytes and a three-byte character: the tag read stops after 79 bytes,
  // inside the character, which then goes whole.
  const std::string text = std::string(78, 'a') + "\xE6\x97\xA5" + "b";
  Page(kBlank, kBlankBytes, [&] {
    ScannerBarcode(6, 0, 0, text);
    ScannerText(text);
  });
  // Barcodes and texts are read into buffers of the same size, so both are cut at the same place.
  EXPECT_EQ(TextsOf(received_.barcodes[0], 12), std::vector<std::string>{std::string(78, 'a')});
  EXPECT_EQ(TextsOf(received_.texts[0], 4), std::vector<std::string>{std::string(78, 'a')});
}

TEST_F(KestrelFilter, BadPageMessagesAreHarmless) {
  SetCallbacks();
  EXPECT_EQ(Send(PIXMSG_DRVSDATA, 0, 0), 0) << "a page start without its page";
  EXPECT_EQ(Send(PIXMSG_DRVDATA, 0, 0), 0);
  EXPECT_EQ(Send(PIXMSG_DRVEZONE, 0, 0), 0);
  // The page end without a page description still made its one barcode call.
  EXPECT_EQ(received_.barcodes.size(), 1u);
  // Messages before the filter's object exists, or after it ended, still pass.
  Send(PIXMSG_DRVEDRIVER);
  // A page end does not create an object, so this message runs with none.
  EXPECT_EQ(Send(PIXMSG_DRVEZONE, 0, 0), 0);
  // Loads the filter again so that TearDown has an object to end, as in the other tests.
  Send(PIXMSG_DRVLOADED);
}

}  // namespace
