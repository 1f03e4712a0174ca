// The naming-schema rules: the example name at a fixed time, one text item
// at a time, the counter's limits (618) and a name without any item (619),
// what OK stores in the profile form and hands back in the job form.
#include "vorta3/app/dialogs/naming_schema_dialog.h"

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;

class NamingSchemaDialogTest : public DialogTest {
 protected:
  // The parts of the time all differ, so a swapped or dropped part would show in the expected
  // 20261217090807006.
  vd::platform::FixedClock clock_{vd::platform::LocalTime{2026, 12, 17, 9, 8, 7, 6}};
};

// Relies on a profile without schema values, so the constructor's defaults are what is shown and
// then stored: flag 256 is 0x100, the counter alone.
TEST_F(NamingSchemaDialogTest, DefaultsGiveACounterOfFourDigits) {
  CNamingSchemaDialog dialog("/any/folder/doc.tif");
  dialog.SetClock(&clock_);
  dialog.OnInitDialog(true, true);
  EXPECT_TRUE(dialog.Checked(kSchemaCounter));
  EXPECT_EQ(dialog.Example(), "doc0001.tif");
  ASSERT_EQ(dialog.OnOK(), 0);
  EXPECT_EQ(Stored("SCHEMAFLAG"), 256);
  EXPECT_EQ(Stored("SCHEMAFIGURE"), 4);
  EXPECT_EQ(Stored("SCHEMASTART"), 1);
  EXPECT_EQ(Stored("SCHEMASTEP"), 1);
  EXPECT_EQ(Stored("SCHEMARESET"), 1);
}

// Each row checks one way of building the name. Start 12345 with 4 digits keeps the last four,
// 2345, though OnOK() would refuse it. Output 2 adds "Sec" after the title and output 1 adds
// "Pri". Rows without the 0x100 bit ignore digits and start.
TEST_F(NamingSchemaDialogTest, ExampleFollowsTheItems) {
  struct Case {
    int flags;
    const char* digits;
    const char* start;
    int output;
    const char* example;
  } const cases[] = {
      {0x100, "4", "12345", 0, "doc2345.tif"},
      {0x100, "6", "7", 2, "docSec000007.tif"},
      // Names never hold double quotes: the schema makes the stand-ins' quotes blanks.
      {0x101, "2", "3", 1, "docPri BarcodeText 03.tif"},
      {0x082, "4", "1", 0, "doc OcrText 20261217090807006.tif"},
      {0x07C, "4", "1", 0, "doc ImprintText FronBina300DRed.tif"},
      {0x108, "1", "5", 0, "docFron5.tif"},
  };
  for (const Case& c : cases) {
    // The record's own 4 digits and start of 1 are replaced by the row's texts below.
    CNamingSchemaDialog dialog(SchemaSetting{1, c.flags, 4, 1, 1, 1}, "out/doc.tif", c.output);
    dialog.SetClock(&clock_);
    dialog.OnInitDialog(true, true);
    dialog.SetDigitsText(c.digits);
    dialog.SetStartText(c.start);
    EXPECT_EQ(dialog.Example(), c.example) << std::hex << c.flags;
  }
}

TEST_F(NamingSchemaDialogTest, OneTextItemAtATime) {
  // 0x007 sets all three text items at once, a state that clicking can't produce.
  CNamingSchemaDialog dialog(SchemaSetting{0, 0x007, 4, 1, 1, 1}, "doc.tif", 0);
  dialog.OnInitDialog(true, true);
  EXPECT_TRUE(dialog.Checked(kSchemaBarcode)) << "barcode wins";
  EXPECT_FALSE(dialog.Checked(kSchemaOcr));
  EXPECT_FALSE(dialog.Checked(kSchemaImprint));
  EXPECT_FALSE(dialog.Checked(kSchemaCounter)) << "a text item is enough";
  dialog.OnCheck(kSchemaOcr, true);
  EXPECT_FALSE(dialog.Checked(kSchemaBarcode));
  ASSERT_EQ(dialog.OnOK(), 0);
  // Enable starts at 7 and the rest at 0, so the checks can tell which fields GetSchema() writes.
  SchemaSetting out{7, 0, 0, 0, 0, 0};
  dialog.GetSchema(out);
  EXPECT_EQ(out.dwFlag, kSchemaOcr);
  EXPECT_EQ(out.Enable, 7) << "Enable is the caller's";
  EXPECT_EQ(Stored("SCHEMAFLAG"), -12345) << "the job form writes nothing";

  // 0x005 asks for barcode and imprint, and this scanner has neither, so no text item is left.
  CNamingSchemaDialog scannerWithout(SchemaSetting{0, 0x005, 4, 1, 1, 1}, "doc.tif", 0);
  scannerWithout.OnInitDialog(false, false);
  EXPECT_FALSE(scannerWithout.Checked(kSchemaBarcode));
  EXPECT_FALSE(scannerWithout.Enabled(kSchemaImprint));
  EXPECT_TRUE(scannerWithout.Checked(kSchemaCounter)) << "nothing else names the file";
  scannerWithout.OnCheck(kSchemaBarcode, true);
  EXPECT_FALSE(scannerWithout.Checked(kSchemaBarcode)) << "a disabled box stays clear";
}

