// PDF files the resource tests build: every resource kind, shared between
// two pages, with the values the records must carry unchanged.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/pdf_builder.h"

namespace folvex::restest {

// Builds two PDF files in memory, as strings. Each is a list of object bodies handed to the PDF
// builder, and a body's place in the list, counted from 1, is its object number. References such
// as 7 0 R are mostly written by hand, so the order of the lists matters. The first list is fixed
// and its numbers also stand in an enum; the second grows by one font per CMap in a loop, and the
// numbers that depend on it are worked out.
inline std::string Stream(const std::string& dict, const std::string& data) { return vd::test::PdfStream(dict, data); }

// An ICC profile from the system's colour folder (ghostscript ships them),
// or empty when there is none.
inline std::string SystemProfile() {
  std::ifstream in("/usr/share/color/icc/ghostscript/srgb.icc", std::ios::binary);
  // The iterators take raw bytes, so white space and zero bytes are kept. If the file could not be
  // opened, the first iterator equals the end iterator at once and the string is empty, with no
  // error raised.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Object numbers of the resource file.
enum ResObj {
  // Each value is a body's place in the list ResourceFile builds, where 1 is the catalog and 2 the
  // page tree. A body put in the middle moves the later ones, and these values, the references
  // inside the bodies and the trailing number comments must then move too; one added at the end
  // disturbs nothing.
  kPage1 = 3, kPage2 = 4, kResources1 = 5, kImage = 6, kForm = 7, kPostScript = 8, kCalRgb = 9, kIndexed = 10,
  kLab = 11, kIcc = 12, kDeviceN = 13, kExtGState = 14, kTiling = 15, kShadingPattern = 16, kRadial = 17,
  kProperties = 18, kFont = 19, kDecodeImage = 20, kSeparation = 21, kMetadata = 22, kSoftMask = 23,
  kLevel1 = 24, kProfile = 25, kDeviceNTint = 26, kSpotSeparation = 27, kSpotTint = 28, kMaskGroup = 29,
  kTransfer = 30, kStitching = 31, kExponential = 32, kPrivate = 33, kCalculator = 34, kCalGray = 35,
  kResources2 = 36, kContents1 = 37, kContents2 = 38, kType0 = 39, kTrueType = 40, kType3 = 41, kCIDFont = 42,
  kToUnicode = 43, kTrueTypeDescriptor = 44, kGlyph = 45, kCIDDescriptor = 46, kDefaultDescriptor = 47,
};

// The two pages have their own resource dictionaries, 5 and 36, which name the same image 6, form
// 7 and tiling pattern 15. Some references run in circles: form 7 and Type 3 font 41 name
// themselves in their own resources, descriptors 46 and 47 point at each other through /FD, and
// graphics state 14 reaches itself through its soft mask group 29. Code that follows references
// must notice a number it has already entered, or it will not end.
inline std::string ResourceFile() {
  // With an empty profile /CS3 becomes /DeviceRGB instead of object 12. Both take three
  // components, so the operands 0.1 0.8 0.3 fit either way. Objects 12 and 25 are written in both
  // cases, 25 then without data, which keeps the later numbers where the enum has them.
  const std::string profile = SystemProfile();
  // Operand counts follow the colour spaces: one for /CS1, where index 1 picks the second entry
  // 00FF00, and five for /CS4, whose tint function { pop } drops the last and leaves 0.1 0.2 0.3
  // 0. /CS6 turns 0.7 into 0.56 0.42 0.07 through object 34. The shading's end circle, centre 190
  // 80 and radius 10, just fits the clip 180 70 20 20. Its domain starts at 0.25, which function
  // 31 maps to 0.5 of its first part, giving colour 0.5 0.5 0; at 0.75 it ends with 0 0.5 0.5.
  const std::string content1 =
      "q 50 0 0 50 10 10 cm /Im1 Do Q\n"
      "q 20 0 0 20 70 10 cm /Im2 Do Q\n"
      "q /GS1 gs 0.5 g 10 70 30 30 re f Q\n"
      "q 1 0 0 1 10 100 cm /Fm1 Do Q\n"
      "q /Pattern cs /P1 scn 100 10 40 40 re f Q\n"
      "q /Pattern cs /P2 scn 100 60 40 40 re f Q\n"
      "q /CS0 cs 0.2 0.4 0.6 sc 150 10 20 20 re f Q\n"
      "q /CS1 cs 1 scn 150 40 20 20 re f Q\n"
      "q /CS2 cs 50 20 -20 sc 150 70 20 20 re f Q\n"
      "q /CS3 cs 0.1 0.8 0.3 scn 150 100 20 20 re f Q\n"
      "q /CS6 cs 0.7 scn 180 10 20 20 re f Q\n"
      "q /CS7 cs 0.5 sc 180 40 20 20 re f Q\n"
      "q /CS4 cs 0.1 0.2 0.3 0 0.9 scn 180 100 20 20 re f Q\n"
      "/OC /MC0 BDC q 180 70 20 20 re W n /Sh1 sh Q EMC\n"
      "/PS1 Do\n"
      "BT /F1 12 Tf 10 150 Td (Resources) Tj ET\n"
      "BT /T3 12 Tf 120 150 Td (AA) Tj ET\n";
  // Object 36 holds just the three names used here, so a further name needs an entry there too.
  // /Fm1 is drawn with no cm, so its blue square covers 0 to 30 both ways and overlaps the image,
  // which starts at 10.
  const std::string content2 =
      "q 40 0 0 40 10 10 cm /Im1 Do Q\nq /Pattern cs /P1 scn 60 10 40 40 re f Q\n/Fm1 Do\n";
  // Data with zero bytes is given an explicit length, since a plain literal would stop at the
  // first one: image 6 would shrink from 12 bytes to 1. The lengths follow from the dictionaries:
  // 2 by 2 pixels of three 8-bit components make 12 bytes, the grey mask 23 needs 4, and the
  // single pixel of object 20 needs 5, one per DeviceN colorant, with ten /Decode numbers to
  // match.
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R >>",                                                          // 1
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 220 170] >>",                   // 2
          "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 37 0 R >>",                         // 3
          "<< /Type /Page /Parent 2 0 R /Resources 36 0 R /Contents 38 0 R >>",                        // 4
          "<< /ProcSet [/PDF /Text /ImageC] /XObject << /Im1 6 0 R /Fm1 7 0 R /PS1 8 0 R /Im2 20 0 R >>"
          " /ColorSpace << /CS0 9 0 R /CS1 10 0 R /CS2 11 0 R /CS3 " +
              std::string(profile.empty() ? "/DeviceRGB" : "12 0 R") +
              " /CS4 13 0 R /CS5 /DeviceRGB /CS6 21 0 R /CS7 35 0 R >>"
              " /ExtGState << /GS1 14 0 R >> /Pattern << /P1 15 0 R /P2 16 0 R >> /Shading << /Sh1 17 0 R >>"
              " /Properties << /MC0 18 0 R >> /Font << /F1 19 0 R /F2 39 0 R /F3 40 0 R /T3 41 0 R >> >>",  // 5
          Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB"
                 " /SMask 23 0 R /Metadata 22 0 R /Interpolate false"
                 " /OPI << /2.0 << /Type /OPI /Version 2.0 /F (hires.tif) /Inks /full_color >> >>"
                 " /PrivateKey (image note)",
                 std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12)),                 // 6
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Matrix [1 0 0 1 0 0]"
                 " /Resources << /XObject << /Fm1 7 0 R >> /ExtGState << /GS1 14 0 R >> >>"
                 " /OPI << /1.3 << /Type /OPI /Version 1.3 /F (low.tif) /Size [10 10] /CropRect [0 0 10 10]"
                 " /Position [0 0 10 0 10 10 0 10] >> >> /Measure << /Type /Measure /Subtype /RL /R (1 in) >>",
                 "0 0 1 rg 0 0 30 30 re f"),                                                           // 7
          Stream("/Type /XObject /Subtype /PS /Level1 24 0 R", "% level 2 code\n"),                    // 8
          "[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8]"
          " /Matrix [0.4497 0.2446 0.0252 0.3163 0.672 0.1412 0.1845 0.0833 0.9227] >>]",              // 9
          "[/Indexed /DeviceRGB 1 <FF000000FF00>]",                                                     // 10
          "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]",                       // 11
          "[/ICCBased 25 0 R]",                                                                         // 12
          "[/DeviceN [/Cyan /Magenta /Yellow /Black /Spot1] /DeviceCMYK 26 0 R"
          " << /Colorants << /Spot1 27 0 R >> >>]",                                                     // 13
          "<< /Type /ExtGState /CA 0.5 /ca 0.75 /LW 2.5 /HT /Default /BM /Multiply /Font [19 0 R 9.5]"
          " /SMask << /Type /Mask /S /Luminosity /G 29 0 R /BC [0] /TR /Identity >> /TR 30 0 R"
          " /Private (kept) >>",                                                                        // 14
          Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
                 " /Resources << /XObject << /Fm1 7 0 R >> /Properties << /MC0 18 0 R >>"
                 " /Font << /F1 19 0 R >> >>",
                 "0 0 1 rg 0 0 5 5 re f"),                                                             // 15
          "<< /PatternType 2 /Shading 17 0 R /Matrix [1 0 0 1 0 0] >>",                                 // 16
          "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [190 80 0 190 80 10] /Domain [0.25 0.75]"
          " /Function 31 0 R /Extend [true false] >>",                                                  // 17
          "<< /Type /OCG /Name (Layer) /Metadata 22 0 R /Private 33 0 R >>",                           // 18
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                                     // 19
          Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace 13 0 R"
                 " /Decode [-1 1 0 1 0 1 0 1 0 1]",
                 std::string("\x80\x40\x20\x10\xc0", 5)),                                              // 20
          "[/Separation /Gold /DeviceRGB 34 0 R]",                                                      // 21
          Stream("/Type /Metadata /Subtype /XML", "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>"), // 22
          Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                 std::string("\xff\x80\x40\x00", 4)),                                                  // 23
          Stream("", "% level 1 code\n"),                                                              // 24
          Stream("/N 3 /Alternate /DeviceRGB", profile),                                               // 25
          Stream("/FunctionType 4 /Domain [0 1 0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ pop }"),  // 26
          "[/Separation /Spot1 /DeviceCMYK 28 0 R]",                                                    // 27
          "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>",                       // 28
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 220 170]"
                 " /Group << /S /Transparency /CS /DeviceGray >> /Resources << /ExtGState << /GS1 14 0 R >> >>",
                 "1 g 0 0 220 170 re f"),                                                              // 29
          Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8",
                 std::string("\x20\xe0", 2)),                                                          // 30
          "<< /FunctionType 3 /Domain [0 1] /Functions [32 0 R << /FunctionType 2 /Domain [0 1]"
          " /C0 [0 1 0] /C1 [0 0 1] /N 1 >>] /Bounds [0.5] /Encode [0 1 0 1] >>",                       // 31
          "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >>",                          // 32
          "(private value)",                                                                            // 33
          Stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
                 "{ dup 0.8 mul exch dup 0.6 mul exch 0.1 mul }"),                                     // 34
          "[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]",                                   // 35
          "<< /XObject << /Im1 6 0 R /Fm1 7 0 R >> /Pattern << /P1 15 0 R >> >>",                      // 36
          Stream("", content1),                                                                         // 37
          Stream("", content2),                                                                         // 38
          "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3-UniJIS-UCS2-H /Encoding /UniJIS-UCS2-H"
          " /DescendantFonts [42 0 R] /ToUnicode 43 0 R >>",                                            // 39
          "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 34 /Widths [278 277.5 355]"
          " /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [32 /space /exclam] >>"
          " /FontDescriptor 44 0 R >>",                                                                 // 40
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0]"
          " /CharProcs << /square 45 0 R >> /Encoding << /Type /Encoding /Differences [65 /square] >>"
          " /FirstChar 65 /LastChar 65 /Widths [1000] /Resources << /Font << /T3 41 0 R >> >> >>",      // 41
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe)"
          " /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 46 0 R /DW 1000 /W [1 [278 299.5] 231 632 500]"
          " /W2 [1 [-1000 500 880]] >>",                                                                // 42
          Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange"
                     " <0000> <FFFF> endcodespacerange 1 beginbfrange <0001> <005F> <0020> endbfrange endcmap"
                     " CMapName currentdict /CMap defineresource pop end end"),                        // 43
          "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1006] /ItalicAngle 0"
          " /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 /Private (x) /StemH 60 /AvgWidth 441"
          " /Leading 33 /MaxWidth 2000 /CharSet (/space/exclam) /Lang /en >>",                          // 44
          Stream("", "750 0 0 0 750 750 d1 0 0 750 750 re f"),                                          // 45
          "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [-123 -257 1001 910]"
          " /ItalicAngle 0 /Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 /FD << /Dflt 47 0 R >> >>", // 46
          "<< /Type /FontDescriptor /FontName /HeiseiMin-W3-Dflt /Flags 6 /FD << /Loop 46 0 R >> >>",   // 47
      },
      "");
}

