// The kinds of the logical structure's records.
#include "folvex/structure/logical_structure.h"

namespace folvex {
namespace {

constexpr auto kList = PdfLinkForm::kList;
constexpr auto kOdd = PdfLinkForm::kOddItems;

constexpr PdfRecordLink kRootLinks[] = {{"/K", kPdfStructKid, kList},
                                        {"/RoleMap", kPdfStructRoleMap},
                                        {"/ClassMap", kPdfStructClassMap},
                                        {"/ParentTree", kPdfStructNumNode},
                                        {"/IDTree", kPdfStructIdNode}};
// An attribute list may hold revision numbers after attribute objects:
// they stay in place as read.
constexpr PdfRecordLink kElemLinks[] = {
    {"/K", kPdfStructKid, kList}, {"/P", kPdfStructParent}, {"/A", kPdfStructAttr, kList}};
constexpr PdfRecordLink kClassMapLinks[] = {{"*", kPdfStructAttr, kList}};
constexpr PdfRecordLink kNumNodeLinks[] = {{"/Kids", kPdfStructNumNode, kList},
                                           {"/Nums", kPdfStructParentValue, kOdd}};
// A null element marks a marked-content id without an element: it is kept
// in its place, so every element stays at its own index.
constexpr PdfRecordLink kParentArrayLinks[] = {{"", kPdfStructElem, kList}};
constexpr PdfRecordLink kIdNodeLinks[] = {{"/Kids", kPdfStructIdNode, kList}, {"/Names", kPdfStructElem, kOdd}};

bool IsDict(std::string_view t) { return t.rfind("<<", 0) == 0; }

int32_t ClassifyKid(std::string_view text) {
  if (!IsDict(text)) return -1;
  const std::string_view type = PdfGraphValueOf(text, "/Type");
  if (type == "/MCR") return kPdfStructMcr;
  if (type == "/OBJR") return kPdfStructObjr;
  return kPdfStructElem;
}

int32_t ClassifyParent(std::string_view text) {
  if (!IsDict(text)) return -1;
  return PdfGraphValueOf(text, "/Type") == "/StructTreeRoot" ? kPdfStructRoot : kPdfStructElem;
}

int32_t ClassifyParentValue(std::string_view text) {
  if (!text.empty() && text[0] == '[') return kPdfStructParentArray;
  return IsDict(text) ? kPdfStructElem : -1;
}

constexpr PdfRecordKind kKinds[] = {
    {"StructTreeRoot", kRootLinks},
    {"Kid", {}, ClassifyKid},
    {"StructElem", kElemLinks},
    {"MCR", {}},
    {"OBJR", {}},
    {"Attribute", {}},
    {"RoleMap", {}},
    {"ClassMap", kClassMapLinks},
    {"Parent", {}, ClassifyParent},
    {"ParentTreeNode", kNumNodeLinks},
    {"ParentTreeValue", {}, ClassifyParentValue},
    {"ParentArray", kParentArrayLinks, nullptr, true},
    {"IDTreeNode", kIdNodeLinks},
};

constexpr PdfRecordSchema kSchema{kKinds};

}  // namespace

const PdfRecordSchema& PdfLogicalStructureSchema() { return kSchema; }

PdfGraphRecord* PdfStructTreeRead(const PdfStructRead& read, std::string_view value) {
  PdfGraphRecord* root = PdfGraphRead(read, read.graph, kSchema, kPdfStructRoot, value);
  return root != nullptr && root->schema == &kSchema && root->kind == kPdfStructRoot ? root : nullptr;
}

}  // namespace folvex
