// The facade's core: error texts, the maker-tag gate, the zone-run flag, the
// driver calls and the driver messages.
#include <algorithm>
#include <cstring>
#include <string>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"

namespace vorta3 {

// Wraps the scanning kit's calls so that each wrapper logs its entry, makes the call and logs the
// words of a negative status. Those words come from MakeKitErrorWords, through VorPixCheckError
// for the log and through KitFailureMessage for message boxes. Tag and choice wrappers first pass
// a gate: a maker tag for the driver in g_ScannerDriver is held back unless the query given to
// SetDiruroScannerQuery says that such a scanner is loaded. The gate knows the scanner by its
// entry alone, so g_ScannerDriver must hold the loaded driver before tags are sent.
PixDrvHandle g_ScannerDriver{};
PixDrvHandle g_FileInputDriver{};
PixDrvHandle g_PageSink{};
PixDrvHandle g_PageSource{};
PixDrvHandle g_OutputPipe{};
PixDrvHandle g_PdfWriterFilter{};
PixDrvHandle g_BarcodeFilter{};
PixIFEnv* g_ImageFileEnv = nullptr;

namespace {

// VorPixRunZoneUntold sets this to 1 just before PixRunZone and back to 0 just after, whatever the
// status. It is a flag, not a count.
uint8_t g_run_zone_active = 0;
// Nonzero while MakeKitErrorWords asks the kit for texts. A request that arrives meanwhile gets
// its code but no words, so making an error text cannot start another one.
int32_t g_error_text_guard = 0;
// Null until a query is set, which counts as no Diruro scanner loaded, so its tags stay held back
// from the scanner.
DiruroScannerQuery g_diruro_query = nullptr;

// Longest text asked of the kit for one status.
constexpr size_t kKitTextBytes = 512;
// Pairs of an automatic-pipe list written to the log at most.
constexpr int32_t kMaxLoggedPipePairs = 64;
// A tag text read through the message carries its buffer size in 16 bits.
constexpr size_t kMaxTagTextBuffer = 0xFFFF;

void Log(const std::string& line) { WriteAppLog(line.c_str()); }

// The text of a failure, as the wrappers log it.
std::string ErrorTextOf(const PixDrvHandle* handle, pix_status status) {
  // Zeroed because VorPixCheckError leaves the buffer alone when it has no words to give; the
  // result is then an empty string and not stray bytes.
  char text[kVorPixErrorTextBytes] = {};
  VorPixCheckError(handle, status, text, sizeof text);
  return text;
}

// "<indent><name> Error=<text>" for a negative status; the status unchanged.
pix_status Checked(pix_status status, const char* name, const PixDrvHandle* handle,
                   const char* indent = "\t") {
  // Zero and positive statuses leave no line here. The handle decides whose words are logged: with
  // null, MakeKitErrorWords uses only the code in the status's high word.
  if (status < 0) Log(std::string(indent) + name + " Error=" + ErrorTextOf(handle, status));
  return status;
}

// Packs a tag and its qualifier into one message parameter, tag in the low 16 bits, qualifier in
// the next 16. Tag 0x0701 with qualifier 2 gives 0x00020701, and with -1 gives 0xFFFF0701. The
// packing is unsigned, so a negative qualifier does not spread into the upper half of a 64-bit
// intptr_t.
intptr_t TagParam(uint32_t tag, int16_t qualifier) {
  return static_cast<intptr_t>((tag & 0xFFFFu) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(qualifier)) << 16));
}

// The gate of the tag and choice wrappers: true when the call must not be made.
bool Disabled(const PixDrvHandle* handle, uint32_t tag) {
  // A null handle is refused for any tag. Otherwise the tag is looked at only when the handle has
  // the scanner's entry; a file, filter or output driver gets maker tags unhindered. An empty
  // entry is not refused here, and testing it first keeps an empty handle from matching an
  // unloaded g_ScannerDriver.
  const bool disabled =
      handle == nullptr || (handle->entry != nullptr && handle->entry == g_ScannerDriver.entry &&
                            !IsTagEnabled(tag));
  if (disabled) WriteAppLog("\tDisabled Tag");
  return disabled;
}

