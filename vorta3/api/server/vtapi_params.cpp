// Parameter requests: the server's own parameters (ids 1-109, one table) and
// the loaded scanner's tags (every other id).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/text_codec.h"
#include "vorta3/api/server/vtapi_limits.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/app_log_dumps.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_options.h"

namespace vorta3::api {
namespace {

// ---- the server parameter table ------------------------------------------------------

enum class Rule {
  // SetServerLong holds a new value against the rule of its row; reading a parameter looks at no
  // rule.
  kRange,         // min..max
  kAny,
  kReadOnly,
  kOneOf,         // min or max
  kOneOf3,        // 1, 6 or 7
  kSchemaFlag,    // 0-511 with a naming component
  kSchemaLimit,   // at most 10^figure - 1 (figure: parameter `max`)
  kFormat,        // 0-3; JPEG only for colour or grey scanning
  kMultiStream,   // 0/1; on only without automatic page-type detection
};

using Getter = int32_t (*)(CVtAPI&, int index);
using Setter = void (*)(CVtAPI&, int index, int32_t value);

// One row of the table: the ids it serves, a rule with its figures, and the two functions that
// reach the field in the server object. The rule decides what `min` and `max` mean: bounds for
// kRange, the two allowed values for kOneOf, and for kSchemaLimit `max` is the id of another
// parameter. A null `set` marks a row that can only be read.
struct LongParam {
  uint32_t first, last;  // ids served alike; `index` counts from `first`
  Rule rule;
  int32_t min, max;
  Getter get;
  Setter set;
};

// Makes two arguments of a row, the getter and the setter, out of one field expression. The
// expression must name the server as `s` and may use the index `i`. The lambdas capture nothing,
// so the unary plus can turn them into plain function pointers. The setter casts to the field's
// own type; for an array element decltype gives a reference, which has to come off before the
// cast.
#define FIELD(expr)                                                                 \
  +[](CVtAPI& s, [[maybe_unused]] int i) -> int32_t { return static_cast<int32_t>(expr); }, \
      +[](CVtAPI& s, [[maybe_unused]] int i, int32_t v) { expr = static_cast<std::remove_reference_t<decltype(expr)>>(v); }

// Upper bound for the sizes and coordinates that only must not be negative.
constexpr int32_t kMax = 0x7FFFFFFF;
constexpr int32_t kMin = -0x7FFFFFFF - 1;

// FindLong takes the first row that holds an id, so the id ranges must not overlap. Text ids have
// no row, nor have ids above 95, which the switches in SetServerLong and GetServerLong handle
// first. A row over several ids needs a field with as many elements: ids 12-15 reach Mode[0] to
// Mode[3]. In the kSchemaLimit rows 36, 42 and 56 are the ids of the matching Figure parameters,
// so renumbering one of those means changing these rows too.
const std::array kLongParams = {
    LongParam{2, 2, Rule::kFormat, 0, 3, FIELD(s.m_ScanFileSetting.FileFormatIndex)},
    LongParam{3, 3, Rule::kRange, 0, 4, FIELD(s.m_ScanFileSetting.BatchIndex)},
    LongParam{5, 5, Rule::kRange, 0, 2, FIELD(s.m_ScanFileSetting.MultiPage)},
    LongParam{6, 6, Rule::kRange, 2, 9999, FIELD(s.m_ScanFileSetting.PagesPerFile)},
    LongParam{7, 7, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.Bunkatsu.Enable)},
    LongParam{8, 8, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.Bunkatsu.Type)},
    LongParam{9, 9, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.Kaiten.Enable)},
    LongParam{10, 10, Rule::kRange, 1, 2, FIELD(s.m_ScanFileSetting.Kaiten.Type)},
    LongParam{11, 11, Rule::kMultiStream, 0, 1, FIELD(s.m_ScanFileSetting.MultiStream.Enable)},
    LongParam{12, 15, Rule::kRange, 0x1100, 0x3800, FIELD(s.m_ScanFileSetting.MultiStream.Mode[i])},
    LongParam{16, 19, Rule::kRange, 100, 0xFFFF, FIELD(s.m_ScanFileSetting.MultiStream.Dpi[i])},
    LongParam{20, 23, Rule::kRange, 0, 8, FIELD(s.m_ScanFileSetting.MultiStream.Drop[i])},
    LongParam{24, 24, Rule::kReadOnly, 1, 1, +[](CVtAPI&, int) -> int32_t { return 1; }, nullptr},
    LongParam{25, 25, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.MultiStream.Use[1])},
    LongParam{26, 26, Rule::kReadOnly, 1, 1, +[](CVtAPI&, int) -> int32_t { return 1; }, nullptr},
    LongParam{27, 27, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.MultiStream.Use[3])},
    LongParam{28, 29, Rule::kRange, 0, 3, FIELD(s.m_ScanFileSetting.MultiStream.FType[i])},
    LongParam{30, 30, Rule::kRange, 0, 2, FIELD(s.m_ScanFileSetting.MultiStream.Multi1)},
    LongParam{31, 31, Rule::kRange, 0, 2, FIELD(s.m_ScanFileSetting.MultiStream.Multi2)},
    LongParam{32, 32, Rule::kRange, 2, 9999, FIELD(s.m_ScanFileSetting.MultiStream.PagesPerFile1)},
    LongParam{33, 33, Rule::kRange, 2, 9999, FIELD(s.m_ScanFileSetting.MultiStream.PagesPerFile2)},
    LongParam{34, 34, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.MultiStream.Schema1.Enable)},
    LongParam{35, 35, Rule::kSchemaFlag, 0, 511, FIELD(s.m_ScanFileSetting.MultiStream.Schema1.dwFlag)},
    LongParam{36, 36, Rule::kRange, 1, 9, FIELD(s.m_ScanFileSetting.MultiStream.Schema1.Figure)},
    LongParam{37, 37, Rule::kSchemaLimit, 0, 36, FIELD(s.m_ScanFileSetting.MultiStream.Schema1.Start)},
    LongParam{38, 38, Rule::kSchemaLimit, 0, 36, FIELD(s.m_ScanFileSetting.MultiStream.Schema1.Step)},
    LongParam{39, 39, Rule::kSchemaLimit, 0, 36, FIELD(s.m_ScanFileSetting.MultiStream.Schema1.Reset)},
    LongParam{40, 40, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.MultiStream.Schema2.Enable)},
    LongParam{41, 41, Rule::kSchemaFlag, 0, 511, FIELD(s.m_ScanFileSetting.MultiStream.Schema2.dwFlag)},
    LongParam{42, 42, Rule::kRange, 1, 9, FIELD(s.m_ScanFileSetting.MultiStream.Schema2.Figure)},
    LongParam{43, 43, Rule::kSchemaLimit, 0, 42, FIELD(s.m_ScanFileSetting.MultiStream.Schema2.Start)},
    LongParam{44, 44, Rule::kSchemaLimit, 0, 42, FIELD(s.m_ScanFileSetting.MultiStream.Schema2.Step)},
    LongParam{45, 45, Rule::kSchemaLimit, 0, 42, FIELD(s.m_ScanFileSetting.MultiStream.Schema2.Reset)},
    LongParam{46, 49, Rule::kRange, 0, 0xFFFFFF, FIELD(s.m_ScanFileSetting.MultiStream.Drop_RGB[i])},
    LongParam{50, 53, Rule::kRange, 0, 360, FIELD(s.m_ScanFileSetting.MultiStream.Drop_RANGE[i])},
    LongParam{54, 54, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.Schema.Enable)},
    LongParam{55, 55, Rule::kSchemaFlag, 0, 511, FIELD(s.m_ScanFileSetting.Schema.dwFlag)},
    LongParam{56, 56, Rule::kRange, 1, 9, FIELD(s.m_ScanFileSetting.Schema.Figure)},
    LongParam{57, 57, Rule::kSchemaLimit, 0, 56, FIELD(s.m_ScanFileSetting.Schema.Start)},
    LongParam{58, 58, Rule::kSchemaLimit, 0, 56, FIELD(s.m_ScanFileSetting.Schema.Step)},
    LongParam{59, 59, Rule::kSchemaLimit, 0, 56, FIELD(s.m_ScanFileSetting.Schema.Reset)},
    LongParam{60, 60, Rule::kAny, 0, 0, FIELD(s.m_ScanFileSetting.Jpeg.Option)},
    LongParam{61, 61, Rule::kRange, 0, 3, FIELD(s.m_ScanFileSetting.Jpeg.QType)},
    LongParam{62, 62, Rule::kRange, 0, 100, FIELD(s.m_ScanFileSetting.Jpeg.Quality)},
    LongParam{63, 63, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.Pdf.JpegTrans)},
    LongParam{64, 64, Rule::kRange, 0, 1, FIELD(s.m_ScanFileSetting.Pdf.OCRInfo)},
    LongParam{65, 65, Rule::kRange, 0, 2, FIELD(s.m_ScanFileSetting.Pdf.CompType)},
    LongParam{66, 66, Rule::kRange, 0, 9, FIELD(s.m_ScanFileSetting.Pdf.OCRLang)},
    LongParam{67, 67, Rule::kOneOf, 1, 4, FIELD(s.m_ScanFileSetting.Tiff.Binary)},
    LongParam{68, 68, Rule::kOneOf3, 0, 0, FIELD(s.m_ScanFileSetting.Tiff.Color)},
    LongParam{69, 69, Rule::kOneOf3, 0, 0, FIELD(s.m_ScanFileSetting.Tiff.Gray)},
    LongParam{70, 70, Rule::kRange, 0, 1, FIELD(s.m_BarcodeOcrSetting.BarcodeEnable)},
    LongParam{71, 71, Rule::kRange, 0, 1, FIELD(s.m_BarcodeOcrSetting.OcrEnable)},
    LongParam{74, 78, Rule::kRange, 0, 1, FIELD(s.m_KeikokuSettings.Enable[i])},
    LongParam{84, 88, Rule::kRange, 0, kMax, FIELD(s.m_KeikokuSettings.Size[i])},
    LongParam{89, 89, Rule::kRange, 0, 1, FIELD(s.m_OCRSettings.Enable)},
    LongParam{90, 90, Rule::kRange, 0, 2, FIELD(s.m_OCRSettings.Unit)},
    LongParam{91, 91, Rule::kRange, 1, 260, FIELD(s.m_OCRSettings.Language)},
    LongParam{92, 92, Rule::kRange, 0, kMax, FIELD(s.m_OCRSettings.BeginX)},
    LongParam{93, 93, Rule::kRange, 0, kMax, FIELD(s.m_OCRSettings.BeginY)},
    LongParam{94, 94, Rule::kRange, 0, kMax, FIELD(s.m_OCRSettings.EndX)},
    LongParam{95, 95, Rule::kRange, 0, kMax, FIELD(s.m_OCRSettings.EndY)},
};

