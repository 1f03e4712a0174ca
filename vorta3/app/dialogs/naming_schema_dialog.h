// The naming schema of output files: which items make up each file's name
// (a text read from the page, the time, side, reading mode, resolution,
// drop-out colour and a counter), the counter's digits, start, step and
// reset, and an example name composed by the naming schema itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "vorta3/services/pages/schema_setting.h"

namespace vorta3 {

class CNamingSchemaDialog {
 public:
  // Check boxes by the flag they stand for, and the counter's edits.
  static constexpr int kBarcodeCheck = 1356, kOcrCheck = 1223, kImprintCheck = 1224, kSideCheck = 1225,
                       kResolutionCheck = 1226, kImageTypeCheck = 1227, kDropOutCheck = 1228, kDateTimeCheck = 1229,
                       kCounterCheck = 1230, kKeepCheck = 1462;
  static constexpr int kDigitsEdit = 1359, kStartEdit = 1326, kStepEdit = 1327, kResetEdit = 1465,
                       kExampleEdit = 1421;
  static constexpr int kDigitsLabel = 1358, kStartLabel = 1357, kStepLabel = 1360, kResetLabel = 1464,
                       kExampleLabel = 1410;
  static constexpr int kCaptionText = 604, kTooLargeText = 618, kNothingChosenText = 619;
  // The edits' lengths: one digit, and start and step up to 9 and 8 digits.
  static constexpr int kDigitsChars = 1, kStartChars = 9, kStepChars = 8, kResetChars = 9;

  struct CheckBox {
    int id, flag, text;
  };
  static constexpr CheckBox kChecks[] = {
      {kBarcodeCheck, kSchemaBarcode, 606},       {kOcrCheck, kSchemaOcr, 607},
      {kImprintCheck, kSchemaImprint, 608},       {kSideCheck, kSchemaSide, 609},
      {kResolutionCheck, kSchemaResolution, 610}, {kImageTypeCheck, kSchemaImageType, 751},
      {kDropOutCheck, kSchemaDropOut, 612},       {kDateTimeCheck, kSchemaDateTime, 758},
      {kCounterCheck, kSchemaCounter, 614},       {kKeepCheck, kSchemaContinue, 755},
  };

  CNamingSchemaDialog(std::string_view exampleName);  // profile form
  CNamingSchemaDialog(const SchemaSetting& schema, std::string_view exampleName, int output);  // job form

  // The clock of the example's time stamp.
  void SetClock(const vd::platform::Clock* clock) { clock_ = clock; }

  // Items the loaded scanner cannot give are cleared and disabled; without
  // a text item or the time the counter is switched on.
  void OnInitDialog(bool barcodeSupported, bool imprinterSupported);
  bool Checked(int flag) const { return (checks_ & flag) != 0; }
  bool Enabled(int flag) const;
  // A check box clicked: a text item switched on clears the other two.
  void OnCheck(int flag, bool on);

  void SetDigitsText(std::string text) { digitsText_ = std::move(text); }
  void SetStartText(std::string text) { startText_ = std::move(text); }
  // A step of 0 (or nothing) becomes 1.
  void SetStepText(std::string text);
  void SetResetText(std::string text) { resetText_ = std::move(text); }
  const std::string& DigitsText() const { return digitsText_; }
  const std::string& StartText() const { return startText_; }
  const std::string& StepText() const { return stepText_; }
  const std::string& ResetText() const { return resetText_; }

  // The name a file would get with the items chosen now.
  std::string Example() const;

  // 0 when the dialog closes; else the number of the message to show while
  // it stays open (618 a counter value too large for its digits, 619 no
  // item chosen: the counter is switched on), or -1 when the profile
  // refused the values.
  int OnOK();
  // Flags, digits, start, step and reset into the record; its Enable stays.
  void GetSchema(SchemaSetting& out) const;

 private:
  int TextItem() const;
  void FillEdits();
  int checks_ = 0;
  std::string digitsText_, startText_, stepText_, resetText_;
  SchemaSetting values_{};
  bool profileForm_ = false;
  bool barcodeSupported_ = true, imprinterSupported_ = true;
  std::string title_, extension_, streamSuffix_;
  const vd::platform::Clock* clock_ = &vd::platform::SystemClock();
};

}  // namespace vorta3