// A gated driver message: entry line with the tag's name, the send, the
// error line under `error_name`.
// `sent` tells whether the message went to the driver.
pix_status TagMessage(const char* wrapper, const char* error_name, PixDrvHandle* handle,
                      uint32_t tag, uint32_t message, intptr_t wParam, intptr_t lParam,
                      bool* sent = nullptr, const char* error_indent = "\t",
                      const char* path = nullptr) {
  // Logged before the gate, so a held-back call still shows its wrapper and tag, followed by the
  // "Disabled Tag" line.
  WriteAppLogTag((std::string("\t") + wrapper).c_str(), static_cast<int>(tag & 0xFFFF), path);
  if (sent) *sent = false;
  // A held-back call reports 0, the same as a plain success, and leaves the caller's output
  // untouched. Wrappers that read the output afterwards need `sent` to tell the two apart.
  if (Disabled(handle, tag)) return 0;
  // Set before the send, so it is true even when the driver then fails; callers must look at the
  // status as well.
  if (sent) *sent = true;
  return Checked(PixDrvSend(handle, message, wParam, lParam), error_name, handle, error_indent);
}

}  // namespace

// ---- gate and flag ---------------------------------------------------------------

bool IsDiruroTag(uint32_t tag) {
  // Tags are compared by their low 16 bits, as TagParam sends them: 0x10700 counts as 0x0700,
  // which is 1792 and inside the first range.
  const uint32_t t = tag & 0xFFFF;
  // The three ranges are inclusive and leave gaps: 1808 to 1810 and 1824 to 1827 are not maker
  // tags and pass the gate.
  return (t >= 1792 && t <= 1807) || (t >= 1811 && t <= 1823) || (t >= 1828 && t <= 1949);
}

// The query runs again on each call, so loading or unloading a scanner takes effect at the next
// tag without any reset here.
bool IsDiruroScannerLoaded() { return g_diruro_query != nullptr && g_diruro_query(); }
void SetDiruroScannerQuery(DiruroScannerQuery query) { g_diruro_query = query; }
// Ordinary tags are enabled whatever scanner is loaded; only the ranges of IsDiruroTag depend on
// the query.
bool IsTagEnabled(uint32_t tag) { return IsDiruroScannerLoaded() || !IsDiruroTag(tag); }

void SetRunZoneActive(uint8_t active) { g_run_zone_active = active; }
uint8_t IsRunZoneActive() { return g_run_zone_active; }

// ---- errors -------------------------------------------------------------------------

namespace {

// The kit's text of a failed status and the driver's own words for its
// detail (empty when it has none); false for a status that is not a failure
// or while a text is being made already.
struct KitErrorWords {
  // Filled before the guard is tested, so callers can still return or log the code when the texts
  // were refused.
  int32_t code = 0;
  std::string kit;
  std::string driver;
};

// Turns a status into a code and up to two texts. It expects a negative status: both callers
// return earlier for the others.
bool MakeKitErrorWords(const PixDrvHandle* handle, pix_status status, KitErrorWords& words) {
  // The high word tells whose code this is: 0xFFFF marks the kit's own, and another value means
  // that the low word may hold a driver's detail.
  auto high = static_cast<uint16_t>(static_cast<uint32_t>(status) >> 16);
  if (handle == nullptr && high != 0xFFFF) {
    // Without a driver only the kit's own code in the high word counts.
    status = static_cast<pix_status>(0xFFFF0000u | high);
    high = 0xFFFF;
  }
  // A kit status has no driver detail, so the handle is dropped; this also skips the second
  // request below.
  if (high == 0xFFFF) handle = nullptr;
  words.code = PixStatusCode(status);
  // Must come before the guard is raised: a refused call must leave it alone, as the call already
  // at work lowers it.
  if (g_error_text_guard) return false;
  g_error_text_guard = 1;
  char kit[kKitTextBytes] = {};
  // The status of this request is not tested. The zeroed buffer makes the text empty if the kit
  // writes nothing.
  PixErrorText(0, handle, status, kit, sizeof kit);
  words.kit = kit;
  char driver[kKitTextBytes] = {};
  // Asks again with the detail in the low word kept and the high word replaced by 0xFF80, so
  // 0xFFCE0007 is asked as 0xFF800007. The words are taken only if this request succeeds, which
  // leaves `driver` empty for a detail without text.
  if (handle != nullptr &&
      PixErrorText(0, handle,
                   static_cast<pix_status>((static_cast<uint32_t>(status) & 0xFFFFu) | 0xFF800000u), driver,
                   sizeof driver) >= 0) {
    words.driver = driver;
  }
  // Without this, each later failure would be reported by its code alone.
  g_error_text_guard = 0;
  return true;
}

// The codes whose kit words tell a user what happened; the others name a
// fault of the program or of a driver, and only the code in the log helps.
bool SpeaksToTheUser(int32_t code) {
  // Some of these codes, such as PIX_ERR_FEEDER_EMPTY, are quiet ends for TellZoneFailure. They
  // still matter here because VorPixAutoPipeIsis and VorPixDrvPageLoaded show their failures
  // without that filter.
  switch (code) {
    case PIX_ERR_NOPAPER:
    case PIX_ERR_FEEDER_EMPTY:
    case PIX_ERR_PAPER_OUT:
    case PIX_ERR_END_OF_BATCH:
    case PIX_ERR_NO_MORE_PAGES:
    case PIX_ERR_SCANNER:
    case PIX_ERR_NOMEM:
    case PIX_ERR_READ:
    case PIX_ERR_WRITE:
    case PIX_ERR_OPEN:
    case PIX_ERR_FORMAT:
    case PIX_ERR_UNSUPPORTED:
    case PIX_ERR_LIMIT:
    case PIX_ERR_PLUGIN: return true;
    default: return false;
  }
}

}  // namespace

