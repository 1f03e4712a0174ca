// The kit's own drivers, each made by name.
#pragma once

#include <memory>
#include <string_view>

#include "imagingkit/kit_driver.h"

namespace vd::pixkit {

// Registers every name below with the driver registry.
void RegisterKitFilters();

// Converters.
std::unique_ptr<KitDriver> MakeRas2Jpg(std::string_view parameter);  // "RAS2JPG", "RAS2JPG,7"
std::unique_ptr<KitDriver> MakeRas2Run(std::string_view parameter);  // "RAS2RUN"
std::unique_ptr<KitDriver> MakeRun2G4(std::string_view parameter);   // "RUN2G4"
std::unique_ptr<KitDriver> MakeBgr2Rgb(std::string_view parameter);  // "BGR2RGB"
std::unique_ptr<KitDriver> MakePixInv(std::string_view parameter);   // "PIXINV"

}  // namespace vd::pixkit