#undef FIELD

// The row that serves `id`, or nullptr, which the callers turn into VTAPI_ERR_PARAM. Text ids such
// as 72 end that way, so a number request for them is refused. The pointer leads into the constant
// table and is not owned by the caller.
const LongParam* FindLong(uint32_t id) {
  const auto it = std::find_if(kLongParams.begin(), kLongParams.end(),
                               [&](const LongParam& p) { return id >= p.first && id <= p.last; });
  return it == kLongParams.end() ? nullptr : &*it;
}

// GetParamLong refuses these ids and GetParamType answers 1 for them. The passwords 101 and 102
// count as text although GetServerText does not return them. A new text id has to be added here as
// well as in the switches of SetServerText and GetServerText.
bool IsTextId(uint32_t id) {
  return id == 1 || id == 4 || id == 72 || id == 73 || (id >= 79 && id <= 83) || (id >= 100 && id <= 102);
}

// Expects the number after Tag16, which is the one the driver is given.
bool IsAddressTag(uint32_t tag) {
  return std::find(std::begin(kAddressTags), std::end(kAddressTags), tag) != std::end(kAddressTags);
}

// The largest number with `figure` digits: 3 gives 1000 - 1 = 999. The clamp to 0-9 keeps the
// largest result, 999999999, inside int32_t; a figure of 0 or less gives 0.
int32_t PowerOfTenLess1(int32_t figure) {
  int64_t limit = 1;
  for (int i = 0; i < std::clamp(figure, 0, 9); ++i) limit *= 10;
  return static_cast<int32_t>(limit - 1);
}