int32_t VorPixCheckError(const PixDrvHandle* handle, pix_status status, char* text, size_t size) {
  WriteAppLogD("\tVorPixCheckError pix_status = %d", status);
  // A status that is no failure gives code 0 and leaves `text` as the caller had it, so a reused
  // buffer may still hold an older message.
  if (status >= 0) return 0;
  KitErrorWords words;
  // The words were refused by the guard: the code is still returned, but `text` is not written.
  if (!MakeKitErrorWords(handle, status, words)) return words.code;
  // With kit words "Read error", driver words "Lamp" and code -50 this gives "Read error", a line
  // break and "Lamp (-50)". Without driver words the line break goes too.
  const std::string made = words.kit + (words.driver.empty() ? "" : "\n" + words.driver) + " (" +
                           std::to_string(words.code) + ")";
  if (text != nullptr && size > 0) {
    // One byte is kept for the terminator, so a text of 20 characters in a buffer of 8 is cut to
    // 7. The test for size above 0 keeps size - 1 from wrapping.
    const size_t n = std::min(made.size(), size - 1);
    std::memcpy(text, made.data(), n);
    text[n] = '\0';
  }
  return words.code;
}

// Builds the text of a message box: the localized sentence `what`, followed by the kit's and
// driver's words only when the code is one a user can act on.
std::string KitFailureMessage(int what, const PixDrvHandle* handle, pix_status status) {
  std::string message = GetLocalize().GetMessageText(what);
  if (status >= 0) return message;
  KitErrorWords words;
  const bool made = MakeKitErrorWords(handle, status, words);
  // The words go to the log in every failure case, also when the box will show the plain sentence
  // alone.
  WriteAppLogSD("KitFailureMessage: %s status %d", (words.kit + " " + words.driver).c_str(), words.code);
  if (made && SpeaksToTheUser(words.code)) {
    message += "\n" + words.kit;
    if (!words.driver.empty()) message += ": " + words.driver;
  }
  return message;
}

// ---- core -------------------------------------------------------------------------------

pix_status VorPixdfltInit() {
  WriteAppLog("\tVorPixdfltInit");
  return Checked(PixdfltInit(), "PixdfltInit", nullptr);
}

pix_status VorPixdfltDone() {
  WriteAppLog("\tVorPixdfltDone");
  return Checked(PixdfltDone(), "PixdfltDone", nullptr);
}

pix_status VorPixDrvLoad(intptr_t first, const char* name, PixDrvHandle* handle, int flag) {
  (void)flag;
  WriteAppLogS("\tVorPixDrvLoad in Name=%s", name ? name : "");
  // The handle is passed on as it is, and on failure it is also used to look up the error words.
  const pix_status s = PixDrvLoad(first, name, handle);
  if (s < 0) return Checked(s, "PixDrvLoad", handle);
  WriteAppLog("\tVorPixDrvLoad out");
  return s;
}

