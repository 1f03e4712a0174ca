/*
 * Turns the argument list into an AppCommandLine in two passes. The first takes one thing only, a
 * still-image device, a scanner driver or the files, so a line with either of the first two yields
 * no files. The second looks for the client switch by itself, whichever branch ran before.
 */
#include "vorta3/app/shell/command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace vorta3 {
namespace {

// Folds only A to Z, so neither the locale nor the bytes of a UTF-8 name affect the match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

constexpr std::string_view kStiDevice = "/StiDevice:";
constexpr std::string_view kDriverName = "/ISISDriverName:";
constexpr std::string_view kApiSwitch = "/VORTAAPI";

// "/VORTAAPI" followed by a decimal client number and nothing else.
bool ParseApiSwitch(std::string_view arg, long& client) {
  if (!StartsWithNoCase(arg, kApiSwitch)) return false;
  const std::string_view digits = arg.substr(kApiSwitch.size());
  if (digits.empty()) return false;
  // A number too large for long sets error, and trailing text leaves end short of the last byte;
  // both make the argument a file name.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), client);
  return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

AppCommandLine ParseAppCommandLine(std::span<const std::string> args) {
  AppCommandLine line;
  const auto find = [&](std::string_view prefix) {
    return std::find_if(args.begin(), args.end(),
                        [&](const std::string& arg) { return StartsWithNoCase(arg, prefix); });
  };
  // The device is looked for first, so it wins over a driver switch wherever the two stand in the
  // line.
  if (const auto sti = find(kStiDevice); sti != args.end()) {
    line.sti_device = sti->substr(kStiDevice.size());
  } else if (const auto driver = find(kDriverName); driver != args.end()) {
    std::string name = driver->substr(kDriverName.size());
    std::erase(name, '"');
    line.requested_driver = std::move(name);
  } else {
    for (const std::string& arg : args) {
      long client = 0;
      if (!arg.empty() && !ParseApiSwitch(arg, client)) line.files.push_back(arg);
    }
  }
  for (const std::string& arg : args) {
    // With several client switches the last one counts: 1 and then 2 gives client 2.
    long client = 0;
    if (ParseApiSwitch(arg, client)) {
      line.api_mode = true;
      line.api_client = client;
    }
  }
  return line;
}

}  // namespace vorta3