// Type 0 fonts over each predefined Japanese CMap (the font named by one
// page's resources per CMap, text in that CMap's codes), /W in both forms
// and /W2, a simple font with /Differences, an embedded CMap using a
// predefined one by name and another using it by reference, and a CIDFont
// descriptor with /FD descriptors.
inline std::string FontFile() {
  // The order matters: entry i becomes font /Ci, object 14 + i and column i of the text. Thirteen
  // fixed bodies come first, so 83pv-RKSJ-H is object 14 and the sixteenth name, UniJIS-UCS2-HW-V,
  // is object 29.
  const char* cmaps[] = {"83pv-RKSJ-H", "90pv-RKSJ-H", "Add-RKSJ-H", "Ext-RKSJ-H", "H", "V", "90ms-RKSJ-H",
                         "90ms-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V", "Add-RKSJ-V", "Ext-RKSJ-V",
                         "UniJIS-UCS2-H", "UniJIS-UCS2-V", "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V"};
  // 1 catalog, 2 pages, 3 resources, 4 CIDFont, 5 descriptor, 6 and 7 /FD
  // descriptors, 8 simple font, 9 its encoding, 10 embedded CMap (by name),
  // 11 embedded CMap using 10, 12 and 13 Type 0 fonts over them, then per
  // CMap a Type 0 font; then the page and its content.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "",  // the page tree, below
      "",  // the resources, below
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe)"
      " /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 5 0 R /DW 1000 /DW2 [880 -1000]"
      " /W [1 [250 333 408] 4 5 500 231 632 500] /W2 [1 [-1000 125 880] 7887 7900 -1000 500 880] >>",
      "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [-123 -257 1001 910] /ItalicAngle 0"
      " /Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 /FD << /Proportional 6 0 R /Dflt 7 0 R >> >>",
      "<< /Type /FontDescriptor /FontName /HeiseiMin-W3-Proportional /Flags 6 /FontBBox [0 0 1 1]"
      " /ItalicAngle 0 /Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 >>",
      "<< /Type /FontDescriptor /FontName /HeiseiMin-W3-Dflt /Flags 6 /FontBBox [0 0 1 1] /ItalicAngle 0"
      " /Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 /FD << /Back 5 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 9 0 R >>",
      "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /B /A 97 /bullet] >>",
      Stream("/Type /CMap /CMapName /Embedded-By-Name /UseCMap /90ms-RKSJ-H /CIDSystemInfo << /Registry (Adobe)"
             " /Ordering (Japan1) /Supplement 2 >> /WMode 0",
             "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /90ms-RKSJ-H usecmap"
             " 1 begincidrange <41> <5a> 34 endcidrange endcmap CMapName currentdict /CMap defineresource pop end end"),
      Stream("/Type /CMap /CMapName /Embedded-By-Ref /UseCMap 10 0 R /CIDSystemInfo << /Registry (Adobe)"
             " /Ordering (Japan1) /Supplement 2 >>",
             "/CIDInit /ProcSet findresource begin 12 dict begin begincmap"
             " 1 begincidchar <30> 17 endcidchar endcmap CMapName currentdict /CMap defineresource pop end end"),
      "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding 10 0 R /DescendantFonts [4 0 R] >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding 11 0 R /DescendantFonts [4 0 R] >>",
  };
  // Font 12 encodes through CMap 10, which names its base, and font 13 through CMap 11, which
  // refers to 10 and so stands two steps from the predefined one.
  std::string fonts = "/F1 8 0 R /E1 12 0 R /E2 13 0 R ";
  // The codes hit the entries that set each font apart. /Differences swaps A and B and turns a
  // into a bullet, so ABab shows as B, A, bullet, b. CMap 10 maps 41 to 5a onto CIDs from 34, so
  // ABC gives 34, 35, 36, and the 0 under /E2, code 30, gives 17.
  std::string content = "BT /F1 12 Tf 10 380 Td (ABab) Tj ET\nBT /E1 12 Tf 60 380 Td (ABC) Tj /E2 12 Tf (0) Tj ET\n";
  for (size_t i = 0; i < std::size(cmaps); ++i) {
    // Taken before the push, while size() is still one less than the number the new body gets: 13
    // bodies give 14 in the first turn.
    const int number = static_cast<int>(objects.size()) + 1;
    // std::string comes first because two C strings cannot be joined with +. These fonts all share
    // CIDFont 4 and differ only in the CMap name.
    objects.push_back(std::string("<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3-") + cmaps[i] +
                      " /Encoding /" + cmaps[i] + " /DescendantFonts [4 0 R] >>");
    const std::string name = "/C" + std::to_string(i);
    fonts += name + " " + std::to_string(number) + " 0 R ";
    // rfind from position 0 can match only at the very start, which makes this a prefix test.
    const bool unicode = std::string(cmaps[i]).rfind("Uni", 0) == 0;
    // Columns start 18 units apart, from 10 for i = 0 to 280 for i = 15, inside the page width of
    // 300. A seventeenth name would start at 298 and run past the edge.
    content += "BT " + name + " 10 Tf " + std::to_string(10 + 18 * static_cast<int>(i)) + " 20 Td " +
               (unicode ? "<00410042>" : "<8260>") + " Tj ET\n";
  }
  // Worked out after the loop, which decides how many bodies come before: 13 + 16 makes the page
  // object 30.
  const int page = static_cast<int>(objects.size()) + 1;
  // Index 1 is object 2, as numbers count from 1. The blank slot held that number until the page's
  // own was known.
  objects[1] = "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>";
  objects[2] = "<< /Font << " + fonts + ">> >>";
  // page + 1 names a body that is not in the list yet, so the content has to be the very next
  // push.
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources 3 0 R /Contents " +
                    std::to_string(page + 1) + " 0 R >>");
  objects.push_back(Stream("", content));
  return vd::test::MakePdfFile(objects);
}

}  // namespace folvex::restest