// Same as the load by name, with the entry function given directly. Errors are logged under
// "PixDrvLoad" here too, so only the "(PixMain)" line before them tells the two loads apart.
pix_status VorPixDrvLoad(intptr_t first, PixMainProc entry, PixDrvHandle* handle, int flag) {
  (void)flag;
  // A plug-in loaded by its entry has no name of its own.
  WriteAppLogS("\tVorPixDrvLoad in Name=%s", "(PixMain)");
  const pix_status s = PixDrvLoadEntry(first, entry, handle);
  if (s < 0) return Checked(s, "PixDrvLoad", handle);
  WriteAppLog("\tVorPixDrvLoad out");
  return s;
}

pix_status VorPixDrvInitialize(PixDrvHandle* handle, const char* name, PIXM_PAGE page) {
  WriteAppLogS("\tVorPixDrvInitialize Name=%s", name ? name : "");
  return Checked(PixDrvInitialize(handle, name, page), "PixDrvInitialize", handle);
}

pix_status VorPixDrvLoadInitPipe(const char* root, const char* pipe, PixDrvHandle* handle,
                                 void* reserved) {
  WriteAppLogSS("\tVorPixDrvLoadInitPipe Root=%s Name=%s", root ? root : "", pipe ? pipe : "");
  return Checked(PixDrvLoadInitPipe(root, pipe, handle, reserved), "PixDrvLoadInitPipe", handle);
}

namespace {

// Shared body of both unload wrappers. `name` is the kit call's name: "Vor" is put before it for
// the entry and exit lines, and the error line uses it bare.
pix_status Unload(PixDrvHandle* handle, const char* name, bool whole_pipe) {
  const std::string wrapper = std::string(" Vor") + name;
  const auto entry = handle ? reinterpret_cast<uintptr_t>(handle->entry) : 0;
  // Only the low 32 bits of the entry address are logged, so on a 64-bit build the number is a
  // hint for comparing lines and not the full address.
  WriteAppLogD((wrapper + " in Driver=0x%08X").c_str(), static_cast<long>(entry & 0xFFFFFFFFu));
  // Unloading a handle that is null or holds no driver is a success, so cleanup code may call this
  // without knowing whether the load ever happened.
  if (handle == nullptr || handle->entry == nullptr) {
    Log(wrapper + " out Driver==NULL");
    return 0;
  }
  const pix_status s = whole_pipe ? PixDrvUnloadPipe(handle) : PixDrvUnload(handle);
  if (s < 0) return Checked(s, name, handle);
  // Marks the handle empty, so a second unload takes the early return above. After a failure the
  // entry stays, and the handle still counts as loaded. Copies of the handle are not cleared.
  if (!whole_pipe) handle->entry = nullptr;
  Log(wrapper + " out");
  return s;
}

}  // namespace

pix_status VorPixDrvUnload(PixDrvHandle* handle) { return Unload(handle, "PixDrvUnload", false); }
pix_status VorPixDrvUnloadPipe(PixDrvHandle* handle) {
  return Unload(handle, "PixDrvUnloadPipe", true);
}

pix_status VorPixDrvAppend(PixDrvHandle* head, const PixDrvHandle* tail) {
  WriteAppLog("\tVorPixDrvAppend");
  // No handle goes to Checked, so a failure is described by the code in its high word, without the
  // driver's own words.
  return Checked(PixDrvAppend(head, tail), "VorPixDrvAppend", nullptr);
}

pix_status VorPixDrvTailChop(PixDrvHandle* head) {
  WriteAppLog("\tVorPixDrvTailChop");
  return Checked(PixDrvTailChop(head), "VorPixDrvTailChop", head);
}

// Tells the ordinary ends of a batch, such as an empty feeder or a cancel, from real trouble.
// IsZoneFailure relies on it, so a code added here no longer raises a message box after a zone
// run.
bool IsQuietZoneEnd(pix_status status) {
  switch (PixStatusCode(status)) {
    case PIX_ERR_FEEDER_EMPTY:
    case PIX_ERR_PAPER_OUT:
    case PIX_ERR_END_OF_BATCH:
    case PIX_ERR_NO_MORE_PAGES:
    case PIX_ERR_CANCEL:
      return true;
    default:
      return false;
  }
}

namespace {

// The separation sheet is recognised by the status's high word read as a signed number, while the
// quiet ends go through PixStatusCode. A status of 0 or above is never a failure.
bool IsZoneFailure(pix_status s) {
  // A stop at a separation sheet is part of the batch, not a failure; nor
  // are a feeder running empty and the user's own stop: the batch ends
  // normally and nobody needs to be told.
  return s < 0 && static_cast<int16_t>(static_cast<uint32_t>(s) >> 16) != PIX_ERR_JOB_SEPARATION &&
         !IsQuietZoneEnd(s);
}

}  // namespace

