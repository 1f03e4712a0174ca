// The kit's own drivers, each made by name.
#pragma once

#include <memory>
#include <string>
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

// Sources and sinks.
std::unique_ptr<KitDriver> MakeFileSource(std::string_view parameter);  // "F_PIXIF"
std::unique_ptr<KitDriver> MakePageSink(std::string_view parameter);    // "PIXMISIS"
std::unique_ptr<KitDriver> MakePageSource(std::string_view parameter);  // "FROMPIXM"

struct DecodedImage;
// Reads page `page` (from 1) of an image file of any kind F_PIXIF reads.
pix_status ReadImageFile(const std::string& path, int32_t page, DecodedImage& image);

}  // namespace vd::pixkit
