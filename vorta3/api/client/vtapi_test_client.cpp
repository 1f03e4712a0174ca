// The test client: starts a server program, sends the requests of a script,
// answers its notifications as the script says, prints every request's
// result and records every frame in a transcript.
//
//   vtapi_test_client <server program> <script> <transcript>
//
// Script lines ("#" starts a comment; numbers decimal or 0x hexadecimal; a
// message is its number or its name in vtapi_protocol.h, such as
// WM_VTAPI_SCAN_MODE1; an unknown name or a malformed number stops the
// script with exit status 2):
//   answer <message> <value>          the answer to that notification from now on
//   box <code> <value>                the answer to WM_VTAPI_MESSAGE_BOX with that code
//   quiet <message>                   that notification is no longer printed
//   mark <text>                       prints "== <text>" (to tell the requests apart)
//   yield <line>                      the line is run from inside the next
//                                     WM_VTAPI_NOTIFY_BATCH_YIELD
//   send <message> [wParam [lParam]]  a request without a block
//   text <message> <text>             a request whose block is one text
//   tag <message> <id> <value> [text] a TagInfo request
//   choice <message> <id> <index>     a TagInfo request for one choice of a tag
//   rational <message> <id> <num> <denom>  a TagInfo request with a rational
//   dropout <code> <rgb> <range>      WM_VTAPI_SET_DROPOUT
//   raw <message> [hex bytes]         a request with exactly these block bytes
//                                     (spaces between the bytes allowed)
//   ready [profile]                   WM_VTAPI_READY with an otherwise empty block
//   list <message> <dwSize>           a list request
//   serve <milliseconds>              serves what the server sends meanwhile
//   await <message> <milliseconds>    serves until that notification has come
//                                     (or the time is up)
//   window <number> <width> <height>  offers a window of that size for the server to paint
// Output: one line per request, "<message> -> <result>", one line per
// notification, "notify <message> w=<wParam> l=<lParam>" (tag answers show
// "value=<lValue> text="<text>"", rationals "value=<num>/<denom>", lists
// "count=<n> size=<dwSize> first="<text>"", the file-exists question
// "w=3 text="<file>""), one line per page stored in a file, "file <path>",
// and one line per bitmap painted
// into a window, "paint <number> <width>x<height> dark=<n>" (n: its pixels
// darker than mid-grey).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vorta3/api/client/vtapi_client.h"