// Runs the zone and logs the outcome but shows nothing, so a caller can finish its own work first
// and call TellZoneFailure with the same status later.
pix_status VorPixRunZoneUntold(PixDrvHandle* handle, void* buffer, size_t size) {
  WriteAppLog("\tVorPixRunZone");
  SetRunZoneActive(1);
  const pix_status s = PixRunZone(handle, buffer, size);
  // Lowered before the error text is made, so IsRunZoneActive already answers 0 during the logging
  // and while VorPixRunZone shows its box.
  SetRunZoneActive(0);
  // Real failures are logged with their words; a quiet end or a separation sheet is logged as
  // "End" with its code only. The status goes back unchanged in both cases.
  if (IsZoneFailure(s))
    Log("\tPixRunZone Error=" + ErrorTextOf(handle, s));
  else if (s < 0)
    WriteAppLogD("\tPixRunZone End=%d", PixStatusCode(s));
  return s;
}

void TellZoneFailure(const PixDrvHandle* handle, pix_status status) {
  // Does nothing for success and for normal ends, so it may be called with any status that a zone
  // run returned.
  if (IsZoneFailure(status)) AppMessageBox(nullptr, KitFailureMessage(kTextScanNotCompleted, handle, status), false);
}

pix_status VorPixRunZone(PixDrvHandle* handle, void* buffer, size_t size) {
  const pix_status s = VorPixRunZoneUntold(handle, buffer, size);
  TellZoneFailure(handle, s);
  return s;
}

pix_status VorPixAutoPipeInit() {
  WriteAppLog("\tVorPixAutoPipeInit");
  return Checked(PixAutoPipeInit(), "PixAutoPipeInit", nullptr);
}

pix_status VorPixAutoPipeDone() {
  WriteAppLog("\tVorPixAutoPipeDone");
  return Checked(PixAutoPipeDone(), "PixAutoPipeDone", nullptr);
}

// The list starts with its number of pairs, followed by tag and value in turn: {2, 256, 1700, 257,
// 2200} holds the tags 256 and 257. A null list is passed on without being logged.
pix_status VorPixAutoPipeIsis(const PixDrvHandle* scanner, const int32_t* list, char* pipe,
                              size_t size) {
  if (list != nullptr) {
    // Bounds the log only: a count of 100 logs 64 pairs and a negative one logs none, but the kit
    // gets the list unchanged.
    const int32_t pairs = std::clamp<int32_t>(list[0], 0, kMaxLoggedPipePairs);
    for (int32_t i = 0; i < pairs; ++i) {
      WriteAppLogDD("Tag=%d Value=%d", list[1 + 2 * i], list[2 + 2 * i]);
    }
  }
  const pix_status s = PixAutoPipeIsis(scanner, list, pipe, size);
  // A failure here is shown to the user at once, with no exception for quiet ends, because without
  // a pipe no scan can follow.
  if (s < 0) {
    Log("\tPixAutoPipeIsis Error=" + ErrorTextOf(scanner, s));
    AppMessageBox(nullptr, KitFailureMessage(kTextScanNotCompleted, scanner, s), false);
    return s;
  }
  WriteAppLogS("\tVorPixAutoPipeIsis Pipe=%s", pipe ? pipe : "");
  return s;
}

// ---- driver messages ----------------------------------------------------------------

pix_status VorPixDrvLink(PixDrvHandle* handle, const PixDrvHandle* next) {
  WriteAppLog("\tVorPixDrvLink");
  return Checked(PixDrvSend(handle, PIXMSG_DRVLINK, reinterpret_cast<intptr_t>(next), 0),
                 "PixDrvLink", handle);
}

pix_status VorPixDrvSetDialog(PixDrvHandle* handle, intptr_t owner, intptr_t mode,
                              const void* main_window) {
  (void)main_window;  // taken, not passed
  WriteAppLog("\tVorPixDrvSetDialog");
  return Checked(PixDrvSend(handle, PIXMSG_DRVSETDIALOG, owner, mode), "PixDrvSetDialog", handle);
}