// The name part (behind the last "/" or ":") holds none of the characters
// that no file name may hold.
bool ValidNamePart(const std::string& text) {
  // In "/scans/a*b" the cut is at 6, the name is "a*b" and the asterisk refuses it. Text without a
  // separator is a name as a whole.
  const std::size_t cut = text.find_last_of("/:");
  const std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
  return name.find_first_of("\\/:,;*?\"<>|") == std::string::npos;
}

// Bits per pixel as the driver has them now: 1 sample of 1 bit gives 1, 3 samples of 8 bits give
// 24. Both factors start at 0, so one that stays unset makes the product 0, which the kFormat rule
// does not take for 1-bit scanning.
int32_t ScannerDepth() {
  intptr_t samples = 0, bits = 0;
  VorPixTagGetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, &samples);
  VorPixTagGetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, &bits);
  return static_cast<int32_t>(samples * bits);
}

void DumpTagInfo(const TagInfo& info) {
  TagInfoView view;
  view.dwSize = info.dwSize;
  view.dwTagID = info.dwTagID;
  view.nIndex = info.nIndex;
  view.lValue = info.lValue;
  // A password set through a tag request is never written to the log.
  const bool secret = info.dwTagID == 101 || info.dwTagID == 102;
  // The view borrows the text of `info`, so it must not be kept beyond this call. A block without
  // text is shown as a null pointer, not as an empty text.
  view.lpText = !info.text ? nullptr : secret ? "(set)" : info.text->c_str();
  view.lNum = info.lNum;
  view.lDenom = info.lDenom;
  DumpVtAPITagInfo(&view);
}

