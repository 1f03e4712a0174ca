// addleaf: appends the one page of a PDF file (the source, as the suite's
// compact-PDF engine writes it) to the end of another PDF file (the target)
// as an incremental update: the source's objects renumbered above the
// target's, a cross-reference section and a trailer with /Prev. The target's
// bytes before the update never change; the update is written into a copy
// of the target that replaces it only once whole, so a failed append leaves
// the target byte for byte as it was.
#pragma once

extern "C" {

enum {
  kAddleafOk = 0,
  kAddleafCannotOpen = -7000,   // both names null, a file cannot be opened or is in use
  kAddleafBadStructure = -7001, // a trailer key, cross-reference section, object or
                                // reference is missing or unreadable; an xref stream
  kAddleafNoMemory = -7002,
  kAddleafNoLength = -7003,     // a file's length cannot be read
  kAddleafEncrypted = -7004,    // an encrypted file: its objects cannot be mixed in clear
  kAddleafNotOnePage = -8007,   // the source's page tree does not hold exactly one page
};

// Appends the source's page to `target`, or, with `new_name`, to a copy of
// the target under that name (the target then stays as it is). 0, a code
// above, or a positive errno when the result cannot be written.
int ADDLEAF(const char* target, const char* source, const char* new_name);
}
