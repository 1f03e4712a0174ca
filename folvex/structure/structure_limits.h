// Every bound the document-structure readers put on hostile input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::limits {

// Items of one outline that are read; the rest of a longer outline is left
// to the objects the save carries unread.
inline constexpr size_t kMaxOutlineItems = size_t{1} << 20;

// Actions of one /Next tree (the action itself included), and how deep
// /Next may nest below it.
inline constexpr size_t kMaxActionChain = 4096;
inline constexpr int kMaxActionDepth = 64;

// Entries of a /Fields array of a form action, and embedded files of one
// filespec.
inline constexpr size_t kMaxActionFields = 65536;
inline constexpr size_t kMaxEmbeddedFiles = 64;

// Elements of an explicit destination after its page (the fit name and
// its numbers); more are not kept.
inline constexpr size_t kMaxDestElements = 64;

// Annotations of one page's /Annots array, and the links (/IRT, /Popup,
// /Parent) followed from one annotation to others not read yet.
inline constexpr size_t kMaxPageAnnots = 65536;
inline constexpr size_t kMaxAnnotLinkChain = 4096;

// Name trees: nodes loaded, levels of /Kids followed and values read per
// tree; a tree beyond them stays kept as read. Values per written leaf.
inline constexpr size_t kMaxNameTreeNodes = 65536;
inline constexpr int kMaxNameTreeDepth = 64;
inline constexpr size_t kMaxNameTreeValues = size_t{1} << 21;
inline constexpr size_t kNameTreeLeafValues = 50;

// Records of the logical structure, article threads, web capture and
// renditions read for one document (each object once), and elements of one
// array taken as links; a value beyond them stays kept as read.
inline constexpr size_t kMaxGraphRecords = size_t{1} << 20;
inline constexpr size_t kMaxGraphArrayItems = size_t{1} << 20;

// Fields of one form read (each object once), and the parents a property
// is inherited through.
inline constexpr size_t kMaxFormFields = 65536;

}  // namespace folvex::limits