bool IsServerParam(uint32_t id) { return id >= 1 && id <= kLastServerParam; }
// Ids 110-120 depend on the request: the value requests pass them to the driver as tags, while
// GetParamLength, GetParamType and the rational requests answer or refuse them as the server's
// own.
bool IsServerId(uint32_t id) { return id >= 1 && id <= kLastServerId; }

// An answer starts as a copy of the request's size, id and index.
TagInfo AnswerFor(const TagInfo& request) {
  // The request's value, text and rational are not copied, so a failed read does not echo them to
  // the client as if they were an answer.
  TagInfo answer;
  answer.dwSize = request.dwSize;
  answer.dwTagID = request.dwTagID;
  answer.nIndex = request.nIndex;
  return answer;
}

// Cut the id before it is compared with kAddressTags: 66835 (0x10513) becomes 1299, which is on
// the list, while the uncut number is not.
uint16_t Tag16(uint32_t id) { return static_cast<uint16_t>(id & 0xFFFF); }
// Keeps the low 16 bits as a signed number, so -1 and 65535 both become -1.
int16_t Index16(int32_t index) { return static_cast<int16_t>(index & 0xFFFF); }

}  // namespace

// ---- server parameters -----------------------------------------------------------------

int CVtAPI::SetServerLong(uint32_t id, int32_t value) {
  // These ids lie outside the table: their fields belong to the session, and some set two members
  // or have a check of their own. An id that has neither a case nor a row, such as 109 or a text
  // id, is refused further down.
  switch (id) {
    case 96: m_ScanInfo.bOverWrite = value; return 0;
    case 97: m_ScanInfo.bScanContinue = value; return 0;
    case 98: m_ScanInfo.bShowDriver = value; return 0;
    case 99: m_ScanInfo.nStartPage = value; return 0;
    // The flags are kept in two members that have to agree; GetServerLong reads back the one in
    // m_ScanInfo.
    case 103:
      m_ScanInfo.dwAuthorityFlags = static_cast<uint32_t>(value);
      m_dwPdfAuthority = static_cast<uint32_t>(value);
      return 0;
    case 104:
      m_ScanInfo.lMaxScanPages = value;
      // A new limit also resets m_nPagesLeft, so a count that has already run down starts again
      // from the new value.
      m_nPagesLeft = value;
      return 0;
    case 105: m_nPreviewWindow = value; return 0;
    case 106: m_nPreviewOption = value; return 0;
    case 107:
      // Three colour bytes at most: 0xFFFFFF passes, 0x1000000 and negative numbers are refused
      // and the old colour stays.
      if (value < 0 || value > 0xFFFFFF) return VTAPI_ERR_PARAM;
      m_nBackground = value;
      return 0;
    case 108: m_nPixelTransfer = value; return 0;
    default: break;
  }
  const LongParam* p = FindLong(id);
  // Read-only rows have a null setter and end here, before anything could call through it.
  if (!p || !p->set) return VTAPI_ERR_PARAM;
  bool ok = true;
  switch (p->rule) {
    case Rule::kRange: ok = value >= p->min && value <= p->max; break;
    case Rule::kAny: break;
    case Rule::kReadOnly: ok = false; break;
    case Rule::kOneOf: ok = value == p->min || value == p->max; break;
    case Rule::kOneOf3: ok = value == 1 || value == 6 || value == 7; break;
    // Being within 0-511 is not enough, one of these five bits must be set: 0x08 alone is refused,
    // 0x09 passes through its 0x01 bit, and 0 is refused.
    case Rule::kSchemaFlag: ok = value >= 0 && value <= 511 && (value & (0x01 | 0x02 | 0x04 | 0x80 | 0x100)) != 0; break;
    case Rule::kSchemaLimit: {
      int32_t figure = 0;
      // Here `max` is a parameter id: for id 37 it is 36, whose value is read through the same
      // table. With a figure of 3 the limit is 999, so 999 passes and 1000 is refused. The figure
      // counts as it stands at this moment, so a client that wants larger numbers has to raise it
      // first.
      GetServerLong(static_cast<uint32_t>(p->max), figure);
      ok = value <= PowerOfTenLess1(figure);
      break;
    }
    case Rule::kFormat:
      // Format 3 fails only with a single stream and a scanner depth of 1; with MultiStream.Enable
      // on, the driver is not asked. CheckDriverTag keeps the same rule from the other side, when
      // the depth changes while the format is already 3.
      ok = value >= 0 && value <= 3 &&
           !(value == 3 && m_ScanFileSetting.MultiStream.Enable == 0 && ScannerDepth() == 1);
      break;
    case Rule::kMultiStream: ok = (value == 0) || (value == 1 && !GetDetectPageType()); break;
  }
  if (!ok) return VTAPI_ERR_PARAM;
  // Reached only with an accepted value, so a refused one leaves the field as it was. Id 14 in the
  // row 12-15 gives index 2.
  p->set(*this, static_cast<int>(id - p->first), value);
  return 0;
}

