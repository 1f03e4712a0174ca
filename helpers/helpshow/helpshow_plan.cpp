/*
 * Turns a command-line argument, an install folder and a locale into the paths to open. The locale
 * is reduced to one letter and the registered program's path to its folder; MakePlan then joins
 * both with the argument's name and extension. Whether the resulting paths exist is not checked
 * here.
 */
#include "helpers/helpshow/helpshow_plan.h"

#include <cstdlib>
#include <utility>

#include "helpers/helpshow/app_paths.h"

namespace vd::helpshow {

namespace {

// Primary language codes with a manual of their own.
constexpr std::pair<std::string_view, char> kLetters[] = {
    {"ja", 'J'}, {"fr", 'F'}, {"it", 'I'}, {"de", 'G'}, {"es", 'S'},
    {"nl", 'D'}, {"ru", 'R'}, {"ko", 'K'}, {"zh", 'C'},
};

}  // namespace

char LanguageLetter(std::string_view locale) {
  // Without a separator find_first_of gives npos, and substr then keeps the whole text ("C" stays
  // "C").
  std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  for (auto [code, letter] : kLetters) {
    if (language == code) return letter;
  }
  return 'E';
}

std::string UserLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset, and the next one is tried.
    if (value && *value) return value;
  }
  return {};
}

std::string FolderOf(std::string_view program_path) {
  auto slash = program_path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return {};
  return std::string(program_path.substr(0, slash));
}

std::string InstalledFolder() {
  const auto path = RegisteredProgram();
  return path ? FolderOf(*path) : std::string();
}

Plan MakePlan(std::string_view argument, std::string_view folder, char letter) {
  Plan plan;
  plan.patch = argument.find("PATCH") != std::string_view::npos;
  // The size test keeps a lone quote from serving as both ends.
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
    argument = argument.substr(1, argument.size() - 2);
  }
  auto dot = argument.rfind('.');
  std::string_view base, extension = argument;
  if (dot != std::string_view::npos) {
    extension = argument.substr(dot + 1);
    if (dot > 0) {
      base = argument.substr(0, dot);
      if (auto slash = base.rfind('/'); slash != std::string_view::npos) base = base.substr(slash + 1);
    }
  }
  std::string name(base);
  if (!plan.patch) name += letter;
  plan.document = std::string(folder) + "/" + name + "." + std::string(extension);
  if (plan.patch) plan.program = std::string(folder) + "/Vorta3";
  return plan;
}

}  // namespace vd::helpshow
