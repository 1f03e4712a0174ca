// cairo-made font files for the font tests.
#include "folvex/resources/res_font_test_files.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

namespace folvex::fonttest {

bool MakeCairoFontFile(const std::filesystem::path& path, int pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 300, 200);
  cairo_t* cr = cairo_create(surface);
  struct Line {
    const char* family;
    const char* text;
  };
  const Line lines[] = {
      {"Liberation Sans", "Liberation Sans text"},
      {"Liberation Serif", "Serif words, page"},
      {"Nimbus Sans", "CFF outlines"},
      {"IPAGothic", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE5\xAD\x97"},
  };
  // Each page restarts at y = 40 and steps by 32, so the four baselines are 40, 72, 104 and 136,
  // inside the 200 point height.
  for (int page = 0; page < pages; ++page) {
    double y = 40;
    for (const Line& line : lines) {
      cairo_select_font_face(cr, line.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 16);
      cairo_move_to(cr, 20, y);
      // The page number makes the text differ from page to page while the fonts stay the same.
      cairo_show_text(cr, (std::string(line.text) + " " + std::to_string(page + 1)).c_str());
      y += 32;
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes out the rest of the file, so the status is read after it to catch write
  // errors, and before the surface is destroyed.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace folvex::fonttest