namespace {

VtApiClient* g_client = nullptr;
std::map<uint32_t, intptr_t> g_answers;
std::map<intptr_t, intptr_t> g_boxAnswers;  // by the question's code
std::set<uint32_t> g_quiet;
std::set<uint32_t> g_seen;  // notifications that came
std::deque<std::string> g_duringYield;  // lines for the next yield notification

// The messages a script may name.
#define VTAPI_NAMED(name) {#name, name}
const std::map<std::string, uint32_t>& MessageNames() {
  static const std::map<std::string, uint32_t> names = {
      VTAPI_NAMED(WM_VTAPI_SELECT_SCANNER), VTAPI_NAMED(WM_VTAPI_SCANNER_SETTINGS),
      VTAPI_NAMED(WM_VTAPI_SET_SCANNER), VTAPI_NAMED(WM_VTAPI_SET_WIDE_CHAR),
      VTAPI_NAMED(WM_VTAPI_START_PAGE), VTAPI_NAMED(WM_VTAPI_SCAN_MODE1),
      VTAPI_NAMED(WM_VTAPI_SCAN_MODE2), VTAPI_NAMED(WM_VTAPI_SCAN_MODE3),
      VTAPI_NAMED(WM_VTAPI_SCAN_MODE4), VTAPI_NAMED(WM_VTAPI_MAKE_PROFILE),
      VTAPI_NAMED(WM_VTAPI_SET_PARAM_UI), VTAPI_NAMED(WM_VTAPI_SET_PARAM_LENGTH),
      VTAPI_NAMED(WM_VTAPI_GET_PARAM_LENGTH), VTAPI_NAMED(WM_VTAPI_SET_PARAM_LONG),
      VTAPI_NAMED(WM_VTAPI_GET_PARAM_LONG), VTAPI_NAMED(WM_VTAPI_SET_PARAM_STRING),
      VTAPI_NAMED(WM_VTAPI_GET_PARAM_STRING), VTAPI_NAMED(WM_VTAPI_GET_PARAM_TYPE),
      VTAPI_NAMED(WM_VTAPI_SET_PARAM_RATIONAL), VTAPI_NAMED(WM_VTAPI_GET_PARAM_RATIONAL),
      VTAPI_NAMED(WM_VTAPI_DRAW_IMAGE_EX), VTAPI_NAMED(WM_VTAPI_SET_HWND),
      VTAPI_NAMED(WM_VTAPI_IS_DIRURO_SCANNER), VTAPI_NAMED(WM_VTAPI_READY),
      VTAPI_NAMED(WM_VTAPI_CHOICE_GET_COUNT), VTAPI_NAMED(WM_VTAPI_CHOICE_GET_LONG),
      VTAPI_NAMED(WM_VTAPI_CHOICE_GET_RATIONAL), VTAPI_NAMED(WM_VTAPI_CHOICE_GET_ASCII),
      VTAPI_NAMED(WM_VTAPI_CHOICE_GET_ASCII_LEN), VTAPI_NAMED(WM_VTAPI_CHOICE_GET_FLAGS),
      VTAPI_NAMED(WM_VTAPI_GET_ALL_IMAGE_TYPE_LIST), VTAPI_NAMED(WM_VTAPI_GET_ALL_RESOLUTION_LIST),
      VTAPI_NAMED(WM_VTAPI_GET_ALL_PAGE_SIZE_LIST), VTAPI_NAMED(WM_VTAPI_GET_ALL_FEEDER_LIST),
      VTAPI_NAMED(WM_VTAPI_GET_ALL_DETECT_JOBSEP_LIST), VTAPI_NAMED(WM_VTAPI_GET_ALL_DITHER_LIST),
      VTAPI_NAMED(WM_VTAPI_GET_ALL_DROPOUT_LIST), VTAPI_NAMED(WM_VTAPI_IS_SUPPORTED_JPEG_TRANSFER),
      VTAPI_NAMED(WM_VTAPI_IS_SUPPORTED_MULTISTREAM), VTAPI_NAMED(WM_VTAPI_IS_SUPPORTED_BARCODE),
      VTAPI_NAMED(WM_VTAPI_IS_SUPPORTED_IMPRINTER), VTAPI_NAMED(WM_VTAPI_IS_SUPPORTED_DESKEW),
      VTAPI_NAMED(WM_VTAPI_SET_IMAGE_TYPE), VTAPI_NAMED(WM_VTAPI_SET_RESOLUTION),
      VTAPI_NAMED(WM_VTAPI_SET_DROPOUT), VTAPI_NAMED(WM_VTAPI_SET_BRIGHTNESS),
      VTAPI_NAMED(WM_VTAPI_SET_DETECT_JOBSEP), VTAPI_NAMED(WM_VTAPI_UNLOAD_SCANNER),
      VTAPI_NAMED(WM_VTAPI_DRV_SEND), VTAPI_NAMED(WM_VTAPI_NOTIFY_IMAGE),
      VTAPI_NAMED(WM_VTAPI_NOTIFY_BATCH_START), VTAPI_NAMED(WM_VTAPI_NOTIFY_SCAN_RESULT),
      VTAPI_NAMED(WM_VTAPI_MESSAGE_BOX), VTAPI_NAMED(WM_VTAPI_NOTIFY_BATCH_YIELD),
      VTAPI_NAMED(WM_VTAPI_NOTIFY_ERROR), VTAPI_NAMED(WM_VTAPI_SERVER_READY),
      VTAPI_NAMED(WM_VTAPI_NOTIFY_SCAN_START)};
  return names;
}
#undef VTAPI_NAMED

// A word of the script that is not a number (or a known message name).
struct BadWord {
  std::string word;
};

long Number(const std::string& text) {
  if (const auto named = MessageNames().find(text); named != MessageNames().end()) return named->second;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno == ERANGE) throw BadWord{text};
  return value;
}

// An optional number: absent words count as 0.
long NumberOr0(const std::string& text) { return text.empty() ? 0 : Number(text); }

bool IsTagAnswer(uint32_t message) {
  return message == WM_VTAPI_GET_PARAM_LONG || message == WM_VTAPI_GET_PARAM_STRING ||
         message == WM_VTAPI_GET_PARAM_RATIONAL ||
         (message >= WM_VTAPI_CHOICE_GET_COUNT && message <= WM_VTAPI_CHOICE_GET_FLAGS);
}

