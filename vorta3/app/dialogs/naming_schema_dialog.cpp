/*
 * Keeps the choices of the naming schema dialog and decides which of them are valid, without any
 * widgets. The profile form loads its values from the profile and writes them back on OK, while
 * the job form starts from a caller's record and leaves the profile alone. OnInitDialog() turns
 * the stored flags into check states, the setters hold the counter's values as text, and OnOK()
 * parses and checks them before they reach values_. GetSchema() reads values_, so it must follow
 * an accepted OnOK() to hand out the edits.
 */
#include "vorta3/app/dialogs/naming_schema_dialog.h"

#include <optional>

#include "platform/decimal_text.h"
#include "platform/profile.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/pages/naming_schema.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

constexpr int kTextItems = kSchemaBarcode | kSchemaOcr | kSchemaImprint;
constexpr int kPageItems = kSchemaSide | kSchemaResolution | kSchemaImageType | kSchemaDropOut | kSchemaDateTime;
// Nine digits give at most 999999999, which still fits an int; ten would not.
constexpr int kMaxDigits = 9;

// Barcode wins over OCR and OCR over the imprinter.
int FirstTextItem(int flags) {
  // The order of this list is the priority: flags with both OCR and imprint give OCR.
  for (int item : {kSchemaBarcode, kSchemaOcr, kSchemaImprint})
    if ((flags & item) != 0) return item;
  return 0;
}

// Text that isn't a number, an empty edit included, and negative numbers give nullopt, which
// callers must tell apart from a real 0.
std::optional<int> Count(const std::string& text) {
  const auto value = vd::platform::ParseDecimal<int>(text);
  if (!value || *value < 0) return std::nullopt;
  return value;
}

// The example's stand-ins for what only a scanned page tells: its side,
// reading mode and drop-out colour.
constexpr int kExampleSideFace = 0, kExampleImageType = 0x1100, kExampleDropOut = 1, kExampleResolution = 300;
std::string ExampleWord(int textNumber) {
  switch (textNumber) {
    case 447: return "Fron";
    case 434: return "Bina";
    case 441: return "DRed";
    default: return {};
  }
}

}  // namespace

// The values follow the field order of SchemaSetting, with Enable first as 0. The numbers after
// the keys apply when the profile has no entry. A path such as "/any/folder/doc.tif" leaves title
// "doc" and extension "tif".
CNamingSchemaDialog::CNamingSchemaDialog(std::string_view exampleName)
    : values_{0,
              GetProfileInt("General", "SCHEMAFLAG", 256),
              GetProfileInt("General", "SCHEMAFIGURE", 4),
              GetProfileInt("General", "SCHEMASTART", 1),
              GetProfileInt("General", "SCHEMASTEP", 1),
              GetProfileInt("General", "SCHEMARESET", 1)},
      profileForm_(true),
      title_(RemoveFileExtension(GetFileNameFromPath(exampleName))),
      extension_(GetFileExtension(GetFileNameFromPath(exampleName))) {
  FillEdits();
}

CNamingSchemaDialog::CNamingSchemaDialog(const SchemaSetting& schema, std::string_view exampleName, int output)
    : CNamingSchemaDialog(exampleName) {
  // The delegated constructor was needed for title and extension, but it also filled values and
  // edits from the profile. Both are replaced here, and clearing profileForm_ keeps OnOK() from
  // writing the profile.
  values_ = schema;
  profileForm_ = false;
  streamSuffix_ = output == 1 ? "Pri" : output == 2 ? "Sec" : "";
  FillEdits();
}

void CNamingSchemaDialog::FillEdits() {
  digitsText_ = std::to_string(values_.Figure);
  startText_ = std::to_string(values_.Start);
  stepText_ = std::to_string(values_.Step);
  resetText_ = std::to_string(values_.Reset);
}

void CNamingSchemaDialog::OnInitDialog(bool barcodeSupported, bool imprinterSupported) {
  const int flags = values_.dwFlag;
  checks_ = FirstTextItem(flags) | (flags & (kPageItems | kSchemaCounter | kSchemaContinue));
  barcodeSupported_ = barcodeSupported;
  imprinterSupported_ = imprinterSupported;
  // This comes after the choice of one text item, so a cleared barcode doesn't bring back a lower
  // one. Flags 0x005 without barcode support lose both text items and fall through to the counter
  // below.
  if (!barcodeSupported_) checks_ &= ~kSchemaBarcode;
  if (!imprinterSupported_) checks_ &= ~kSchemaImprint;
  if ((checks_ & (kTextItems | kSchemaDateTime)) == 0) checks_ |= kSchemaCounter;
}

