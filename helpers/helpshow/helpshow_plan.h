// What Helpshow opens: the document named on its command line, in the
// folder Vorta3 is installed in, with the user's language letter between
// its name and extension ("Guide.pdf" -> "<folder>/GuideJ.pdf" for a
// Japanese user). An argument holding "PATCH" names a file opened without a
// letter, or else handed to Vorta3 itself.
#pragma once

#include <string>
#include <string_view>

namespace vd::helpshow {

// The one-letter suffix of the user's primary language, from the first of
// LC_ALL, LC_MESSAGES and LANG that is set ("ja_JP.UTF-8" -> 'J'); 'E' for
// any language without a manual of its own.
char LanguageLetter(std::string_view locale);
// The locale text the user's language is read from (the environment).
std::string UserLocale();

// The folder part of the installed program's path: the text before its last
// "/", empty when there is none after the first character.
std::string FolderOf(std::string_view program_path);
// The installed program's folder, from its registration (app_paths.h);
// empty when none can be read.
std::string InstalledFolder();

struct Plan {
  bool patch = false;     // open without a letter, fall back to Vorta3
  std::string document;   // the path to have the desktop open
  std::string program;    // PATCH only: Vorta3, started with `document`
};

// Builds the plan from the command-line argument (one pair of enclosing
// double quotes removed), the installed folder and the language letter.
Plan MakePlan(std::string_view argument, std::string_view folder, char letter);

}  // namespace vd::helpshow
