// The OCR settings' rules without a display: the language index <-> code
// table, what OK writes, the client form, and what the area button puts back.
#include "vorta3/app/dialogs/ocr_setting_dialog.h"

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using O = COCRSettingDialog;
using OcrSettingTest = dialog_testing::DialogTest;

// Checks both directions for each pair, then the fallbacks: an index outside the table gives code
// 3, and an unknown code gives index 2, the entry that code 3 belongs to.
TEST(OcrLanguageTable, IndexAndCodeGoBothWays) {
  const struct {
    int index, code;
  } pairs[] = {{0, 1}, {1, 2}, {2, 3}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {7, 4}, {8, 260}, {9, 128}, {10, 11}};
  for (const auto& p : pairs) {
    EXPECT_EQ(OcrLanguageCode(p.index), p.code) << p.index;
    EXPECT_EQ(OcrLanguageIndex(p.code), p.index) << p.code;
  }
  for (int index : {-1, 11, 1000}) EXPECT_EQ(OcrLanguageCode(index), 3) << index;
  // 256 and 12 lie close to the valid codes 260 and 11, so codes must match exactly and are not
  // rounded or masked.
  for (int code : {0, 5, 12, 256, -1}) EXPECT_EQ(OcrLanguageIndex(code), 2) << code;
}

// Follows a stored code through constructor, OnInitDialog and OnOK. For 11 the constructor finds
// index 10, OnInitDialog turns it into 0, and OK therefore writes code 1 over the stored 11.
TEST_F(OcrSettingTest, StoredCodesShowTheirEntryAndOkStoresTheCode) {
  const struct {
    int stored, shown, written;
  } cases[] = {
      {260, 8, 260},  // listed
      {5, 2, 3},      // unknown code: entry 2
      {11, 0, 1},     // a code no entry shows: the first entry
  };
  for (const auto& c : cases) {
    Store("OCRLanguage", c.stored);
    O dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.LanguageIndex(), c.shown) << c.stored;
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(Stored("OCRLanguage"), c.written) << c.stored;
    EXPECT_EQ(Stored("OCREnable"), 0);
  }
}

// With nothing stored, the constructor falls back to code 2, which is index 1, and to 0 for the
// check box.
TEST_F(OcrSettingTest, DefaultsAreEnglishAndOff) {
  O dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.LanguageIndex(), 1);
  EXPECT_FALSE(dialog.OcrOn());
}

// Language code 16 arrives as index 4; choosing index 7 must come back as code 4, along with the
// unit and area set by the callback.
TEST_F(OcrSettingTest, ClientFormHandsBackTheRecordAndWritesNothing) {
  const OCRSettings record{1, 2, 16, 10, 20, 300, 400};
  O dialog;
  dialog.SetClientParam(&record, true, false);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.LanguageIndex(), 4);
  dialog.OnSelectLanguage(7);
  dialog.OnCheck(false);
  dialog.OnArea([](int& unit, OcrArea& area, bool client) {
    EXPECT_TRUE(client);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(area.endY, 400);
    unit = 1;
    area = {1, 2, 3, 4};
    return true;
  });
  ASSERT_TRUE(dialog.OnOK());
  OCRSettings out = record;
  dialog.GetClientParam(&out);
  EXPECT_EQ(dialog.Confirmed(), 1);
  EXPECT_EQ(out, (OCRSettings{0, 1, 4, 1, 2, 3, 4}));
  // -12345 is what Stored gives for a name nobody has written, so it proves that OnOK left the
  // profile alone.
  EXPECT_EQ(Stored("OCRLanguage"), -12345);
  EXPECT_EQ(Stored("OCREnable"), -12345);

  O back;
  back.SetClientParam(&record, true, true);
  // The callback changes both arguments before it returns false, which shows that the dialog
  // handed out copies.
  back.OnArea([](int& unit, OcrArea& area, bool) {
    unit = 0;
    area = {};
    return false;  // cancelled: nothing taken
  });
  back.OnBack();
  back.GetClientParam(&out);
  EXPECT_EQ(back.Confirmed(), 0);
  EXPECT_EQ(out, record);
}

// The loaded area is saved again only after a successful load and a cancel. Status -1011 stands
// for a failed load.
TEST_F(OcrSettingTest, ACancelledAreaPutsTheLoadedAreaBackUnlessTheLoadFailed) {
  const struct {
    int loadStatus;
    bool confirmed;
    bool savedBack;
  } cases[] = {{0, false, true}, {0, true, false}, {-1011, false, false}};
  for (const auto& c : cases) {
    O dialog;
    bool saved = false;
    OcrArea savedArea;
    dialog.OnArea([&](int&, OcrArea& area, bool client) {
      EXPECT_FALSE(client);
      // After a failed load the callback sees a default area, whose endX is 0.
      EXPECT_EQ(area.endX, c.loadStatus < 0 ? 0 : 1200);
      area = {5, 5, 50, 50};
      return c.confirmed;
    },
                  [&](OcrArea& area) {
                    if (c.loadStatus >= 0) area = {0, 0, 1200, 2400};
                    return c.loadStatus;
                  },
                  [&](const OcrArea& area) {
                    saved = true;
                    savedArea = area;
                  });
    EXPECT_EQ(saved, c.savedBack) << c.loadStatus << c.confirmed;
    // endY must be the loaded 2400 and not the callback's 50.
    if (saved) {
      EXPECT_EQ(savedArea.endY, 2400);
    }
  }
}

// A null record is ignored in both directions, and the last call only has to return without
// touching it.
TEST_F(OcrSettingTest, ANullRecordLeavesTheProfileForm) {
  O dialog;
  dialog.SetClientParam(nullptr, true, true);
  EXPECT_FALSE(dialog.ClientMode());
  dialog.GetClientParam(nullptr);
}

}  // namespace
}  // namespace vorta3
