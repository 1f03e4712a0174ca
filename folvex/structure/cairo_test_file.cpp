// The cairo-made test file: two pages, a destination on each, an outline of
// two chapters with a section, a link to a web address and one to the
// second page's destination.
#include "folvex/structure/cairo_test_file.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace folvex::structuretest {

// The calls in between need no checks: a cairo surface that fails to open is still an object, one
// that holds its error, and drawing on it does nothing. The status read at the end therefore
// covers a path that cannot be written.
bool MakeCairoFile(const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 300, 200);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);

  cairo_tag_begin(cr, CAIRO_TAG_DEST, "name='first'");
  cairo_move_to(cr, 20, 40);
  cairo_show_text(cr, "Cairo first page");
  cairo_tag_end(cr, CAIRO_TAG_DEST);
  cairo_tag_begin(cr, CAIRO_TAG_LINK, "uri='https://example.com/cairo'");
  cairo_move_to(cr, 20, 80);
  cairo_show_text(cr, "A web link");
  cairo_tag_end(cr, CAIRO_TAG_LINK);
  // Names a destination that is set only on the next page, so the file holds a link pointing
  // forward as well as the outline's links.
  cairo_tag_begin(cr, CAIRO_TAG_LINK, "dest='second'");
  cairo_move_to(cr, 20, 120);
  cairo_show_text(cr, "To the second page");
  cairo_tag_end(cr, CAIRO_TAG_LINK);
  // Ends the first page; the tags and text after it land on the second.
  cairo_show_page(cr);

  cairo_tag_begin(cr, CAIRO_TAG_DEST, "name='second'");
  cairo_move_to(cr, 20, 40);
  cairo_show_text(cr, "Cairo second page");
  cairo_tag_end(cr, CAIRO_TAG_DEST);
  cairo_show_page(cr);

  // The returned id is the parent for the section below; the chapters themselves hang from the
  // root.
  const int one = cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT, "Chapter one", "dest='first'",
                                                CAIRO_PDF_OUTLINE_FLAG_OPEN);
  // Given by page and position instead of by name, so the outline has both forms of target. The
  // flags need a cast because C++ does not turn 0 into an enum.
  cairo_pdf_surface_add_outline(surface, one, "Section one", "page=1 pos=[20 100]", static_cast<cairo_pdf_outline_flags_t>(0));
  cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT, "Chapter two", "dest='second'",
                                static_cast<cairo_pdf_outline_flags_t>(0));
  cairo_destroy(cr);
  // Finishing writes out the rest of the file, so the status is read after it, and before the
  // destroy that may free the surface.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

bool MakeCairoTaggedFile(const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 300, 200);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  // For elements that hold nothing but one line of text; begin and end stay paired. The paragraph
  // around a link is spelled out below because tags have to nest.
  auto tagged = [&](const char* tag, double y, const char* text) {
    cairo_tag_begin(cr, tag, nullptr);
    cairo_move_to(cr, 20, y);
    cairo_show_text(cr, text);
    cairo_tag_end(cr, tag);
  };
  // Stays open across cairo_show_page and is closed on the second page, so one document element
  // spans both pages.
  cairo_tag_begin(cr, "Document", nullptr);
  cairo_tag_begin(cr, CAIRO_TAG_DEST, "name='top'");
  tagged("H1", 40, "A tagged heading");
  cairo_tag_end(cr, CAIRO_TAG_DEST);
  tagged("P", 80, "The first paragraph.");
  cairo_tag_begin(cr, "P", nullptr);
  cairo_tag_begin(cr, CAIRO_TAG_LINK, "dest='top'");
  cairo_move_to(cr, 20, 120);
  cairo_show_text(cr, "Back to the top");
  cairo_tag_end(cr, CAIRO_TAG_LINK);
  cairo_tag_end(cr, "P");
  cairo_show_page(cr);
  tagged("P", 40, "The second page's paragraph.");
  cairo_tag_end(cr, "Document");
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace folvex::structuretest
