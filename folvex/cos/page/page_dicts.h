// Three small page-level dictionaries with records of their own: the page
// transition (/Trans), the transparency group (/Group) and the box colour
// information (/BoxColorInfo). Each is written as an object of its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;
class PdfWriter;

struct PdfTransition {
  PdfObjRef ref;
  int32_t style = -1;  // 1 /Split, 2 /Blinds, 3 /Box, 4 /Wipe, 5 /Dissolve, 6 /Glitter, 7 /R; -1 none
  PdfNumber duration;
  PdfNumber direction;
  std::string directionName;  // /Di given as a name
  std::string dimension;      // /Dm token
  std::string motion;         // /M token
  PdfNumber scale;
  int32_t opaque = 2;  // /B: 1 true, 0 false, 2 absent
};

struct PdfGroup {
  PdfObjRef ref;
  std::string typeName;  // at most 31 bytes
  int32_t transparency = 0;
  int32_t isolated = 0;
  int32_t knockout = 0;
  // /CS family codes: 1 DeviceGray, 2 DeviceRGB, 3 DeviceCMYK, 4 CalGray,
  // 5 CalRGB, 6 Lab, 0 other; absent when /CS is missing or a reference.
  std::optional<std::vector<int32_t>> colorSpaces;
};

struct PdfBoxStyle {
  PdfObjRef ref;
  int32_t lineStyle = 0;  // 0 solid, 1 dashed
  std::array<float, 3> color{};
  std::string dash;  // the /D array text
  float width = 1.0f;
};

struct PdfBoxColorInfo {
  PdfObjRef ref;
  std::unique_ptr<PdfBoxStyle> cropBox, trimBox, bleedBox, artBox;
};

// -1 for a name outside the table.
int PdfTransitionStyleCode(std::string_view name);
// Reads an inline dictionary or an object number; out is null when the value
// cannot be read or a number in it is unreadable.
void PdfTransitionRead(std::unique_ptr<PdfTransition>* out, std::string_view value, PdfFile* file);
int PdfWriteTransition(PdfTransition* transition, PdfFile* file, PdfWriter* writer);

// 0; 5 for a null argument or an empty value; -1 when the object cannot be read.
int PdfGroupRead(PdfGroup* group, std::string_view value, PdfFile* file);
int PdfGroupReadCS(std::optional<std::vector<int32_t>>* out, std::string_view value);
int PdfWriteGroup(PdfGroup* group, PdfFile* file, PdfWriter* writer);

int PdfBoxColorInfoRead(PdfBoxColorInfo* info, std::string_view value, PdfFile* file);
int PdfBoxStyleRead(PdfBoxStyle* style, std::string_view value, PdfFile* file);
// The box colour object, then its box styles after it.
int PdfWriteBoxColorInfo(PdfBoxColorInfo* info, PdfFile* file, PdfWriter* writer);
int PdfWriteBoxStyle(PdfBoxStyle* style, PdfFile* file, PdfWriter* writer);
// Numbers the record and then its art, bleed, crop and trim styles.
void PdfBoxColorInfoNumber(PdfBoxColorInfo* info, int32_t* counter);

// When all four of rect are 0, takes fallback.
void PdfRectDefault(float* rect, const float* fallback);

}  // namespace folvex