bool CNamingSchemaDialog::Enabled(int flag) const {
  if (flag == kSchemaBarcode) return barcodeSupported_;
  if (flag == kSchemaImprint) return imprinterSupported_;
  if (flag == kSchemaContinue) return Checked(kSchemaCounter);
  return true;
}

void CNamingSchemaDialog::OnCheck(int flag, bool on) {
  if (!Enabled(flag)) return;
  // All three text items are cleared first, and the next line sets the one clicked.
  if (on && (flag & kTextItems) != 0) checks_ &= ~kTextItems;
  checks_ = on ? (checks_ | flag) : (checks_ & ~flag);
}

void CNamingSchemaDialog::SetStepText(std::string text) {
  const auto step = Count(text);
  stepText_ = !step || *step == 0 ? "1" : std::move(text);
}

int CNamingSchemaDialog::TextItem() const { return FirstTextItem(checks_); }

std::string CNamingSchemaDialog::Example() const {
  // Composed by the naming schema of the scans, so the example is the name
  // a scan gives its first file.
  CNamingSchema schema;
  schema.SetClock(clock_);
  schema.SetTextSource(ExampleWord);
  // Works on a copy, so showing an example never changes what OK would store.
  SchemaSetting shown = values_;
  shown.dwFlag = TextItem() | (checks_ & (kPageItems | kSchemaCounter));
  // An empty or unreadable edit counts as 0 here, so there is an example even while the user is
  // still typing.
  shown.Figure = Count(digitsText_).value_or(0);
  shown.Start = Count(startText_).value_or(0);
  shown.Step = 0;
  schema.SetSchema(shown);
  schema.SetBarcodeText("\"BarcodeText\"");
  schema.SetOcrText("\"OcrText\"");
  schema.SetImprintText("\"ImprintText\"");
  schema.SetSideText(kExampleSideFace);
  schema.SetResolutionText(kExampleResolution);
  schema.SetImageTypeText(kExampleImageType);
  schema.SetDropOutText(kExampleDropOut);
  schema.SetDateTime();
  schema.SetCounter(0, false);
  return schema.GetPrefixFromParts(title_, streamSuffix_) + "." + extension_;
}

int CNamingSchemaDialog::OnOK() {
  int flags = TextItem() | (checks_ & kPageItems);
  if (Checked(kSchemaCounter)) {
    flags |= kSchemaCounter;
    const auto digits = Count(digitsText_), start = Count(startText_), step = Count(stepText_),
               reset = Count(resetText_);
    if (!digits || !start || !step || !reset || *digits > kMaxDigits) return kTooLargeText;
    // The largest number the digits can hold: 4 digits give 10000 - 1 = 9999, so a start of 12345
    // is refused. With 0 digits it is 0 and a step of 1 is already too large.
    long long max = 1;
    for (int i = 0; i < *digits; ++i) max *= 10;
    --max;
    if (*start > max || *step > max || *reset > max) return kTooLargeText;
    // Assigned only after all four have passed, so a refused OK leaves values_ as it was.
    values_.Figure = *digits;
    values_.Start = *start;
    values_.Step = *step;
    values_.Reset = *reset;
  } else if ((flags & (kTextItems | kSchemaDateTime)) == 0) {
    // The counter is switched on although OK is refused, so the view must redraw, and the next OK
    // then checks the counter's values.
    checks_ |= kSchemaCounter;
    return kNothingChosenText;
  }
  if (Checked(kSchemaContinue)) flags |= kSchemaContinue;
  values_.dwFlag = flags;
  if (!profileForm_) return 0;
  // The write stands before "&& ok", so the remaining values are still written after one has
  // failed.
  bool ok = true;
  for (const auto& [name, value] : {std::pair{"SCHEMAFLAG", values_.dwFlag}, {"SCHEMAFIGURE", values_.Figure},
                                    {"SCHEMASTART", values_.Start}, {"SCHEMASTEP", values_.Step},
                                    {"SCHEMARESET", values_.Reset}})
    ok = WriteProfileInt("General", name, value) && ok;
  return ok ? 0 : -1;
}

void CNamingSchemaDialog::GetSchema(SchemaSetting& out) const {
  out.dwFlag = values_.dwFlag;
  out.Figure = values_.Figure;
  out.Start = values_.Start;
  out.Step = values_.Step;
  out.Reset = values_.Reset;
}

}  // namespace vorta3