// Paper in the feeder (the driver's page state), the driver's error code
// when it cannot say, 0 when the scanner has no feeder to ask.
int32_t CVtAPI::GetScannerCondition() {
  WriteAppLog("CVtAPI::GetScannerCondition");
  // Checked before any driver call, so a running scan is not disturbed by the question.
  if (m_bBusy) {
    WriteAppLog("CVtAPI::GetScannerCondition Scanning ");
    return VTAPI_ERR_BUSY;
  }
  intptr_t feeder = 0;
  // A failed feeder query returns the driver's status as it is, while a failed page query below
  // goes through VorPixCheckError first.
  if (const pix_status s = VorPixTagGetLong(&g_ScannerDriver, TAG_FEEDER, 0, &feeder); s < 0) return s;
  int32_t value = 0;
  if (feeder == 0) {
    WriteAppLog("CVtAPI::GetScannerCondition( unknown)");
  } else {
    int32_t state = 0;
    const pix_status s = VorPixDrvPageLoaded(&g_ScannerDriver, 0, &state, false);
    value = s < 0 ? VorPixCheckError(&g_ScannerDriver, s, nullptr, 0) : state;
  }
  WriteAppLogD("CVtAPI::GetScannerCondition(%d)", value);
  return value;
}

int CVtAPI::GetServerLong(uint32_t id, int32_t& value) {
  // Cleared first, so a refused id leaves 0 and not an old value in the caller's answer.
  value = 0;
  switch (id) {
    case 96: value = m_ScanInfo.bOverWrite; return 0;
    case 97: value = m_ScanInfo.bScanContinue; return 0;
    case 98: value = m_ScanInfo.bShowDriver; return 0;
    case 99: value = m_ScanInfo.nStartPage; return 0;
    case 103: value = static_cast<int32_t>(m_ScanInfo.dwAuthorityFlags); return 0;
    case 104: value = m_ScanInfo.lMaxScanPages; return 0;
    case 105: value = m_nPreviewWindow; return 0;
    case 106: value = m_nPreviewOption; return 0;
    case 107: value = m_nBackground; return 0;
    case 108: value = m_nPixelTransfer; return 0;
    case 109:
      value = GetScannerCondition();
      // Only the busy code becomes the status of the request. Another driver error reaches the
      // client as the value, with status 0.
      return value == VTAPI_ERR_BUSY ? VTAPI_ERR_BUSY : 0;
    default: break;
  }
  const LongParam* p = FindLong(id);
  if (!p) return VTAPI_ERR_PARAM;
  value = p->get(*this, static_cast<int>(id - p->first));
  return 0;
}

