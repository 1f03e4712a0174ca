// Every bound the document operations of the COM layer put on what a file
// may hold: content they scan, states they save, forms they follow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::com::limits {

// The decoded content streams of one page joined for a scan (each stream
// is bounded by the text decoding on its own).
inline constexpr uint64_t kMaxPageContentBytes = uint64_t{256} << 20;

// Graphics states a content scan saves with q; past it q saves nothing and
// the matching Q restores nothing.
inline constexpr size_t kMaxScanStateDepth = 1024;

// Form XObjects the colour test follows inside one another, and form
// XObjects it reads for one page in all (each once).
inline constexpr int kMaxColorFormNesting = 32;
inline constexpr size_t kMaxColorFormsPerPage = 4096;

// Appearance streams read of one annotation (each state of /N, /R, /D).
inline constexpr size_t kMaxAppearanceStreams = 256;

// Numbers read of one annotation's /QuadPoints or /InkList (all paths
// together), and the parent fields followed to find a widget's field kind.
inline constexpr size_t kMaxAnnotNumbers = size_t{1} << 16;
inline constexpr int kMaxFieldParents = 32;

// Kids read of one annotation.
inline constexpr size_t kMaxAnnotKids = 4096;

// Characters of a cancel event's name DrawEx2 reads.
inline constexpr uint32_t kMaxCancelEventNameChars = 200;

// A page side the viewer lays out, in points (a larger one is taken as this),
// and the digits it reads of a page or zoom field.
inline constexpr int32_t kMaxViewerPagePoints = 1 << 20;
inline constexpr size_t kMaxViewerFieldDigits = 9;

// Outline levels the viewer's bookmark tree nests; deeper items go under
// the last item of the deepest level.
inline constexpr int kMaxViewerBookmarkDepth = 9;

// The resolution the viewer draws printed pages at: a printer finer than
// this gets the page scaled up from it (a sheet at 600 dpi is already some
// 140 MB of dots).
inline constexpr int kMaxViewerPrintDpi = 600;

}  // namespace folvex::com::limits
