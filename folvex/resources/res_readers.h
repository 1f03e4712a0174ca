// The resource layer's readers, installed into a document so that its
// pages' resources are read into the records of their kinds.
#pragma once

namespace folvex {

struct PdfDocument;
struct PdfResourceReaders;

// The table of every kind this layer reads.
const PdfResourceReaders& PdfResReaders();
// Points the document at that table.
void PdfResInstallReaders(PdfDocument* doc);

}  // namespace folvex