pix_status VorPixDrvConfigure(PixDrvHandle* handle, intptr_t value) {
  WriteAppLog("\tVorPixDrvConfigure");
  // A failure is logged without the driver's words, since null is passed in place of the handle.
  return Checked(PixDrvSend(handle, PIXMSG_DRVCONFIGURE, value, 0), "PixDrvConfigure", nullptr);
}

// Failures are logged in any case; `show` decides only about the message box, so a caller that
// does its own reporting passes false.
pix_status VorPixDrvPageLoaded(PixDrvHandle* handle, intptr_t value, int32_t* state, bool show) {
  WriteAppLog("\tVorPixDrvPageLoaded");
  const pix_status s =
      PixDrvSend(handle, PIXMSG_DRVPAGELOADED, value, reinterpret_cast<intptr_t>(state));
  if (s < 0) {
    Log("\tPixDrvPageLoaded Error=" + ErrorTextOf(handle, s));
    if (show) AppMessageBox(nullptr, KitFailureMessage(kTextScanNotCompleted, handle, s), false);
  }
  return s;
}

// Sends any message as it stands. The tag gate is not consulted, so a tag message sent this way
// reaches the scanner even when IsTagEnabled says no.
pix_status VorPixDrvSend(PixDrvHandle* handle, uint32_t message, intptr_t wParam, intptr_t lParam) {
  WriteAppLogTag("\tVorPixDrvSend Start ", static_cast<int>(message & 0xFFFF), nullptr);
  const pix_status s = PixDrvSend(handle, message, wParam, lParam);
  if (s < 0) return Checked(s, "PixDrvSend", handle);
  WriteAppLog("\tVorPixDrvSend End");
  return s;
}

pix_status VorPixTagGetLong(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, intptr_t* value) {
  bool sent = false;
  const pix_status s = TagMessage("VorPixTagGetLong", "PixTagGetLong", handle, tag,
                                  PIXMSG_TAGGETLONG, TagParam(tag, qualifier),
                                  reinterpret_cast<intptr_t>(value), &sent);
  // Only a message that was sent and succeeded has filled *value; logging it after a held-back
  // call would show whatever the caller had there.
  if (sent && s >= 0 && value != nullptr) {
    WriteAppLogD("\tVorPixTagGetLong Long=%d", static_cast<long>(*value));
  }
  return s;
}

pix_status VorPixTagGetLongWithDefault(PixDrvHandle* handle, uint32_t tag, int16_t qualifier,
                                       intptr_t* value, intptr_t fallback) {
  const pix_status s = VorPixTagGetLong(handle, tag, qualifier, value);
  // The fallback replaces the value only on a negative status, and that status is still returned,
  // so the caller can see that the value did not come from the driver.
  if (s < 0 && value != nullptr) *value = fallback;
  return s;
}

pix_status VorPixTagGetRational(PixDrvHandle* handle, uint32_t tag, int16_t qualifier,
                                PixRational* value) {
  bool sent = false;
  const pix_status s = TagMessage("VorPixTagGetRational", "PixTagGetRational", handle, tag,
                                  PIXMSG_TAGGETRATIONAL, TagParam(tag, qualifier),
                                  reinterpret_cast<intptr_t>(value), &sent, "\t\t");
  if (sent && s >= 0) WriteAppLog("\tVorPixTagGetRational END");
  return s;
}

pix_status VorPixTagGetAscii(PixDrvHandle* handle, uint32_t tag, size_t size, char* buffer) {
  // The buffer size travels in 16 bits: a larger buffer is used up to 65,535.
  const auto length = static_cast<int16_t>(static_cast<uint16_t>(std::min(size, kMaxTagTextBuffer)));
  return TagMessage("VorPixTagGetAscii", "PixTagGetAscii", handle, tag, PIXMSG_TAGGETASCII,
                    TagParam(tag, length), reinterpret_cast<intptr_t>(buffer));
}

pix_status VorPixTagGetLength(PixDrvHandle* handle, uint32_t tag, int32_t* length) {
  return TagMessage("VorPixTagGetLength", "PixTagGetLength", handle, tag, PIXMSG_TAGGETLENGTH,
                    TagParam(tag, 0), reinterpret_cast<intptr_t>(length), nullptr, "\t\t");
}

