/*
 * Converts text between BSTRs and byte strings in one process-wide code page, going through UTF-8
 * in both directions. Text that cannot be carried over whole yields nullopt or a null BSTR, not a
 * partial result.
 */
#include "folvex/com/ansi_strings.h"

#include <atomic>

#include "platform/text_codec.h"

namespace folvex::com {
namespace {
// Atomic because any thread may switch it; a conversion loads it once and keeps to that page until
// it returns.
std::atomic<AnsiCodePage> g_page{AnsiCodePage::kUtf8};
}

void SetAnsiCodePage(AnsiCodePage page) { g_page.store(page); }
AnsiCodePage GetAnsiCodePage() { return g_page.load(); }

std::optional<std::string> AnsiFromBstr(vd::com::BSTR text) {
  const std::u16string_view chars = vd::com::BstrView(text);
  const std::string utf8 = vd::platform::Utf16ToUtf8(chars);
  // A lone surrogate does not survive the trip: refuse rather than alter.
  if (vd::platform::Utf8ToUtf16(utf8) != chars) return std::nullopt;
  if (GetAnsiCodePage() == AnsiCodePage::kCp932) return vd::platform::Utf8ToCp932(utf8);
  return utf8;
}

vd::com::BSTR BstrFromAnsi(const std::string& text) {
  if (GetAnsiCodePage() == AnsiCodePage::kCp932) {
    const auto utf8 = vd::platform::Cp932ToUtf8(text);
    return utf8 ? vd::com::BstrFromUtf8(*utf8) : nullptr;
  }
  if (!vd::platform::Utf8IsValid(text)) return nullptr;
  return vd::com::BstrFromUtf8(text);
}

}  // namespace folvex::com
