/*
 * Finds which viewer versions are installed by walking the product and version keys of the machine
 * key tree and turning the chosen name into a three-digit number. The two lookup functions take
 * the tree as a parameter, so they work on whichever tree the caller built, while the CUtility
 * methods hand them the machine's own. Ranking and reporting use separate conversions, because
 * 10.0 reports as 100 and 9.0 as 900 and would rank the wrong way round.
 */
#include "folvex/com/cutility.h"

#include <cctype>
#include <utility>

#include "folvex/com/com_frame.h"
#include "folvex/com/folvex_typelib.h"
#include "platform/decimal_text.h"
#include "platform/text_codec.h"

namespace folvex::com {
namespace {

constexpr std::string_view kProductsKey = "Adobe";

vd::com::KeyTree MachineTree() { return vd::com::KeyTree(vd::platform::Profile::ForMachineKeyTree("SOFTWARE")); }

// (major, minor) of a version text, for ordering: the digits before the
// first dot and the digits after it (each saturating).
std::pair<long long, long long> VersionOrder(std::string_view text) {
  std::pair<long long, long long> v{0, 0};
  bool minor = false;
  for (char c : text) {
    if (c == '.' && !minor) {
      minor = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    long long& part = minor ? v.second : v.first;
    // The limit is tested before a digit is added, so a part can reach 9,999,999,999 at most and a
    // very long digit run cannot overflow.
    if (part < 1'000'000'000) part = part * 10 + (c - '0');
  }
  return v;
}

}  // namespace

int ParseVersionDigits(std::string_view text) {
  int value = 0, digits = 0;
  for (char c : text) {
    if (digits == 3) break;
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    value = value * 10 + (c - '0');
    ++digits;
  }
  // Short texts are scaled up: "7" goes from 7 to 70 to 700, while a text without digits stays 0.
  for (; digits < 3; ++digits) value *= 10;
  return value;
}

int FindAcrobatVersion(const vd::com::KeyTree& machine) {
  std::string best;
  for (const std::string& product : machine.Subkeys(kProductsKey)) {
    if (!vd::platform::EqualsIgnoreCase(product, "Acrobat") && !vd::platform::EqualsIgnoreCase(product, "Adobe Acrobat"))
      continue;
    const std::string productKey = vd::com::KeyPath(kProductsKey, product);
    for (const std::string& version : machine.Subkeys(productKey)) {
      // A version key counts only with at least two subkeys under it; one with fewer is skipped,
      // however high its number.
      if (machine.Subkeys(vd::com::KeyPath(productKey, version)).size() < 2) continue;
      if (best.empty() || VersionOrder(version) > VersionOrder(best)) best = version;
    }
  }
  return best.empty() ? 0 : ParseVersionDigits(best);
}

int FindAcrobatReaderVersion(const vd::com::KeyTree& machine) {
  static constexpr std::string_view kReader = "Acrobat Reader";
  for (const std::string& product : machine.Subkeys(kProductsKey)) {
    // Unlike the full product's whole-name test, this is a case-sensitive substring match, so
    // names with a version tail qualify too.
    if (product.find(kReader) == std::string::npos) continue;
    const auto versions = machine.Subkeys(vd::com::KeyPath(kProductsKey, product));
    // Without version keys the name itself is read past the product's length: "Acrobat Reader 5.1"
    // leaves " 5.1", which gives 510.
    const std::string_view text =
        !versions.empty() ? std::string_view(versions.front())
                          : std::string_view(product).substr(std::min(product.size(), kReader.size()));
    // The first matching product decides; later ones are not compared.
    return ParseVersionDigits(text);
  }
  return 0;
}

const vd::com::InterfaceInfo& CUtility::Interface() {
  using vd::com::Member;
  static const vd::com::MemberInfo members[] = {
      Member<&IUtility::CheckAcrobat>(1, "CheckAcrobat"),
      Member<&IUtility::CheckAcrobatReader>(2, "CheckAcrobatReader"),
      Member<&IUtility::GetLastError>(3, "GetLastError").Params("psVal"),
  };
  static const vd::com::InterfaceInfo info{"IUtility", IID_IUtility, "IUtility Interface", members,
                                                &FolvexTypeLib};
  return info;
}

std::int32_t CUtility::CheckAcrobat() {
  lastError_ = 0;
  return FindAcrobatVersion(MachineTree());
}

std::int32_t CUtility::CheckAcrobatReader() {
  lastError_ = 0;
  return FindAcrobatReaderVersion(MachineTree());
}

HRESULT CUtility::GetLastError(SHORT* psVal) { return ReportLastError(lastError_, psVal); }

}  // namespace folvex::com
