// CUtility: which version of the outside viewer products the machine has,
// read from the machine key tree "SOFTWARE" of the profile store (keys under
// "Adobe"). Absent keys give 0, not a failure.
#pragma once

#include <string_view>

#include "folvex/com/folvex_ids.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/com_registry.h"

namespace folvex::com {

// The first three decimal digits of a version text, '0' filled on the right
// ("6.0" 600, "5.05" 505, "7" 700, "10.0" 100, none 0).
int ParseVersionDigits(std::string_view text);

// The highest product version under the tree's "Adobe" key, as the
// three-digit number of its name. Versions are compared by their numbers
// (10.0 above 9.0), not by the three digits.
int FindAcrobatVersion(const vd::com::KeyTree& machine);
int FindAcrobatReaderVersion(const vd::com::KeyTree& machine);

class CUtility final : public vd::com::DispatchObject<CUtility, IUtility> {
 public:
  static const vd::com::InterfaceInfo& Interface();
  std::int32_t CheckAcrobat() override;
  std::int32_t CheckAcrobatReader() override;
  HRESULT GetLastError(SHORT* psVal) override;

 private:
  SHORT lastError_ = 0;
};

}  // namespace folvex::com
