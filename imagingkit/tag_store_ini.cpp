// Saving a driver's tags into an INI section and reading them back.
// Lines are "<tag>=<value>" for qualifier 0 and "<tag>.<qualifier>=<value>"
// for the others; rationals are "n/d". Pointer tags are never saved: an
// address means nothing in another run.
#include <optional>
#include <string>
#include <vector>

#include "imagingkit/tag_store.h"
#include "platform/decimal_text.h"
#include "platform/ini_file.h"

namespace vd::pixkit {

namespace {

constexpr std::string_view kFallbackSection = "Common";

// "<tag>" or "<tag>.<qualifier>".
bool ParseKey(std::string_view key, uint16_t& tag, int16_t& qualifier) {
  const size_t dot = key.find('.');
  const auto t = platform::ParseDecimal<uint16_t>(key.substr(0, dot));
  if (!t || *t == 0) return false;
  tag = *t;
  qualifier = 0;
  if (dot == std::string_view::npos) return true;
  const auto q = platform::ParseDecimal<int16_t>(key.substr(dot + 1));
  if (!q) return false;
  qualifier = *q;
  return true;
}

std::string Key(uint16_t tag, int16_t qualifier) {
  return qualifier == 0 ? std::to_string(tag)
                        : std::to_string(tag) + "." + std::to_string(qualifier);
}

}  // namespace

pix_status TagStore::SaveToIni(const std::string& ini_path, const std::string& section) const {
  std::vector<platform::IniDocument::Entry> lines;
  for (const auto& [tag, e] : entries_) {
    switch (e.type) {
      case PIX_TYPE_SHORT:
      case PIX_TYPE_LONG:
        for (const auto& [q, v] : e.longs) lines.emplace_back(Key(tag, q), std::to_string(v));
        break;
      case PIX_TYPE_RATIONAL:
        for (const auto& [q, r] : e.rationals)
          lines.emplace_back(Key(tag, q),
                             std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
        break;
      case PIX_TYPE_ASCII:
        // A text with a line break cannot stand on one INI line.
        if (e.text.find_first_of("\r\n") == std::string::npos) lines.emplace_back(Key(tag, 0), e.text);
        break;
      default:
        break;
    }
  }
  const platform::IniFile file{std::filesystem::path(ini_path)};
  const platform::IniStatus status = file.Modify(
      [&](platform::IniDocument& doc) { return doc.ReplaceSection(section, lines); });
  switch (status) {
    case platform::IniStatus::kOk: return PIX_OK;
    case platform::IniStatus::kInvalid: return PIX_ERR_PARAM;
    default: return PIX_ERR_WRITE;
  }
}

pix_status TagStore::RestoreFromIni(const std::string& ini_path, const std::string& section) {
  platform::IniStatus status;
  const platform::IniDocument doc =
      platform::IniFile{std::filesystem::path(ini_path)}.Load(&status);
  if (status == platform::IniStatus::kUnreadable) return PIX_ERR_READ;
  std::string_view chosen = section;
  if (!doc.HasSection(chosen)) chosen = kFallbackSection;
  if (!doc.HasSection(chosen)) return PIX_ERR_NOTFOUND;

  for (const auto& [key, value] : doc.SectionEntries(chosen)) {
    uint16_t tag = 0;
    int16_t q = 0;
    if (!ParseKey(key, tag, q)) continue;
    const Entry* e = Find(tag);
    if (!e) continue;
    // Values a tag refuses are passed over: a file from another device or an
    // older run must not stop the rest from loading.
    switch (e->type) {
      case PIX_TYPE_SHORT:
      case PIX_TYPE_LONG:
        if (const auto v = platform::ParseDecimal<intptr_t>(value)) SetLong(tag, q, *v);
        break;
      case PIX_TYPE_RATIONAL: {
        const size_t slash = value.find('/');
        if (slash == std::string::npos) break;
        const auto n = platform::ParseDecimal<int32_t>(std::string_view(value).substr(0, slash));
        const auto d = platform::ParseDecimal<int32_t>(std::string_view(value).substr(slash + 1));
        if (n && d) SetRational(tag, q, PixRational{*n, *d});
        break;
      }
      case PIX_TYPE_ASCII:
        if (q == 0) SetText(tag, value);
        break;
      default:
        break;
    }
  }
  return PIX_OK;
}

}  // namespace vd::pixkit
