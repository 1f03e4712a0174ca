// The kit's image-file layer: an environment of file formats, and multi-page
// documents opened in it by tag (TAG_FILENAME, TAG_OPENATTRIBUTE) with page
// count, page removal and page moves. Removing and moving pages rewrites the
// file without decoding a page (tiff_rewrite.h) and replaces it by rename.
#pragma once

#include <cstdint>

#include "imagingkit/pixkit.h"

struct PixIFEnv;
struct PixIFDoc;
struct PixtTagEntry;

pix_status PixIFEnvNew(PixIFEnv** env);
pix_status PixIFEnvFree(PixIFEnv* env);
// Adds formats to the environment by name; "*" adds every format the kit has.
pix_status PixIFEnvAdd(PixIFEnv* env, const char* formats);

pix_status PixIFNew(PixIFDoc** doc, PixIFEnv* env);
pix_status PixIFFree(PixIFDoc* doc);
// The entry of one of the document's open tags (TAG_FILENAME, TAG_OPENATTRIBUTE);
// null for another tag or a foreign document.
PixtTagEntry* PixIFDocTag(PixIFDoc* doc, uint32_t tag);
pix_status PixtTagSetAscii(PixtTagEntry* entry, const char* text);
pix_status PixtTagSetOneLong(PixtTagEntry* entry, intptr_t value);

// Opens the file the tags name: it must exist and be a TIFF the layer reads.
pix_status PixIFDocOpen(PixIFDoc* doc);
pix_status PixIFDocClose(PixIFDoc* doc);
// The number of pages, or a negative status.
pix_status PixIFDocPageCount(PixIFDoc* doc);
// Removes pages first..last (from 1, inclusive). Removing every page is refused.
pix_status PixIFDocDeletePages(PixIFDoc* doc, int32_t first, int32_t last);
// Moves pages first..last so that the first of them becomes page
// `new_position` (from 1) of the rewritten file.
pix_status PixIFDocMovePage(PixIFDoc* doc, int32_t first, int32_t last, int32_t new_position);
