/*
 * Builds output names from a base name, page texts and a running counter, following settings read
 * from the profile or a job file. Load fills schema_, where index 0 serves single-stream work and
 * 1 and 2 the two streams. The setters and SetCounter then store the parts, GetPrefixFromParts
 * joins those the flags ask for into name_, and MakeUniqueFileName may number that name against
 * the files on disk. SaveNextStart carries the counter on to later work, so it needs the value
 * SetCounter left in lastCounter_.
 */
#include "vorta3/services/pages/naming_schema.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/pages/find_highest_number.h"
#include "vorta3/services/pages/pages_limits.h"
#include "vorta3/services/pages/safe_name.h"

namespace vorta3 {

using vorta3::pages::FormatDateTimeText;
using vorta3::pages::MakeSafeNamePart;

namespace {

// Fallback for profile values that are not set; the job file branches of Load do not use it.
constexpr SchemaSetting kProfileDefault{0, 256, 4, 1, 1, 1};

// The figure count comes from stored settings and may be any number, so every use of it as a width
// goes through this clamp.
int ClampFigures(int figure) { return std::clamp(figure, vorta3::pages::kMinFigures, vorta3::pages::kMaxFigures); }

// 9, 99, ... 999999999 for 1 to 9 figures.
long long FigureLimit(int figure) {
  long long limit = 1;
  for (int i = 0; i < ClampFigures(figure); ++i) limit *= 10;
  return limit - 1;
}

// Any directory entry of that name, readable or not, link or not.
bool NameTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

int ImageTypeTextNumber(int code) {
  switch (code) {
    case 0x1100: return 434;
    case 0x1101: return 435;
    case 0x1110: return 436;
    case 0x1111: return 437;
    case 0x1112: return 692;
    case 0x1113:
    case 0x1114: return 808;
    case 0x1800: return 438;
    default: return 439;
  }
}

// The text numbers do not run in sequence, hence the table: code 4 gives 582 and code 5 gives 444.
// Codes outside 0 to 8 give 0, which SetDropOutText turns into an empty text.
int DropOutTextNumber(int code) {
  static constexpr int kNumbers[] = {440, 441, 442, 443, 582, 444, 445, 446, 583};
  return (code >= 0 && code < 9) ? kNumbers[code] : 0;
}

}  // namespace

// Zero padding gives each part a fixed width, so the texts sort by time: 5 March 2024,
// 09:07:02.045 becomes "20240305090702045".
std::string vorta3::pages::FormatDateTimeText(const vd::platform::LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return text;
}

CNamingSchema::CNamingSchema()
    : clock_(&vd::platform::SystemClock()), texts_([](int number) {
        // A null text must not reach std::string, whose constructor does not accept it, so it
        // becomes an empty one.
        const char* text = GetLocalize().GetMessageText(number);
        return std::string(text ? text : "");
      }) {}

// Clears the page texts first, so nothing from the previous job slips into a new name.
// multiStream_ has to be set before this call, since it decides which entries of schema_ are read.
void CNamingSchema::Load(int job) {
  job_ = job;
  pageIndex_ = 0;
  for (std::string* text : {&name_, &counter_, &dateTime_, &dropOut_, &imageType_, &resolution_, &side_,
                            &imprint_, &ocr_, &barcode_}) {
    text->clear();
  }
  if (multiStream_ != 0) {
    if (job != 0) {
      // Without a job file schema_ keeps the values it had before this call.
      if (jobFile_ != nullptr) {
        jobFile_->SetJobNo(job);
        jobFile_->ReadStreamSchemas(schema_[1], schema_[2]);
      }
      return;
    }
    // The stream number is both the index in schema_ and the suffix of the profile keys, so stream
    // 2 reads "nStart_2" into schema_[2].
    for (int s = 1; s <= 2; ++s) {
      const std::string n = std::to_string(s);
      SchemaSetting& d = schema_[static_cast<std::size_t>(s)];
      d.Enable = vd::platform::GetProfileInt("MultiStream", ("bEnable_" + n).c_str(), kProfileDefault.Enable);
      d.dwFlag = vd::platform::GetProfileInt("MultiStream", ("dwFlag_" + n).c_str(), kProfileDefault.dwFlag);
      d.Figure = vd::platform::GetProfileInt("MultiStream", ("nFigure_" + n).c_str(), kProfileDefault.Figure);
      d.Start = vd::platform::GetProfileInt("MultiStream", ("nStart_" + n).c_str(), kProfileDefault.Start);
      d.Step = vd::platform::GetProfileInt("MultiStream", ("nStep_" + n).c_str(), kProfileDefault.Step);
      d.Reset = vd::platform::GetProfileInt("MultiStream", ("nReset_" + n).c_str(), kProfileDefault.Reset);
    }
    return;
  }
  if (job != 0) {
    if (jobFile_ != nullptr) {
      jobFile_->SetJobNo(job);
      jobFile_->ReadSchema(schema_[0]);
    }
    return;
  }
  SchemaSetting& d = schema_[0];
  d.Enable = vd::platform::GetProfileInt("General", "Schema", kProfileDefault.Enable);
  d.dwFlag = vd::platform::GetProfileInt("General", "SCHEMAFLAG", kProfileDefault.dwFlag);
  d.Figure = vd::platform::GetProfileInt("General", "SCHEMAFIGURE", kProfileDefault.Figure);
  d.Start = vd::platform::GetProfileInt("General", "SCHEMASTART", kProfileDefault.Start);
  d.Step = vd::platform::GetProfileInt("General", "SCHEMASTEP", kProfileDefault.Step);
  d.Reset = vd::platform::GetProfileInt("General", "SCHEMARESET", kProfileDefault.Reset);
}

void CNamingSchema::SetSideText(int face) { side_ = Text(face == 0 ? 447 : 448); }

void CNamingSchema::SetResolutionText(int resolution) { resolution_ = std::to_string(resolution); }

void CNamingSchema::SetImageTypeText(int imageTypeCode) { imageType_ = Text(ImageTypeTextNumber(imageTypeCode)); }

void CNamingSchema::SetDropOutText(int dropOutCode) {
  const int number = DropOutTextNumber(dropOutCode);
  dropOut_ = number != 0 ? Text(number) : std::string();
}

void CNamingSchema::SetDateTime() { dateTime_ = FormatDateTimeText(clock_->Now()); }

int CNamingSchema::SchemaIndexFor(bool stream1) const {
  if (multiStream_ == 0) return 0;
  return stream1 ? 1 : 2;
}

// Index 3 with Step 2 and Start 5 gives 11; with four figures, "0000" and "11" are joined and the
// last four characters kept, "0011". A value too wide loses its leading digits, so 10000 becomes
// "0000".
void CNamingSchema::SetCounter(int index, bool stream1) {
  const int which = SchemaIndexFor(stream1);
  const SchemaSetting& s = schema_[static_cast<std::size_t>(which)];
  pageIndex_ = index;
  // Widened before the multiplication, so a large index and step do not overflow int.
  const long long value = static_cast<long long>(index) * s.Step + s.Start;
  const std::size_t figures = static_cast<std::size_t>(ClampFigures(s.Figure));
  const std::string padded = std::string(figures, '0') + std::to_string(value);
  counter_ = padded.substr(padded.size() - figures);
  // Read back from the cut text, so StoreNextStart continues from the number that stands in the
  // name, not from the wider value.
  lastCounter_[static_cast<std::size_t>(which)] = LeadingNumber(counter_);
}

std::string CNamingSchema::GetPrefix(std::string_view base) { return GetPrefixFromParts(base, ""); }

// The setters must have run for the current page, as their stored texts are used as they are. With
// several streams the text "Pri", in any case, selects schema 1, and everything else, an empty
// text included, selects schema 2.
std::string CNamingSchema::GetPrefixFromParts(std::string_view base, std::string_view streamText) {
  baseName_ = std::string(base) + std::string(streamText);
  int which = 0;
  if (multiStream_ != 0) which = vd::platform::EqualsIgnoreCase(streamText, "Pri") ? 1 : 2;
  const int flags = schema_[static_cast<std::size_t>(which)].dwFlag;

  // CheckLead gets a copy, so ocr_ keeps its text for the next name.
  std::string ocr = ocr_;
  CheckLead(ocr);
  std::string name = baseName_;
  // The order of this table is the order of the parts in the name; the flags just switch parts on
  // or off.
  const std::pair<int, const std::string*> parts[] = {
      {kSchemaBarcode, &barcode_},   {kSchemaOcr, &ocr},           {kSchemaImprint, &imprint_},
      {kSchemaDateTime, &dateTime_}, {kSchemaSide, &side_},        {kSchemaImageType, &imageType_},
      {kSchemaResolution, &resolution_}, {kSchemaDropOut, &dropOut_}};
  for (const auto& [bit, text] : parts) {
    if ((flags & bit) != 0) name += *text;
  }
  // With unique numbering on, MakeUniqueFileName appends its own number, so the counter is left
  // out here.
  if ((flags & kSchemaCounter) != 0 && uniqueNumber_ == 0) name += counter_;

  WriteAppLogS("CNamingSchema::GetPrefix before Prefix=%s", name.c_str());
  // Barcode, OCR and imprinter texts come from the page: the name must stay
  // one file name inside the output folder.
  name = MakeSafeNamePart(ReplaceXXXToSpace(name), vorta3::pages::kMaxBuiltNameBytes);
  WriteAppLogS("CNamingSchema::GetPrefix after Prefix=%s", name.c_str());
  // MakeUniqueFileName builds its search pattern and result from this stored name, so a prefix
  // must be made before it is called.
  name_ = name;
  return name_;
}

// Streams -1, 0 and 1 share schema 1 when several streams are in use; other numbers read schema 2.
bool CNamingSchema::UsesOcrText(int stream) const {
  int which = 0;
  if (multiStream_ != 0) which = (stream == 0 || stream == 1 || stream == -1) ? 1 : 2;
  return (schema_[static_cast<std::size_t>(which)].dwFlag & kSchemaOcr) != 0;
}

// Does nothing for multi-page output or without the continue flag. Otherwise the new Start goes to
// memory and then to where Load read it: the profile for job 0, the job file for other jobs.
void CNamingSchema::StoreNextStart(int which) {
  SchemaSetting& s = schema_[static_cast<std::size_t>(which)];
  if (multiPage_[static_cast<std::size_t>(which)] != 0 || (s.dwFlag & kSchemaContinue) == 0) return;
  const long long limit = FigureLimit(s.Figure);
  long long next = static_cast<long long>(lastCounter_[static_cast<std::size_t>(which)]) + s.Step;
  // Wraps at the counter's width: with four figures, last counter 9998 and Step 5, 10003 exceeds
  // 9999 and becomes 3.
  if (next > limit) next %= (limit + 1);
  s.Start = static_cast<int>(next);
  if (job_ == 0) {
    if (which == 0) vd::platform::WriteProfileInt("General", "SCHEMASTART", s.Start);
    else vd::platform::WriteProfileInt("MultiStream", which == 1 ? "nStart_1" : "nStart_2", s.Start);
    return;
  }
  if (jobFile_ == nullptr) return;
  jobFile_->SetJobNo(job_);
  if (which == 0) jobFile_->WriteSchema(s);
  else if (which == 1) jobFile_->WriteSchema1Start(s);
  else jobFile_->WriteSchema2Start(s);
}

void CNamingSchema::SaveNextStart() {
  // Names made with unique numbering do not contain the counter, so there is no next start to
  // keep.
  if (uniqueNumber_ != 0) return;
  if (multiStream_ == 0) {
    StoreNextStart(0);
  } else {
    StoreNextStart(1);
    StoreNextStart(2);
  }
}

// Changes Start in memory alone; the stored setting stays until StoreNextStart writes it.
void CNamingSchema::ResetCounter() {
  if (multiStream_ == 0 && multiPage_[0] == 0) schema_[0].Start = schema_[0].Reset;
}

void CNamingSchema::ResetStreamCounter(bool stream1) {
  const std::size_t which = stream1 ? 1 : 2;
  if (multiStream_ != 0 && multiPage_[which] == 0) schema_[which].Start = schema_[which].Reset;
}

// Returns -1 on refusal, 0 when the path is passed through unchanged, or the number used. The size
// includes room for a terminator, so a path of exactly that length is refused. After a late
// refusal the output still holds the plain path, so callers must go by the return value.
int CNamingSchema::MakeUniqueFileName(std::string_view path, std::string& out, std::size_t size) const {
  if (path.empty() || size == 0 || path.size() >= size) return -1;
  out = std::string(path);
  if (uniqueNumber_ == 0) return 0;
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash);
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
  // Only the folder and extension of the path are used; the name comes from name_. With
  // "/out/x.tif" and name_ "AB", the pattern is "/out/AB*.tif", and a highest number of 3 leads to
  // "/out/AB_000004.tif".
  const std::string pattern = std::string(folder) + "/" + name_ + "*" + std::string(extension);
  const auto numbered = [&](int n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", n);
    return std::string(folder) + "/" + name_ + "_" + digits + std::string(extension);
  };
  int number = -1;
  // For a repeated pattern the number after the last one handed out is tried first, which saves a
  // folder scan per page and does not repeat a number whose file is not yet written. If that name
  // is taken, the folder is searched again. The upper bound keeps the addition from overflowing.
  if (pattern == lastUniquePattern_ && lastUniqueNumber_ >= 1 && lastUniqueNumber_ < std::numeric_limits<int>::max() &&
      !NameTaken(numbered(lastUniqueNumber_ + 1))) {
    number = lastUniqueNumber_ + 1;
  } else {
    const int highest = FindHighestNumber(false, pattern, name_);
    if (highest == std::numeric_limits<int>::max()) return -1;
    // An empty result starts at 1, and so does a lone unnumbered file, which counts 0.
    number = highest == -1 ? 1 : highest + 1;
  }
  std::string result = numbered(number);
  // A cut name could name some other file: refuse instead.
  if (result.size() >= size) return -1;
  out = std::move(result);
  // Remembered only after success, so a refused name does not use up its number.
  lastUniquePattern_ = pattern;
  lastUniqueNumber_ = number;
  return number;
}

}  // namespace vorta3
