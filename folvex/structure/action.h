// Actions: what a link, an outline item, a page or form event or the
// opening of the document does, with the actions that follow through
// /Next. An action is data: nothing here opens, launches or fetches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/structure/dest.h"
#include "folvex/structure/named_file.h"
#include "folvex/structure/record_graph.h"
#include "folvex/structure/struct_io.h"

namespace folvex {

inline constexpr int32_t kPdfActionGoTo = 1;
inline constexpr int32_t kPdfActionGoToR = 2;
inline constexpr int32_t kPdfActionLaunch = 3;
inline constexpr int32_t kPdfActionThread = 4;
inline constexpr int32_t kPdfActionURI = 5;
inline constexpr int32_t kPdfActionSound = 6;
inline constexpr int32_t kPdfActionMovie = 7;
inline constexpr int32_t kPdfActionSetState = 8;
inline constexpr int32_t kPdfActionHide = 9;
inline constexpr int32_t kPdfActionNamed = 10;
inline constexpr int32_t kPdfActionSubmitForm = 11;
inline constexpr int32_t kPdfActionResetForm = 12;
inline constexpr int32_t kPdfActionImportData = 13;
inline constexpr int32_t kPdfActionJavaScript = 14;
inline constexpr int32_t kPdfActionRendition = 15;
inline constexpr int32_t kPdfActionTrans = 16;

// The kind of an /S name: 1 to 16; -1 a name not in the table.
int32_t PdfActionKindByName(std::string_view name);

// A field a form action names: by reference (its number in the file read)
// or by its fully qualified name (a string token).
struct PdfActionField {
  int32_t source = 0;
  std::string name;
};

struct PdfAction {
  PdfObjRef ref;          // the action's number in the output, once numbered
  int32_t source = 0;     // its number in the file read; 0 when it was inline
  int32_t kind = 0;       // 0 without /S
  std::string name;       // the /S name as read
  std::unique_ptr<PdfDestValue> dest;  // /D of GoTo and GoToR
  std::unique_ptr<PdfFileSpec> file;   // /F of GoToR, Launch, Thread, SubmitForm, ImportData
  std::string uri;        // /URI of a URI action (the string token, decrypted)
  std::string named;      // /N of a Named action
  PdfGraphRecord* rendition = nullptr;  // /R of a Rendition action, in the reading's graph
  // The object of its own the kind names (a Sound action's sound, a Launch
  // action's /Win, a script stream, a transition); the key keeps its
  // reference as read, which the save binds to this record.
  PdfGraphRecord* object = nullptr;
  // A Thread action's /D and /B when they name a thread and a bead by
  // reference (an index or a title is looked up in the catalog's threads
  // with PdfArticleFindThread and PdfArticleFindBead).
  PdfGraphRecord* thread = nullptr;
  PdfGraphRecord* bead = nullptr;
  // The /Fields of a SubmitForm or ResetForm action, in order (the value
  // itself is kept as read).
  std::vector<PdfActionField> fields;
  bool nextIsArray = false;
  std::vector<std::unique_ptr<PdfAction>> next;  // /Next, in order
  PdfKeptEntries other;   // every other key in file order
};

// Reads an action value (inline, strings already decrypted, or a reference)
// with every action that follows it. A /Next naming an action met before in
// the same tree ends the chain there, so cycles end. 0; 5 for a value that
// is no dictionary; 1 when the referenced object cannot be read.
int PdfActionRead(const PdfStructRead& read, std::string_view value, PdfAction* action);
// The action, each action that follows, and the objects they own.
void PdfActionNumber(PdfAction* action, const PdfStructAssign& assign);
// The action object, then what it owns, then the actions that follow.
int PdfActionWrite(const PdfStructWrite& w, PdfAction* action);

}  // namespace folvex