bool IsList(uint32_t message) {
  return message >= WM_VTAPI_GET_ALL_IMAGE_TYPE_LIST && message <= WM_VTAPI_GET_ALL_DROPOUT_LIST;
}

void Print(uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (g_quiet.count(message) != 0) return;
  const long l = static_cast<long>(lParam);
  if (IsTagAnswer(message)) {
    const auto* tag = reinterpret_cast<const VtTagInfo*>(wParam);
    if (message == WM_VTAPI_GET_PARAM_RATIONAL || message == WM_VTAPI_CHOICE_GET_RATIONAL)
      std::printf("notify 0x%04X value=%d/%d text=\"%s\" l=%ld\n", message, tag->lNum, tag->lDenom, tag->lpText, l);
    else
      std::printf("notify 0x%04X value=%d text=\"%s\" l=%ld\n", message, tag->lValue, tag->lpText, l);
  } else if (IsList(message)) {
    const auto* list = reinterpret_cast<const VtListInfo*>(wParam);
    std::printf("notify 0x%04X count=%d size=%u first=\"%s\" l=%ld\n", message, list->nCount, list->dwSize,
                list->nCount > 0 ? list->entries[0].string : "", l);
  } else if (message == WM_VTAPI_MESSAGE_BOX && wParam == 3) {
    std::printf("notify 0x%04X w=3 text=\"%s\"\n", message, reinterpret_cast<const char*>(lParam));
  } else {
    std::printf("notify 0x%04X w=%s l=%ld\n", message,
                message == WM_VTAPI_NOTIFY_IMAGE ? "block" : std::to_string(wParam).c_str(), l);
  }
}

int RunLine(const std::string& line);

intptr_t Notify(void*, uint32_t message, intptr_t wParam, intptr_t lParam) {
  g_seen.insert(message);
  Print(message, wParam, lParam);
  if (message == WM_VTAPI_NOTIFY_IMAGE) {
    // A page of a batch comes with the file it was stored in.
    const auto* image = reinterpret_cast<const VtImageHeader*>(wParam);
    if (image != nullptr && image->texts[0] != nullptr && image->texts[0][0] != '\0')
      std::printf("file %s\n", image->texts[0]);
    std::fflush(stdout);
  }
  if (message == WM_VTAPI_NOTIFY_BATCH_YIELD) {
    // Requests sent from inside the notification, as a client's window
    // procedure would send them.
    std::deque<std::string> lines;
    lines.swap(g_duringYield);
    for (const std::string& line : lines) RunLine(line);
  }
  if (message == WM_VTAPI_MESSAGE_BOX) {
    if (const auto box = g_boxAnswers.find(wParam); box != g_boxAnswers.end()) return box->second;
  }
  const auto it = g_answers.find(message);
  return it == g_answers.end() ? 0 : it->second;
}

intptr_t Paint(void*, intptr_t window, const VtBitmap* bitmap) {
  long dark = 0;
  for (uint32_t y = 0; y < bitmap->height; ++y) {
    const uint8_t* row = bitmap->pixels + static_cast<std::size_t>(y) * bitmap->bytesPerRow;
    for (uint32_t x = 0; x < bitmap->width; ++x) {
      const uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      if (p[0] + p[1] + p[2] < 3 * 128) ++dark;
    }
  }
  std::printf("paint %ld %ux%u dark=%ld\n", static_cast<long>(window), bitmap->width, bitmap->height, dark);
  return 0;
}

int RunWords(const std::string& line);

// Runs one script line: 0, or 2 for a line the client does not know.
int RunLine(const std::string& text) {
  try {
    return RunWords(text);
  } catch (const BadWord& bad) {
    std::fprintf(stderr, "vtapi_test_client: not a number or message name: \"%s\" in: %s\n", bad.word.c_str(),
                 text.c_str());
    return 2;
  }
}

