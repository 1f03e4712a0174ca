/*
 * Checks TagStore through its public calls: typed values, per-qualifier values, choices, the
 * read-only mark, and saving to and restoring from an INI section. Each test builds its own store
 * and defines a tag before setting it or giving it choices. The INI tests write into the test
 * folder and check the values afterwards, since a skipped line shows up as an unchanged value and
 * not as a status.
 */
#include "imagingkit/tag_store.h"
#include "testing/files.h"
#include "testing/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>


namespace vd::pixkit {
namespace {

// The refused calls sit between the definitions and the last reads, so the closing check on "out"
// also shows that a refused SetText leaves the old text alone.
TEST(TagStore, ValuesKeepTheirTypeAndPointersStayApart) {
  TagStore t;
  ASSERT_EQ(t.DefineLong(256, 2544), PIX_OK);
  ASSERT_EQ(t.DefineRational(282, {300, 1}), PIX_OK);
  ASSERT_EQ(t.DefineText(1664, "out"), PIX_OK);
  ASSERT_EQ(t.DefinePointer(1299), PIX_OK);

  intptr_t v = 0;
  EXPECT_EQ(t.GetLong(256, 0, v), PIX_OK);
  EXPECT_EQ(v, 2544);
  // A 64-bit value survives whole.
  EXPECT_EQ(t.SetLong(256, 0, intptr_t{1} << 40), PIX_OK);
  EXPECT_EQ(t.GetLong(256, 0, v), PIX_OK);
  EXPECT_EQ(v, intptr_t{1} << 40);

  struct Case {
    const char* what;
    pix_status status;
    pix_status expected;
  };
  int target = 0;
  void* p = nullptr;
  PixRational r{};
  std::string s;
  // The calls run here, in list order, while the array is initialised; the loop below compares the
  // statuses they returned.
  const Case cases[] = {
      {"a number cannot become an address", t.SetLong(1299, 0, 0x7fff1234), PIX_ERR_TAG_TYPE},
      {"an address cannot be read as a number", t.GetLong(1299, 0, v), PIX_ERR_TAG_TYPE},
      {"a number tag holds no address", t.SetPointer(256, 0, &target), PIX_ERR_TAG_TYPE},
      {"text is not a rational", t.GetRational(1664, 0, r), PIX_ERR_TAG_TYPE},
      {"rational is not text", t.GetText(282, s), PIX_ERR_TAG_TYPE},
      {"unknown tag", t.GetLong(999, 0, v), PIX_ERR_TAG_UNKNOWN},
      {"tag 0 is not a tag", t.Define(0, PIX_TYPE_LONG), PIX_ERR_PARAM},
      {"unknown type", t.Define(300, 77), PIX_ERR_PARAM},
      {"text past the limit", t.SetText(1664, std::string(PIX_TEXT_MAX + 1, 'x')), PIX_ERR_PARAM},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;

  EXPECT_EQ(t.SetPointer(1299, 0, &target), PIX_OK);
  EXPECT_EQ(t.GetPointer(1299, 0, p), PIX_OK);
  EXPECT_EQ(p, &target);
  EXPECT_EQ(t.GetText(1664, s), PIX_OK);
  EXPECT_EQ(s, "out");
}

// Qualifier 2 gets its own 6 while -1, which was not set, reads the plain value 1. SetDefault
// drops the 6 as well, so qualifier 2 reads 1 again afterwards.
TEST(TagStore, QualifiersHoldPerStreamValuesAndFallBackToPlain) {
  TagStore t;
  ASSERT_EQ(t.DefineLong(259, 1), PIX_OK);
  ASSERT_EQ(t.SetLong(259, 2, 6), PIX_OK);
  intptr_t v = 0;
  EXPECT_EQ(t.GetLong(259, 2, v), PIX_OK);
  EXPECT_EQ(v, 6);
  EXPECT_EQ(t.GetLong(259, -1, v), PIX_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(t.SetDefault(259), PIX_OK);
  EXPECT_EQ(t.GetLong(259, 2, v), PIX_OK);
  EXPECT_EQ(v, 1);
}

TEST(TagStore, ChoicesBindValuesAndDescribeThemselves) {
  TagStore t;
  ASSERT_EQ(t.DefineLong(1282, 128), PIX_OK);
  // The default 128 is not a multiple of 10, yet setting the range succeeds: the value already
  // held does not have to fit the new choices.
  ASSERT_EQ(t.SetChoiceRange(1282, 0, 250, 10), PIX_OK);
  ASSERT_EQ(t.DefineLong(258, 1, PIX_TYPE_SHORT), PIX_OK);
  ASSERT_EQ(t.SetChoiceList(258, {1, 8}), PIX_OK);

  struct Case {
    uint16_t tag;
    intptr_t value;
    pix_status expected;
  };
  // With minimum 0 and step 10, 120 is twelve steps up and passes; 125 falls between steps, 260 is
  // on a step but past 250, and -10 lies below 0. 70000 is neither in the list nor within 16 bits.
  const Case cases[] = {
      {1282, 0, PIX_OK},          {1282, 250, PIX_OK},          {1282, 120, PIX_OK},
      {1282, 125, PIX_ERR_TAG_VALUE}, {1282, 260, PIX_ERR_TAG_VALUE}, {1282, -10, PIX_ERR_TAG_VALUE},
      {258, 8, PIX_OK},           {258, 4, PIX_ERR_TAG_VALUE},  {258, 70000, PIX_ERR_TAG_VALUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.SetLong(c.tag, 0, c.value), c.expected) << c.tag << "=" << c.value;

  uint16_t count = 0;
  uint32_t flags = 0;
  intptr_t v = 0;
  EXPECT_EQ(t.ChoiceCount(1282, count), PIX_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(t.ChoiceFlags(1282, flags), PIX_OK);
  EXPECT_EQ(flags, PIX_CHOICE_RANGE);
  EXPECT_EQ(t.ChoiceLong(1282, PIX_CHOICE_MAX, v), PIX_OK);
  EXPECT_EQ(v, 250);
  EXPECT_EQ(t.ChoiceLong(1282, PIX_CHOICE_STEP, v), PIX_OK);
  EXPECT_EQ(v, 10);
  EXPECT_EQ(t.ChoiceCount(258, count), PIX_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(t.ChoiceFlags(258, flags), PIX_OK);
  EXPECT_EQ(flags, PIX_CHOICE_LIST);
  // List choices count from 0, so choice 1 of {1, 8} is 8 and choice 2 is past the end.
  EXPECT_EQ(t.ChoiceLong(258, 1, v), PIX_OK);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(t.ChoiceLong(258, 2, v), PIX_ERR_PARAM);
  EXPECT_EQ(t.ChoiceLong(258, -1, v), PIX_ERR_PARAM);

  // For a tag without choices the count is an error, while the flags call succeeds with 0.
  ASSERT_EQ(t.DefineLong(1803, 0), PIX_OK);
  EXPECT_EQ(t.ChoiceCount(1803, count), PIX_ERR_NO_CHOICES);
  EXPECT_EQ(t.ChoiceFlags(1803, flags), PIX_OK);
  EXPECT_EQ(flags, 0u);
}

TEST(TagStore, ReadOnlyTagsRefuseSetsButTakeStores) {
  TagStore t;
  ASSERT_EQ(t.DefineLong(1448, 0), PIX_OK);
  ASSERT_EQ(t.SetReadOnly(1448, true), PIX_OK);
  EXPECT_EQ(t.SetLong(1448, 0, 1), PIX_ERR_TAG_READONLY);
  EXPECT_EQ(t.StoreLong(1448, 0, 1), PIX_OK);
  intptr_t v = 0;
  EXPECT_EQ(t.GetLong(1448, 0, v), PIX_OK);
  EXPECT_EQ(v, 1);
}

TEST(TagStoreIni, SavedTagsComeBackAndAddressesAreNeverWritten) {
  const auto ini = vd::test::TestFolder() / "roundtrip.ini";
  std::filesystem::remove(ini);
  TagStore a;
  a.DefineLong(258, 1, PIX_TYPE_SHORT);
  a.DefineRational(282, {300, 1});
  a.DefineText(1664, "name with = sign");
  a.DefinePointer(1299);
  int target = 0;
  a.SetLong(258, 0, 8);
  a.SetLong(258, 2, 1);
  a.SetRational(282, 0, {600, 2});
  a.SetPointer(1299, 0, &target);
  ASSERT_EQ(a.SaveToIni(ini.string(), "test:0"), PIX_OK);
  // The search covers the whole file, so no other value or name saved here may contain the digits
  // 1299.
  EXPECT_EQ(vd::test::ReadFile(ini).find("1299"), std::string::npos);

  TagStore b;
  b.DefineLong(258, 1, PIX_TYPE_SHORT);
  b.DefineRational(282, {300, 1});
  b.DefineText(1664, "");
  b.DefinePointer(1299);
  // The name differs in case from the saved one. The file has no Common section to fall back to,
  // so success means that section names match regardless of case.
  ASSERT_EQ(b.RestoreFromIni(ini.string(), "TEST:0"), PIX_OK);
  intptr_t v = 0;
  PixRational r{};
  std::string s;
  // Starts non-null so that the last check proves GetPointer wrote the null.
  void* p = &target;
  EXPECT_EQ(b.GetLong(258, 0, v), PIX_OK);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(b.GetLong(258, 2, v), PIX_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(b.GetRational(282, 0, r), PIX_OK);
  EXPECT_EQ(r.numerator, 600);
  EXPECT_EQ(r.denominator, 2);
  EXPECT_EQ(b.GetText(1664, s), PIX_OK);
  EXPECT_EQ(s, "name with = sign");
  EXPECT_EQ(b.GetPointer(1299, 0, p), PIX_OK);
  EXPECT_EQ(p, nullptr);
}

TEST(TagStoreIni, BadLinesAreSkippedAndNothingElseIsLost) {
  const auto ini = vd::test::TestFolder() / "bad.ini";
  {
    std::ofstream out(ini, std::ios::binary);
    out << "[Common]\r\n258=8\r\n"
           "[dev]\r\n"
           "258=4\r\n"          // not among the choices
           "282=abc\r\n"        // not a rational
           "1282=99999999999999999999999\r\n"  // does not fit
           "x=1\r\n"            // not a tag
           "0=5\r\n"            // tag 0
           "9999=5\r\n"         // not defined
           "1282=200\r\n";
  }
  const std::string before = vd::test::ReadFile(ini);
  TagStore t;
  t.DefineLong(258, 1, PIX_TYPE_SHORT);
  t.SetChoiceList(258, {1, 8});
  t.DefineRational(282, {300, 1});
  t.DefineLong(1282, 128);
  // Section dev exists, so the 8 under Common is not used: 258 stays at 1 because 4 is refused,
  // and 1282 ends at 200 because the oversized line before it does not stop the loop.
  ASSERT_EQ(t.RestoreFromIni(ini.string(), "dev"), PIX_OK);
  intptr_t v = 0;
  PixRational r{};
  EXPECT_EQ(t.GetLong(258, 0, v), PIX_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(t.GetRational(282, 0, r), PIX_OK);
  EXPECT_EQ(r.numerator, 300);
  EXPECT_EQ(t.GetLong(1282, 0, v), PIX_OK);
  EXPECT_EQ(v, 200);
  EXPECT_EQ(vd::test::ReadFile(ini), before);  // reading never rewrites

  // A missing section falls back to "Common"; neither present is an error.
  ASSERT_EQ(t.RestoreFromIni(ini.string(), "other"), PIX_OK);
  EXPECT_EQ(t.GetLong(258, 0, v), PIX_OK);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(t.RestoreFromIni((vd::test::TestFolder() / "missing.ini").string(), "dev"), PIX_ERR_NOTFOUND);
}

}  // namespace
}  // namespace vd::pixkit
