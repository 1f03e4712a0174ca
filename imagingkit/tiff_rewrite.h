// Reordering and removing pages of a TIFF file without decoding them: every
// page's directory and the data it points to (strips, tiles, JPEG streams and
// tables, out-of-line values) are copied byte for byte into a new file, which
// then replaces the old one by rename. Any compression survives, old-style
// JPEG pages included, since no codec is involved.
//
// Classic TIFF in either byte order. Pointers to other directories (sub-
// images, EXIF, GPS) and free-space lists are dropped from the copies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::pixkit {

// Writes the pages of `path` in the order `pages` lists them (indexes from 0;
// each at most once, at least one) back to `path`. The old file is replaced
// only when the new one was written whole; a damaged file is left untouched
// with PIX_ERR_FORMAT.
pix_status RewriteTiffPages(const std::string& path, const std::vector<int32_t>& pages);

// The same over bytes in memory: `out` receives the new file.
pix_status RewriteTiffBytes(std::span<const uint8_t> in, const std::vector<int32_t>& pages, std::string& out);

// The number of pages of a classic TIFF by walking its directory chain; a
// chain that loops gives PIX_ERR_FORMAT.
pix_status CountTiffPages(const std::string& path, int32_t& count);

}  // namespace vd::pixkit