int RunWords(const std::string& text) {
  std::string line = text;
  if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
  std::istringstream words(line);
  std::string verb, a, b, c;
  if (!(words >> verb)) return 0;
  if (verb == "yield") {
    std::string rest;
    std::getline(words >> std::ws, rest);
    g_duringYield.push_back(rest);
    return 0;
  }
  if (verb == "mark") {
    std::string rest;
    std::getline(words >> std::ws, rest);
    std::printf("== %s\n", rest.c_str());
    std::fflush(stdout);
    return 0;
  }
  words >> a >> b;
  std::getline(words >> std::ws, c);
  if (verb == "ready") {  // its word is a profile's path, not a message
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    info.szProfile = a.empty() ? nullptr : a.c_str();
    const intptr_t result = VtSendScanInfo(g_client, &info);
    std::printf("0x%04X -> %ld\n", WM_VTAPI_READY, static_cast<long>(result));
    std::fflush(stdout);
    return 0;
  }
  const auto message = static_cast<uint32_t>(Number(a));
  intptr_t result = 0;
  if (verb == "answer") {
    g_answers[message] = Number(b);
    return 0;
  } else if (verb == "box") {
    g_boxAnswers[Number(a)] = Number(b);
    return 0;
  } else if (verb == "quiet") {
    g_quiet.insert(message);
    return 0;
  } else if (verb == "serve") {
    VtApiServe(g_client, static_cast<int>(Number(a)));
    return 0;
  } else if (verb == "await") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Number(b));
    while (g_seen.count(message) == 0 && std::chrono::steady_clock::now() < until) {
      if (VtApiServe(g_client, 100) != 0) break;
    }
    return 0;
  } else if (verb == "window") {
    if (VtApiSetWindow(g_client, Number(a), static_cast<uint32_t>(Number(b)), static_cast<uint32_t>(Number(c)), &Paint,
                       nullptr) != 0) {
      std::fprintf(stderr, "vtapi_test_client: no such window size: %s\n", line.c_str());
      return 2;
    }
    return 0;
  } else if (verb == "send") {
    result = VtSendMessage(g_client, message, NumberOr0(b), NumberOr0(c));
  } else if (verb == "text") {
    std::getline(std::istringstream(line.substr(line.find(a) + a.size())) >> std::ws, b);
    result = VtSendText(g_client, message, b.c_str());
  } else if (verb == "tag" || verb == "choice" || verb == "rational") {
    std::istringstream rest(c);
    std::string value, more;
    rest >> value;
    std::getline(rest >> std::ws, more);
    VtTagInfo tag{VTAPI_TAGINFO_BYTES, static_cast<uint32_t>(Number(b)), 0, 0, nullptr, 0, 0};
    if (verb == "tag") {
      tag.lValue = static_cast<int32_t>(Number(value));
      tag.lpText = more.empty() ? nullptr : more.c_str();
    } else if (verb == "choice") {
      tag.nIndex = static_cast<int32_t>(Number(value));
    } else {
      tag.lNum = static_cast<int32_t>(Number(value));
      tag.lDenom = static_cast<int32_t>(Number(more));
    }
    result = VtSendTagInfo(g_client, message, &tag);
  } else if (verb == "dropout") {
    const VtDropOutInfo info{VTAPI_DROPOUTINFO_BYTES, static_cast<uint32_t>(Number(a)), static_cast<uint32_t>(Number(b)),
                             static_cast<int32_t>(Number(c))};
    result = VtSendDropOut(g_client, &info);
    std::printf("0x%04X -> %ld\n", WM_VTAPI_SET_DROPOUT, static_cast<long>(result));
    std::fflush(stdout);
    return 0;
  } else if (verb == "raw") {
    std::string hex = b + c;
    std::erase(hex, ' ');
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    result = VtSendRaw(g_client, message, 0, 0, bytes.data(), bytes.size());
  } else if (verb == "list") {
    result = VtSendListRequest(g_client, message, static_cast<uint32_t>(Number(b)));
  } else {
    std::fprintf(stderr, "vtapi_test_client: unknown line: %s\n", line.c_str());
    return 2;
  }
  std::printf("0x%04X -> %ld\n", message, static_cast<long>(result));
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vtapi_test_client <server program> <script> <transcript>\n");
    return 2;
  }
  std::ifstream script(argv[2]);
  if (!script) {
    std::fprintf(stderr, "vtapi_test_client: cannot read %s\n", argv[2]);
    return 2;
  }
  g_client = VtApiSpawn(argv[1], nullptr, &Notify, nullptr);
  if (!g_client) {
    std::fprintf(stderr, "vtapi_test_client: cannot start %s\n", argv[1]);
    return 1;
  }
  VtApiSetTranscript(g_client, argv[3]);
  std::string line;
  int status = 0;
  while (status == 0 && std::getline(script, line)) status = RunLine(line);
  VtApiClose(g_client);
  return status;
}
