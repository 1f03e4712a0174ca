// A recording stand-in for the kit's plug-in services: tags live in a map,
// every call is logged by name, and pass-on answers a set result.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "filters/common/kit_services.h"

namespace vd::filters::testing {

struct FakeKit {
  std::vector<std::string> calls;
  std::map<uint32_t, intptr_t> longs;
  std::map<uint32_t, PixRational> rationals;
  std::map<uint32_t, std::string> texts;
  std::map<uint32_t, uint16_t> types;
  std::vector<std::pair<intptr_t, intptr_t>> data_calls;  // (bytes, address)
  pix_status pass_on_result = 7;
  void* user = nullptr;
  PixTagHandle handle = reinterpret_cast<PixTagHandle>(0x1234);

  static FakeKit& Current();
  static const KitServices& Services();
  void Reset() { *this = FakeKit(); }
};

}  // namespace vd::filters::testing