pix_status VorPixTagSetAscii(PixDrvHandle* handle, uint32_t tag, const char* text) {
  // The text is also given to the log call, so the entry line can show what was set along with the
  // tag.
  return TagMessage("VorPixTagSetAscii", "PixTagSetAscii", handle, tag, PIXMSG_TAGSETASCII,
                    TagParam(tag, 0), reinterpret_cast<intptr_t>(text), nullptr, "\t", text);
}

pix_status VorPixTagSetLong(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, intptr_t value) {
  return TagMessage("VorPixTagSetLong", "PixTagSetLong", handle, tag, PIXMSG_TAGSETLONG,
                    TagParam(tag, qualifier), value);
}

pix_status VorPixTagSetRational(PixDrvHandle* handle, uint32_t tag, int16_t qualifier,
                                const PixRational* value) {
  return TagMessage("VorPixTagSetRational", "PixTagSetRational", handle, tag,
                    PIXMSG_TAGSETRATIONAL, TagParam(tag, qualifier),
                    reinterpret_cast<intptr_t>(value));
}

pix_status VorPixTagSetLength(PixDrvHandle* handle, uint32_t tag, intptr_t value) {
  return TagMessage("VorPixTagSetLength", "PixTagSetLength", handle, tag, PIXMSG_TAGSETLENGTH,
                    TagParam(tag, 0), value);
}

pix_status VorPixTagSetPointer(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, void* value) {
  // The pointer itself travels as the parameter. Nothing is copied or freed here, so the object
  // stays the caller's concern.
  return TagMessage("VorPixTagSetPointer", "PixTagSetPointer", handle, tag, PIXMSG_TAGSETPOINTER,
                    TagParam(tag, qualifier), reinterpret_cast<intptr_t>(value));
}

pix_status VorPixTagGetPointer(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, void** value) {
  return TagMessage("VorPixTagGetPointer", "PixTagGetPointer", handle, tag, PIXMSG_TAGGETPOINTER,
                    TagParam(tag, qualifier), reinterpret_cast<intptr_t>(value));
}

pix_status VorPixTagSetDefault(PixDrvHandle* handle, uint32_t tag) {
  // The tag goes out unpacked, without the 16-bit cut that TagParam makes; only the log and the
  // gate look at its low word.
  return TagMessage("VorPixTagSetDefault", "PixTagSetDefault", handle, tag, PIXMSG_TAGSETDEFAULT,
                    static_cast<intptr_t>(tag), 0);
}

pix_status VorPixTagGetType(PixDrvHandle* handle, uint32_t tag, uint16_t* type) {
  return TagMessage("VorPixTagGetType", "PixTagGetType", handle, tag, PIXMSG_TAGGETTYPE,
                    TagParam(tag, 0), reinterpret_cast<intptr_t>(type));
}

pix_status VorPixTagSaveFile(PixDrvHandle* handle, const char* section, const char* file) {
  WriteAppLogSS("\tVorPixTagSaveFile Section=%s FileName=%s", section ? section : "",
                file ? file : "");
  return Checked(PixDrvSend(handle, PIXMSG_TAGSAVEFILE, reinterpret_cast<intptr_t>(section),
                            reinterpret_cast<intptr_t>(file)),
                 "PixTagSaveFile", handle);
}

pix_status VorPixTagRestoreFile(PixDrvHandle* handle, const char* section, const char* file) {
  WriteAppLogSS("\tVorPixTagRestoreFile Section=%s FileName=%s", section ? section : "",
                file ? file : "");
  return Checked(PixDrvSend(handle, PIXMSG_TAGRESTOREFILE, reinterpret_cast<intptr_t>(section),
                            reinterpret_cast<intptr_t>(file)),
                 "PixTagRestoreFile", handle);
}

pix_status VorPixChoiceGetCount(PixDrvHandle* handle, uint32_t tag, uint16_t* count) {
  bool sent = false;
  const pix_status s = TagMessage("VorPixChoiceGetCount", "VorPixChoiceGetCount", handle, tag,
                                  PIXMSG_CHOICEGETCOUNT, TagParam(tag, 0),
                                  reinterpret_cast<intptr_t>(count), &sent);
  if (sent && s >= 0 && count != nullptr) WriteAppLogD("\tVorPixChoiceGetCount Count=%d", *count);
  return s;
}

pix_status VorPixChoiceGetLong(PixDrvHandle* handle, uint32_t tag, int16_t choice, intptr_t* value) {
  return TagMessage("VorPixChoiceGetLong", "VorPixChoiceGetLong", handle, tag,
                    PIXMSG_CHOICEGETLONG, TagParam(tag, choice), reinterpret_cast<intptr_t>(value));
}

