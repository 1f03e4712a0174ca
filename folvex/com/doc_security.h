// The security operations of an open document as the COM classes use them:
// checking a level and permission word, setting up, changing and removing
// the standard security, and the questions asked of the current handler.
// Each returns an engine status.
#pragma once

#include <cstdint>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/security/sec_setup.h"

namespace folvex::com {

// The /P of a permission word for a level (40 or 128): -9010 bad level,
// -9011 bad word, -9009 a word of the other key length.
int SecurityPFor(int32_t levelBits, int32_t flags, int32_t* p);

// The handler reads and writes go through, or null (a document that was
// never encrypted, or whose new encryption was removed).
PdfSecHandler* CurrentHandler(PdfDocument* doc);
// A document with encryption present or pending.
bool EncryptionSet(const PdfDocument* doc);

// The permission test of page and form edits: it applies only when the
// document has a handler without owner authority; then a 5-byte key tests
// deny40, any other deny128 against the handler's permission words.
bool PermissionDenied(PdfDocument* doc, int32_t deny40, int32_t deny128);

// PdfSecSetup on the document's state (made when missing). A failure
// leaves the security as it was, so a refused set-up never makes the next
// save encrypt with a half-built handler.
int SecuritySetup(PdfDocument* doc, int32_t levelBits, const std::string& owner, const std::string& user, int32_t p,
                  int32_t what);

// Asks the handler whether `password` opens the document (as user or as
// owner) without changing the key the document is read with.
int CheckPasswordKeepingKey(PdfDocument* doc, bool asOwner, std::string_view password);

}  // namespace folvex::com
