// The walk over a page's annotations and what each subtype draws.
#include "folvex/render/render_annot.h"

#include <cmath>
#include <memory>

#include "folvex/render/render_annot_appearance.h"
#include "folvex/render/render_annot_direct.h"
#include "folvex/render/render_gdi.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

bool Is(const PdfRenderAnnot* a, int32_t subtype) { return a != nullptr && a->subtype == subtype; }
bool Hidden(const PdfRenderAnnot& a) { return (a.flags & kPdfAnnotFlagHidden) != 0; }

// Every appearance of the list in order, with the annotation's flags. 1 when
// one was drawn.
int EveryEntry(const PdfRenderAnnot& a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx,
               bool offscreenAllowed = false) {
  int drawn = 0;
  for (const PdfRenderAppearanceEntry& entry : *a.normal) {
    if (entry.form == nullptr) continue;
    drawn |= PdfRenderAnnotAppearance(entry, ctx, box, rotation, a.rect, a.flags, offscreenAllowed);
  }
  return drawn;
}

// Appearances when there is a list, else the direct drawing.
int AppearancesOr(const PdfRenderAnnot* a, int32_t subtype, int32_t rotation, const PdfBox& box,
                  PdfRenderContext* ctx, std::string (*direct)(const PdfRenderAnnot&)) {
  if (!Is(a, subtype) || Hidden(*a)) return 0;
  if (a->normal) return EveryEntry(*a, rotation, box, ctx);
  return direct == nullptr ? 0 : PdfRenderAnnotDirect(direct(*a), rotation, box, ctx);
}

int32_t ResolvedKind(const PdfRenderAnnot& a) {
  return a.fieldKind >= kPdfFieldButton && a.fieldKind <= kPdfFieldSignature ? a.fieldKind : kPdfFieldSignature;
}

// Text, FileAttachment and Stamp: their appearances; without any the icon
// or stamp name is classified and nothing is drawn (no icon of our own).
int IconOrAppearances(const PdfRenderAnnot& a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx) {
  if (!a.normal) {
    PdfAnnotIconCode(a.name);
    return 0;
  }
  return EveryEntry(a, rotation, box, ctx);
}

// The movie's poster as a form of the rectangle's size holding the image.
int DrawPoster(const PdfRenderAnnot& a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx) {
  if (a.poster == nullptr || a.poster->shared == nullptr) return 0;
  const std::string content = PdfAnnotMoviePosterContent(a, rotation);
  if (content.empty()) return 0;
  // The content places the poster in the rectangle's own space.
  PdfFormXObject form;
  form.bbox = {0, 0, std::fabs(a.rect[2] - a.rect[0]), std::fabs(a.rect[3] - a.rect[1])};
  form.resources = std::make_unique<PdfResources>();
  auto& images = form.resources->tables[kPdfResImage];
  images.emplace();
  PdfResourceEntry entry;
  entry.name = "/MovIm";
  entry.shared = a.poster->shared;
  images->push_back(std::move(entry));
  PdfMatrix m;
  if (!PdfAnnotAppearanceMatrix(form, a.rect, rotation, a.flags, &m)) return 0;
  return PdfRenderPlacedContent(form, content, m, ctx, box, rotation, 0);
}

}  // namespace

int PdfRenderAnnotWidget(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx) {
  if (!Is(a, kPdfRaWidget) || Hidden(*a) || !a->normal) return 0;
  const int32_t kind = ResolvedKind(*a);
  // Buttons and choices show the appearance of their state; text and
  // signature fields every one they have.
  const bool byState = kind == kPdfFieldButton || kind == kPdfFieldChoice;
  const std::string_view state = a->state ? std::string_view(*a->state) : std::string_view();
  int drawn = 0;
  for (const PdfRenderAppearanceEntry& entry : *a->normal) {
    if (entry.form == nullptr || (byState && entry.state != state)) continue;
    // A widget keeps its place whatever NoRotate says.
    drawn |= PdfRenderAnnotAppearance(entry, ctx, box, rotation, a->rect, kPdfAnnotFlagPrint, false);
  }
  return drawn;
}

int PdfRenderAnnotText(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx) {
  if (!Is(a, kPdfRaText) || Hidden(*a) || a->inReplyTo) return 0;
  return IconOrAppearances(*a, rotation, box, ctx);
}