// Ids 4 and 100 can be read but not set here; they are refused like the number ids. File names
// must pass ValidNamePart, passwords are taken as they come, and a refused text leaves the old one
// in place.
int CVtAPI::SetServerText(uint32_t id, const std::string& text) {
  switch (id) {
    case 1:
      if (!ValidNamePart(text)) return VTAPI_ERR_PARAM;
      m_ScanFileSetting.FileName = text;
      return 0;
    case 72:
    case 73: {
      // Picks the name to write and its counterpart, so one check serves both ids and holds in
      // whichever order the client sets them.
      std::string& mine = id == 72 ? m_BarcodeOcrSetting.BarcodeFileName : m_BarcodeOcrSetting.OcrFileName;
      const std::string& other = id == 72 ? m_BarcodeOcrSetting.OcrFileName : m_BarcodeOcrSetting.BarcodeFileName;
      // The two data logs must never write into one file.
      if (!ValidNamePart(text) || vd::platform::EqualsIgnoreCase(text, other)) return VTAPI_ERR_PARAM;
      mine = text;
      return 0;
    }
    case 79: case 80: case 81: case 82: case 83:
      if (!ValidNamePart(text)) return VTAPI_ERR_PARAM;
      // Ids 79-83 map to Path[0] to Path[4].
      m_KeikokuSettings.Path[id - 79] = text;
      return 0;
    case 101: m_UserPassword = MakeSecret(text); return 0;
    case 102: m_OwnerPassword = MakeSecret(text); return 0;
    default: return VTAPI_ERR_PARAM;
  }
}

int CVtAPI::GetServerText(uint32_t id, std::string& text) const {
  switch (id) {
    case 1: text = m_ScanFileSetting.FileName; return 0;
    case 4: text = m_ScanFileSetting.ScannerSettingFile; return 0;
    case 72: text = m_BarcodeOcrSetting.BarcodeFileName; return 0;
    case 73: text = m_BarcodeOcrSetting.OcrFileName; return 0;
    case 79: case 80: case 81: case 82: case 83: text = m_KeikokuSettings.Path[id - 79]; return 0;
    // A profile that was not set reads as an empty text with status 0, not as an error.
    case 100: text = m_ScanInfo.szProfile.value_or(""); return 0;
    default: return VTAPI_ERR_PARAM;  // the passwords are never read back
  }
}

// Driver tags a client sets: addresses never, and three tags checked against
// the session first.
int CVtAPI::CheckDriverTag(uint32_t tag, int32_t value) const {
  if (IsAddressTag(tag)) return VTAPI_ERR_PARAM;
  uint16_t type = 0;
  // Adds to the fixed list the tags that the driver itself describes as pointers. When the type
  // cannot be read this test refuses nothing, and the result of the driver's set call decides.
  if (VorPixTagGetType(&g_ScannerDriver, tag, &type) >= 0 && (type & PIX_TYPE_POINTER) != 0) return VTAPI_ERR_PARAM;
  // The JPEG rule of kFormat, applied to the depth: with format 3 and a single stream, samples
  // times bits must not become 1. With 1 sample in the driver, a request for 1 bit gives 1 * 1 = 1
  // and is refused; with 3 samples it gives 3 and passes. A request carries one factor, so the
  // other is read from the driver.
  const bool jpegSingle = m_ScanFileSetting.MultiStream.Enable == 0 && m_ScanFileSetting.FileFormatIndex == 3;
  if (jpegSingle && (tag == TAG_SAMPLESPERPIXEL || tag == TAG_BITSPERSAMPLE)) {
    intptr_t other = 0;
    VorPixTagGetLong(&g_ScannerDriver, tag == TAG_SAMPLESPERPIXEL ? TAG_BITSPERSAMPLE : TAG_SAMPLESPERPIXEL, 0, &other);
    // Widened before multiplying, because the client's 32-bit value times the other factor may not
    // fit into 32 bits.
    if (static_cast<int64_t>(value) * other == 1) return VTAPI_ERR_PARAM;
  }
  if (tag == 5792 && value == 1 && m_ScanFileSetting.MultiStream.Enable == 1) return VTAPI_ERR_PARAM;
  return 0;
}

// ---- the requests ------------------------------------------------------------------------

namespace {
// The request's TagInfo, or nullopt for a block that breaks its layout.
std::optional<TagInfo> ReadTagInfo(const VtRequest& r, const char* name) {
  // Logged before decoding, so a refused block still shows which request it came with.
  WriteAppLog(name);
  TagInfo info;
  if (DecodeTagInfoRequest(r.payload, info) != BlockError::kNone) {
    WriteAppLog("TagInfo block refused");
    return std::nullopt;
  }
  DumpTagInfo(info);
  return info;
}
}  // namespace

