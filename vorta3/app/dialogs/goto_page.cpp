/*
 * Turns typed text into a page number and keeps the old number when the text is refused.
 */
#include "vorta3/app/dialogs/goto_page.h"

#include <charconv>

namespace vorta3 {

bool CGotoPageDialog::OnOK(std::string_view typed) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!typed.empty() && blank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && blank(typed.back())) typed.remove_suffix(1);
  // from_chars takes a minus but no plus.
  if (!typed.empty() && typed.front() == '+') typed.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
  // For "12a" the parse stops before the "a", so `end` shows the leftover.
  if (typed.empty() || error != std::errc() || end != typed.data() + typed.size()) return false;
  page_ = value;
  return true;
}

}  // namespace vorta3