int PdfRenderAnnotMovie(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx) {
  if (!Is(a, kPdfRaMovie) || Hidden(*a) || a->poster == nullptr) return 0;
  int drawn = DrawPoster(*a, rotation, box, ctx);
  drawn |= PdfRenderAnnotDirect(PdfAnnotMovieBorderContent(*a), rotation, box, ctx);
  return drawn;
}

int PdfRenderAnnotHighlight(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx) {
  if (!Is(a, kPdfRaHighlight) || Hidden(*a)) return 0;
  int drawn = a->normal ? EveryEntry(*a, rotation, box, ctx, true) : 0;
  // The quadrilaterals tint what is under them: pen and brush ANDed with the page.
  drawn |= PdfRenderAnnotDirect(PdfAnnotHighlightContent(*a, a->normal.has_value()), rotation, box, ctx,
                                kPdfR2MaskPen);
  return drawn;
}

namespace {

// The subtypes drawn from their appearances, else (when they have one) by
// their direct drawing.
struct PlainKind {
  int32_t subtype;
  std::string (*direct)(const PdfRenderAnnot&);
};
constexpr PlainKind kPlainKinds[] = {
    {kPdfRaFreeText, PdfAnnotFreeTextContent},   {kPdfRaLine, PdfAnnotLineContent},
    {kPdfRaSquare, PdfAnnotSquareContent},       {kPdfRaCircle, PdfAnnotCircleContent},
    {kPdfRaStrikeOut, PdfAnnotStrikeOutContent}, {kPdfRaUnderline, PdfAnnotUnderlineContent},
    {kPdfRaInk, PdfAnnotInkContent},             {kPdfRaSound, nullptr},
    {kPdfRaSquiggly, nullptr},                   {kPdfRaPolygon, nullptr},
    {kPdfRaPolyLine, nullptr},                   {kPdfRaCaret, nullptr},
    {kPdfRaScreen, nullptr},
};

}  // namespace

int PdfRenderAnnotDraw(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx) {
  if (a == nullptr) return 0;
  switch (a->subtype) {
    case kPdfRaWidget: return PdfRenderAnnotWidget(a, rotation, box, ctx);
    case kPdfRaText: return PdfRenderAnnotText(a, rotation, box, ctx);
    case kPdfRaMovie: return PdfRenderAnnotMovie(a, rotation, box, ctx);
    case kPdfRaHighlight: return PdfRenderAnnotHighlight(a, rotation, box, ctx);
    case kPdfRaStamp: case kPdfRaFileAttachment:
      return Hidden(*a) ? 0 : IconOrAppearances(*a, rotation, box, ctx);
    default: break;
  }
  for (const PlainKind& kind : kPlainKinds) {
    if (kind.subtype == a->subtype) return AppearancesOr(a, kind.subtype, rotation, box, ctx, kind.direct);
  }
  return 0;  // Link, Popup and unknown subtypes are not drawn
}

int PdfRenderAnnotations(std::span<const PdfRenderAnnot* const> annots, int32_t rotation, const PdfBox& box,
                         PdfRenderContext* ctx) {
  if (ctx == nullptr || ctx->dc == nullptr) return 0;
  PdfRenderCheckCancel(ctx);
  if (ctx->cancelled) return 0;
  for (const PdfRenderAnnot* a : annots) {
    if (ctx->cancelled) break;
    if (a == nullptr) continue;
    PdfRenderAnnotDraw(a, rotation, box, ctx);
    PdfRenderCheckCancel(ctx);
  }
  PdfGdiSetWorldTransform(ctx->dc, PdfMatrix{});
  return 0;
}

int32_t PdfAnnotIconCode(std::string_view name) {
  static constexpr std::pair<std::string_view, int32_t> kIcons[] = {
      {"/Approved", 140},     {"/AsIs", 141},         {"/PushPin", 142},      {"/Comment", 143},
      {"/Confidential", 144}, {"/Departmental", 145}, {"/Draft", 146},        {"/Experimental", 147},
      {"/Expired", 148},      {"/Final", 150},        {"/ForComment", 151},   {"/ForPublicRelease", 152},
      {"/Graph", 153},        {"/Help", 154},         {"/Insert", 155},       {"/Key", 156},
      {"/NewParagraph", 157}, {"/NotApproved", 158},  {"/Note", 159},         {"/NotForPublicRelease", 160},
      {"/Paperclip", 161},    {"/Paragraph", 162},    {"/Sold", 163},         {"/Sound", 164},
      {"/Tag", 165},          {"/TopSecret", 166}};
  for (const auto& [icon, code] : kIcons) {
    if (name == icon) return code;
  }
  return -1;
}

}  // namespace folvex
