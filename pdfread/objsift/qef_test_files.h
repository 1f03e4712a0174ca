// Test files in the layout of the suite's compact PDF files: one revision
// per page, each with its image XObjects, a content stream drawing each
// image with the lines "r g b rg", "a 0 0 d e f cm" and "/Name Do", the
// page, a page-tree node and catalog, its own cross-reference section and a
// trailer pointing at the previous one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vd::objsift::test {

struct Layer {
  std::string name = "/Im1";     // empty: no /Name key
  std::string filter = "CCITTFaxDecode";  // empty: unfiltered; "[" starts an array
  int bits = 1;                  // /BitsPerComponent, 0 for none
  bool rgb = false;              // /ColorSpace /DeviceRGB (else /DeviceGray)
  int width = 8, height = 8;
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(16, 0x55);
  std::optional<int> length;     // /Length as written, default data.size()
  bool indirect_length = false;  // /Length n 0 R with the number in an object
  double a = 100, d = 100, e = 0, f = 0;
  std::optional<std::string> colour = "0 0 0";  // the rg line's numbers; none: no line
};

struct Page {
  std::string media_box = "0 0 595.276 841.89";
  std::vector<Layer> layers = {Layer{}};
  std::optional<std::string> text;  // a private text object for the page
};

struct Options {
  std::string creator = "Diruro Vortadesk";
  std::string producer = "Dozor Ezedirivuvor Page Engine";
  std::string extra_info;  // more entries of the information dictionary
};

std::string MakeFile(const std::vector<Page>& pages, const Options& options = {});

}  // namespace vd::objsift::test