pix_status VorPixChoiceGetRational(PixDrvHandle* handle, uint32_t tag, int16_t choice,
                                   PixRational* value) {
  return TagMessage("VorPixChoiceGetRational", "PixChoiceGetRational", handle, tag,
                    PIXMSG_CHOICEGETRATIONAL, TagParam(tag, choice),
                    reinterpret_cast<intptr_t>(value));
}

pix_status VorPixChoiceGetAscii(PixDrvHandle* handle, uint32_t tag, int16_t choice, char* buffer,
                                size_t size) {
  // The kit writes up to its longest tag text; the caller's buffer may be
  // smaller, so the text is taken here first and cut to fit.
  char text[PIX_TEXT_MAX + 1] = {};
  bool sent = false;
  const pix_status s = TagMessage("VorPixChoiceGetAscii", "PixChoiceGetAscii", handle, tag,
                                  PIXMSG_CHOICEGETASCII, TagParam(tag, choice),
                                  reinterpret_cast<intptr_t>(text), &sent);
  if (sent && s >= 0 && buffer != nullptr && size > 0) {
    // The length is searched only within the array, then cut to the caller's size: 12 characters
    // for a buffer of 8 leave 7 and the terminator. When nothing was read, the caller's buffer
    // stays as it was.
    const size_t n = std::min(::strnlen(text, sizeof text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
  return s;
}

pix_status VorPixChoiceGetAsciiLen(PixDrvHandle* handle, uint32_t tag, int16_t choice,
                                   int32_t* length) {
  return TagMessage("VorPixChoiceGetAsciiLen", "VorPixChoiceGetAsciiLen", handle, tag,
                    PIXMSG_CHOICEGETASCIILEN, TagParam(tag, choice),
                    reinterpret_cast<intptr_t>(length));
}

pix_status VorPixChoiceGetFlags(PixDrvHandle* handle, uint32_t tag, uint32_t* flags) {
  return TagMessage("VorPixChoiceGetFlags", "PixChoiceGetFlags", handle, tag,
                    PIXMSG_CHOICEGETFLAGS, TagParam(tag, 0), reinterpret_cast<intptr_t>(flags));
}

// Sets a tag to the value of its n-th choice, counted from 0: reads the number of choices, fetches
// choice n and sends that value. It talks to the driver directly so that the three messages share
// one gate test and one entry line.
pix_status VorPixIndexSetLong(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, int n) {
  WriteAppLogTag("\tVorPixIndexSetLong", static_cast<int>(tag & 0xFFFF), nullptr);
  if (Disabled(handle, tag)) return 0;
  uint16_t count = 0;
  pix_status s = PixDrvSend(handle, PIXMSG_CHOICEGETCOUNT, TagParam(tag, 0),
                            reinterpret_cast<intptr_t>(&count));
  intptr_t value = 0;
  bool found = false;
  // The choices are read only if the count came back with exactly 0; a negative status is kept and
  // reported below.
  if (s == 0) {
    for (int i = 0; i < count && !found; ++i) {
      // Only index n is asked for, so the loop acts as a range check. With 3 choices, n = 2
      // fetches the last one, while n = 3 or n = -1 finds nothing and ends as PIX_ERR_TAG_VALUE.
      if (i != n) continue;
      s = PixDrvSend(handle, PIXMSG_CHOICEGETLONG, TagParam(tag, static_cast<int16_t>(i)),
                     reinterpret_cast<intptr_t>(&value));
      // If fetching the choice fails, its negative status survives the rest of the loop and is
      // returned in place of PIX_ERR_TAG_VALUE.
      found = s >= 0;
    }
  }
  // Without an n-th choice nothing is set: there is no value to send.
  if (!found) s = s < 0 ? s : PIX_ERR_TAG_VALUE;
  // `qualifier` belongs to the tag being set; the choice's index was used only for reading.
  if (found) s = PixDrvSend(handle, PIXMSG_TAGSETLONG, TagParam(tag, qualifier), value);
  if (s < 0) return Checked(s, "VorPixIndexSetLong", handle);
  WriteAppLogD("\tVorPixIndexSetLong Long=%d", static_cast<long>(value));
  return s;
}

}  // namespace vorta3