// Set requests return their result directly, while the get requests send an answer block. Ids
// 1-109 stay in the server; for the others a negative driver status becomes VTAPI_ERR_PARAM.
int64_t CVtAPI::SetParamLong(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::SetParamLong");
  if (!info) return VTAPI_ERR_PARAM;
  if (IsServerParam(info->dwTagID)) return SetServerLong(info->dwTagID, info->lValue);
  const uint16_t tag = Tag16(info->dwTagID);
  if (CheckDriverTag(tag, info->lValue) != 0) return VTAPI_ERR_PARAM;
  return VorPixTagSetLong(&g_ScannerDriver, tag, Index16(info->nIndex), info->lValue) < 0 ? VTAPI_ERR_PARAM : 0;
}

int64_t CVtAPI::GetParamLong(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::GetParamLong");
  if (!info) return VTAPI_ERR_PARAM;
  // From here on the client gets an answer block even when the read fails, with the error as its
  // status. Only a request that cannot be decoded ends without one.
  TagInfo answer = AnswerFor(*info);
  int status = 0;
  if (IsServerParam(info->dwTagID)) {
    status = IsTextId(info->dwTagID) ? VTAPI_ERR_PARAM : GetServerLong(info->dwTagID, answer.lValue);
  } else if (IsAddressTag(Tag16(info->dwTagID))) {
    status = VTAPI_ERR_PARAM;
  } else {
    intptr_t value = 0;
    status = VorPixTagGetLong(&g_ScannerDriver, Tag16(info->dwTagID), Index16(info->nIndex), &value) < 0 ? VTAPI_ERR_PARAM : 0;
    answer.lValue = static_cast<int32_t>(value);
  }
  return SendBlock(WM_VTAPI_GET_PARAM_LONG, EncodeTagInfoAnswer(answer), status);
}

int64_t CVtAPI::SetParamString(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::SetParamString");
  // A block without text is refused; it is not taken as a request to set an empty text.
  if (!info || !info->text) return VTAPI_ERR_PARAM;
  if (IsServerParam(info->dwTagID)) return SetServerText(info->dwTagID, *info->text);
  const uint16_t tag = Tag16(info->dwTagID);
  if (IsAddressTag(tag)) return VTAPI_ERR_PARAM;
  return VorPixTagSetAscii(&g_ScannerDriver, tag, info->text->c_str()) < 0 ? VTAPI_ERR_PARAM : 0;
}

int64_t CVtAPI::GetParamString(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::GetParamString");
  if (!info) return VTAPI_ERR_PARAM;
  TagInfo answer = AnswerFor(*info);
  std::string text;
  int status = 0;
  if (IsServerParam(info->dwTagID)) {
    status = GetServerText(info->dwTagID, text);
  } else if (IsAddressTag(Tag16(info->dwTagID))) {
    status = VTAPI_ERR_PARAM;
  } else {
    std::array<char, VTAPI_TEXT_BYTES> buffer{};
    status = VorPixTagGetAscii(&g_ScannerDriver, Tag16(info->dwTagID), buffer.size(), buffer.data()) < 0 ? VTAPI_ERR_PARAM : 0;
    // A text that fills the whole buffer could come without its end, so the last byte is forced to
    // 0 before the buffer is read as a C string.
    buffer.back() = 0;
    text = buffer.data();
  }
  // A failed read is answered without a text, which differs from an empty one.
  if (status == 0) answer.text = text;
  return SendBlock(WM_VTAPI_GET_PARAM_STRING, EncodeTagInfoAnswer(answer), status);
}

int64_t CVtAPI::GetParamLength(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::GetParamLength");
  if (!info) return VTAPI_ERR_PARAM;
  TagInfo answer = AnswerFor(*info);
  int status = 0;
  if (IsServerId(info->dwTagID)) {
    // Each server id stands for one value, also in the rows over several ids, where every array
    // element has an id of its own.
    answer.lValue = 1;
  } else {
    int32_t length = 0;
    status = VorPixTagGetLength(&g_ScannerDriver, Tag16(info->dwTagID), &length) < 0 ? VTAPI_ERR_PARAM : 0;
    answer.lValue = length;
  }
  // Answered under the number of the long request.
  return SendBlock(WM_VTAPI_GET_PARAM_LONG, EncodeTagInfoAnswer(answer), status);
}