// Each row changes one thing near a limit. For 4 digits the limit is 9999, so 9999 passes and
// 10000 fails, for start, step and reset alike. An empty digits, start or reset edit, a minus sign
// and a letter are refused with the same message.
TEST_F(NamingSchemaDialogTest, CounterValuesMustFitTheirDigits) {
  struct Case {
    const char *digits, *start, *step, *reset;
    int result;
  } const cases[] = {
      {"4", "12345", "1", "1", 618}, {"4", "9999", "9999", "9999", 0}, {"4", "1", "10000", "1", 618},
      {"4", "1", "1", "10000", 618}, {"", "1", "1", "1", 618},         {"4", "", "1", "1", 618},
      {"4", "1", "1", "", 618},      {"9", "999999999", "1", "1", 0},  {"0", "0", "1", "0", 618},
      {"4", "-1", "1", "1", 618},    {"x", "1", "1", "1", 618},
  };
  for (const Case& c : cases) {
    CNamingSchemaDialog dialog("doc.tif");
    dialog.OnInitDialog(true, true);
    dialog.SetDigitsText(c.digits);
    dialog.SetStartText(c.start);
    dialog.SetStepText(c.step);
    dialog.SetResetText(c.reset);
    // Accepted rows leave their values in the profile for the rows after them, so a refusal is
    // compared with the value just before it.
    const int before = Stored("SCHEMASTART");
    EXPECT_EQ(dialog.OnOK(), c.result) << c.digits << " " << c.start << " " << c.step << " " << c.reset;
    if (c.result != 0) {
      EXPECT_EQ(Stored("SCHEMASTART"), before) << "a refused OK stores nothing";
    }
  }
  // The row with 9 digits is the last one accepted, so its start is what remains.
  EXPECT_EQ(Stored("SCHEMASTART"), 999999999);
}

TEST_F(NamingSchemaDialogTest, StepOfNothingOrZeroBecomesOne) {
  CNamingSchemaDialog dialog("doc.tif");
  // "00" shows that the step is judged by its number and not by its text.
  for (const char* text : {"", "0", "00"}) {
    dialog.SetStepText(text);
    EXPECT_EQ(dialog.StepText(), "1") << text;
  }
  dialog.SetStepText("5");
  EXPECT_EQ(dialog.StepText(), "5");
}

TEST_F(NamingSchemaDialogTest, NameWithoutAnyItemSwitchesTheCounterOn) {
  // 0x008 is the side alone, which doesn't count as enough to name a file, so OnInitDialog()
  // switches the counter on and the test has to clear it again.
  Store("SCHEMAFLAG", 0x008);
  CNamingSchemaDialog dialog("doc.tif");
  dialog.OnInitDialog(true, true);
  dialog.OnCheck(kSchemaCounter, false);
  dialog.OnCheck(kSchemaContinue, true);
  EXPECT_FALSE(dialog.Checked(kSchemaContinue)) << "keep goes with the counter";
  EXPECT_EQ(dialog.OnOK(), 619);
  EXPECT_TRUE(dialog.Checked(kSchemaCounter));
  EXPECT_EQ(Stored("SCHEMAFLAG"), 0x008);
  dialog.OnCheck(kSchemaContinue, true);
  ASSERT_EQ(dialog.OnOK(), 0);
  // 0x308 is the side 0x008, the counter 0x100 that the refused OK switched on, and the keep flag
  // 0x200.
  EXPECT_EQ(Stored("SCHEMAFLAG"), 0x308);
}

}  // namespace
}  // namespace vorta3
