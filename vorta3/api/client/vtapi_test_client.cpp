// The test client: starts a server program, sends the requests of a script,
// answers its notifications as the script says, prints every request's
// result and records every frame in a transcript.
//
//   vtapi_test_client <server program> <script> <transcript>
//
// Script lines ("#" starts a comment; numbers decimal or 0x hexadecimal):
//   answer <message> <value>          the answer to that notification from now on
//   box <code> <value>                the answer to WM_VTAPI_MESSAGE_BOX with that code
//   send <message> [wParam [lParam]]  a request without a block
//   text <message> <text>             a request whose block is one text
//   tag <message> <id> <value> [text] a TagInfo request
//   ready [profile]                   WM_VTAPI_READY with an otherwise empty block
//   list <message> <dwSize>           a list request
//   serve <milliseconds>              serves what the server sends meanwhile
//   window <number> <width> <height>  offers a window of that size for the server to paint
// Output: one line per request, "<message> -> <result>", one line per
// notification, "notify <message> w=<wParam> l=<lParam>", and one line per
// bitmap painted into a window, "paint <number> <width>x<height> dark=<n>"
// (n: its pixels darker than mid-grey).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "vorta3/api/client/vtapi_client.h"

namespace {

std::map<uint32_t, intptr_t> g_answers;
std::map<intptr_t, intptr_t> g_boxAnswers;  // by the question's code

intptr_t Notify(void*, uint32_t message, intptr_t wParam, intptr_t lParam) {
  const bool block = message == WM_VTAPI_NOTIFY_IMAGE || message == WM_VTAPI_GET_PARAM_LONG ||
                     message == WM_VTAPI_GET_PARAM_STRING || message == WM_VTAPI_GET_PARAM_RATIONAL ||
                     (message >= WM_VTAPI_CHOICE_GET_COUNT && message <= WM_VTAPI_GET_ALL_DROPOUT_LIST);
  if (message == WM_VTAPI_GET_PARAM_LONG || message == WM_VTAPI_GET_PARAM_STRING)
    std::printf("notify 0x%04X value=%d text=\"%s\" l=%ld\n", message, reinterpret_cast<const VtTagInfo*>(wParam)->lValue,
                reinterpret_cast<const VtTagInfo*>(wParam)->lpText, static_cast<long>(lParam));
  else
    std::printf("notify 0x%04X w=%s l=%ld\n", message, block ? "block" : std::to_string(wParam).c_str(),
                static_cast<long>(lParam));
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

long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 0); }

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
  VtApiClient* client = VtApiSpawn(argv[1], nullptr, &Notify, nullptr);
  if (!client) {
    std::fprintf(stderr, "vtapi_test_client: cannot start %s\n", argv[1]);
    return 1;
  }
  VtApiSetTranscript(client, argv[3]);
  std::string line;
  int status = 0;
  while (std::getline(script, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string verb, a, b, c;
    if (!(words >> verb)) continue;
    words >> a >> b;
    std::getline(words >> std::ws, c);
    const auto message = static_cast<uint32_t>(Number(a));
    intptr_t result = 0;
    if (verb == "answer") {
      g_answers[message] = Number(b);
      continue;
    } else if (verb == "box") {
      g_boxAnswers[Number(a)] = Number(b);
      continue;
    } else if (verb == "serve") {
      VtApiServe(client, static_cast<int>(Number(a)));
      continue;
    } else if (verb == "window") {
      if (VtApiSetWindow(client, Number(a), static_cast<uint32_t>(Number(b)), static_cast<uint32_t>(Number(c)), &Paint,
                         nullptr) != 0) {
        std::fprintf(stderr, "vtapi_test_client: no such window size: %s\n", line.c_str());
        status = 2;
        break;
      }
      continue;
    } else if (verb == "send") {
      result = VtSendMessage(client, message, b.empty() ? 0 : Number(b), c.empty() ? 0 : Number(c));
    } else if (verb == "text") {
      std::getline(std::istringstream(line.substr(line.find(a) + a.size())) >> std::ws, b);
      result = VtSendText(client, message, b.c_str());
    } else if (verb == "tag") {
      std::istringstream rest(c);
      std::string value, text;
      rest >> value;
      std::getline(rest >> std::ws, text);
      VtTagInfo tag{VTAPI_TAGINFO_BYTES, static_cast<uint32_t>(Number(b)), static_cast<int32_t>(Number(value)), 0,
                    text.empty() ? nullptr : text.c_str(), 0, 0};
      result = VtSendTagInfo(client, message, &tag);
    } else if (verb == "ready") {
      VtScanInfo info{};
      info.dwSize = VTAPI_SCANINFO_BYTES;
      info.szProfile = a.empty() ? nullptr : a.c_str();
      result = VtSendScanInfo(client, &info);
      std::printf("0x%04X -> %ld\n", WM_VTAPI_READY, static_cast<long>(result));
      continue;
    } else if (verb == "list") {
      result = VtSendListRequest(client, message, static_cast<uint32_t>(Number(b)));
    } else {
      std::fprintf(stderr, "vtapi_test_client: unknown line: %s\n", line.c_str());
      status = 2;
      break;
    }
    std::printf("0x%04X -> %ld\n", message, static_cast<long>(result));
    std::fflush(stdout);
  }
  VtApiClose(client);
  return status;
}