int64_t CVtAPI::SetParamLength(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::SetParamLength");
  if (!info) return VTAPI_ERR_PARAM;
  const uint16_t tag = Tag16(info->dwTagID);
  if (IsAddressTag(tag)) return VTAPI_ERR_PARAM;
  // The driver's refusal is the client's answer, never a success.
  return VorPixTagSetLength(&g_ScannerDriver, tag, info->lValue) < 0 ? VTAPI_ERR_PARAM : 0;
}

int64_t CVtAPI::GetParamType(const VtRequest& r) {
  WriteAppLog("CVtAPI::GetParamType");
  // The id comes in wParam here; no TagInfo block is decoded.
  const uint32_t id = static_cast<uint32_t>(r.wParam);
  if (IsServerId(id)) return IsTextId(id) ? 1 : 0;
  uint16_t type = 0;
  if (VorPixTagGetType(&g_ScannerDriver, Tag16(id), &type) < 0) return VTAPI_ERR_PARAM;
  // Only the low byte is compared, so flags above it do not change the answer. Type 2 is answered
  // like the server's text ids, with 1.
  switch (type & 0xFF) {
    case 2: return 1;
    case 5: return 2;
    default: return 0;
  }
}

int64_t CVtAPI::SetParamRational(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::SetParamRational");
  if (!info) return VTAPI_ERR_PARAM;
  // None of the server's parameters is a rational, so its ids are refused instead of being passed
  // on as driver tags.
  if (IsServerId(info->dwTagID)) return VTAPI_ERR_PARAM;
  const uint16_t tag = Tag16(info->dwTagID);
  if (IsAddressTag(tag)) return VTAPI_ERR_PARAM;
  const PixRational value{info->lNum, info->lDenom};
  const pix_status s = VorPixTagSetRational(&g_ScannerDriver, tag, Index16(info->nIndex), &value);
  // A success returns the driver's own status, which may be above 0, where SetParamLong returns 0.
  return s < 0 ? VTAPI_ERR_PARAM : s;
}

int64_t CVtAPI::GetParamRational(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::GetParamRational");
  if (!info) return VTAPI_ERR_PARAM;
  TagInfo answer = AnswerFor(*info);
  // A refused read keeps this denominator, so a client that divides by it does not divide by zero.
  answer.lDenom = 1;
  // Starts as refused; only the branch that asks the driver can change it, and the answer block is
  // sent either way.
  int status = VTAPI_ERR_PARAM;
  if (!(IsServerId(info->dwTagID)) && !IsAddressTag(Tag16(info->dwTagID))) {
    PixRational value{};
    const pix_status s = VorPixTagGetRational(&g_ScannerDriver, Tag16(info->dwTagID), Index16(info->nIndex), &value);
    status = s < 0 ? VTAPI_ERR_PARAM : s;
    if (s >= 0) {
      answer.lNum = static_cast<int32_t>(value.numerator);
      answer.lDenom = static_cast<int32_t>(value.denominator);
    }
  }
  return SendBlock(WM_VTAPI_GET_PARAM_RATIONAL, EncodeTagInfoAnswer(answer), status);
}

int64_t CVtAPI::DrvSend(const VtRequest& r) {
  const auto info = ReadTagInfo(r, "CVtAPI::DrvSend");
  if (!info) return VTAPI_ERR_PARAM;
  // Masked before the check, so the number that is checked is also the number that is sent:
  // 0x10606 is looked up and passed on as 0x606.
  const uint32_t message = info->dwTagID & 0xFFFF;
  // Only driver messages whose parameters are plain numbers: anything else
  // would have the driver take the client's numbers for addresses.
  if (std::find(std::begin(kDrvSendAllowed), std::end(kDrvSendAllowed), message) == std::end(kDrvSendAllowed))
    return VTAPI_ERR_PARAM;
  // The block's value and index become the two message parameters, and the driver's result goes
  // back to the client unchanged.
  return VorPixDrvSend(&g_ScannerDriver, message, info->lValue, info->nIndex);
}

int64_t CVtAPI::SetWideChar(const VtRequest& r) {
  WriteAppLog("CVtAPI::SetWideChar");
  m_bWideChar = r.wParam != 0;
  return 0;
}

}  // namespace vorta3::api
