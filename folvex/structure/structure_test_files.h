// Files the structure tests build: outlines, actions of every kind,
// destinations and an attached file, made with the tests' file builder and
// with Ghostscript's pdfmark.
#pragma once

#include <string>
#include <vector>

#include "folvex/cos/save/save_test_support.h"

namespace folvex::structuretest {

using savetest::Quote;
using savetest::Shell;
using savetest::Stream;
namespace fs = std::filesystem;

// Two pages; a nested outline with a closed item, explicit and named
// destinations and actions chained through /Next (one and an array);
// every action kind the file builder can give without other structures;
// an open action, document additional actions, /Dests, a /URI base and an
// attached file.
inline std::string StructureFile() {
  const std::string text = "BT /F1 14 Tf 20 100 Td (Structure page) Tj ET";
  return testing_files::MakeFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /OpenAction [3 0 R /XYZ 0 200 null]"
          " /AA << /WS 20 0 R /DP 21 0 R >> /Dests 22 0 R /URI << /Base (https://example.com/) >>"
          " /Names << /EmbeddedFiles << /Names [(a.txt) 16 0 R] >> >> /PageMode /UseOutlines >>",  // 1
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",                                         // 2
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 23 0 R"
          " /Resources << /Font << /F1 25 0 R >> >> /Annots [24 0 R] >>",                            // 3
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 23 0 R"
          " /Resources << /Font << /F1 25 0 R >> >> >>",                                            // 4
          "<< /Type /Outlines /First 6 0 R /Last 9 0 R /Count 2 >>",                                 // 5
          "<< /Title (One) /Parent 5 0 R /Next 9 0 R /First 7 0 R /Last 8 0 R /Count -2"
          " /Dest [3 0 R /Fit] >>",                                                                 // 6
          "<< /Title (One.a) /Parent 6 0 R /Next 8 0 R /A 10 0 R >>",                                // 7
          "<< /Title <FEFF004F006E0065002E0062> /Parent 6 0 R /Prev 7 0 R /C [1 0 0.5] /F 2"
          " /A << /S /URI /URI (https://example.com/b) /Next 11 0 R >> >>",                          // 8
          "<< /Title (Two) /Parent 5 0 R /Prev 6 0 R /A 13 0 R >>",                                  // 9
          "<< /S /GoTo /D /named2 >>",                                                               // 10
          "<< /S /Named /N /NextPage /Next [14 0 R 15 0 R] >>",                                      // 11
          "<< /S /GoToR /F (other.pdf) /D [0 /Fit] /NewWindow true >>",                              // 12
          "<< /S /Launch /F << /Type /Filespec /F (prog.txt) /UF (prog.txt) /Desc (a program) >>"
          " /Win << /F (prog.txt) /P (-x) >> /NewWindow false >>",                                  // 13
          "<< /S /JavaScript /JS (app.alert\\(1\\);) >>",                                            // 14
          "<< /S /SetState /T (field) /AS /On /Private (kept) >>",                                   // 15
          "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 17 0 R >> /Desc (attached) >>",       // 16
          Stream("/Type /EmbeddedFile /Params << /Size 15 /ModDate (D:20240102030405Z) >>",
                 "attached bytes\n"),                                                                // 17
          "<< /S /Hide /T (x) /H false >>",                                                          // 18
          "<< /S /NoSuchKind /Custom [1 2 (three)] >>",                                              // 19
          "<< /S /Named /N /Print /Next 18 0 R >>",                                                  // 20
          "<< /S /ImportData /F 16 0 R /Next 19 0 R >>",                                             // 21
          "<< /named2 [4 0 R /FitH 150] /named3 << /D [3 0 R /Fit] >> >>",                           // 22
          Stream("", text),                                                                          // 23
          "<< /Type /Annot /Subtype /Link /Rect [10 10 150 40] /Border [0 0 0] /A 12 0 R >>",        // 24
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                                  // 25
      },
      "");
}

// Ghostscript's pdfmark: nested outlines with a closed item, links to URIs
// and to a named destination, a note and an attached file.
inline fs::path PdfmarkFile(const fs::path& dir) {
  const fs::path ps = dir / "marks.ps";
  savetest::WriteAll(ps,
      "%!PS\n<< /PageSize [300 200] >> setpagedevice\n"
      "[ /Title (Chapter One) /Count -2 /Page 1 /View [/XYZ 0 200 null] /OUT pdfmark\n"
      "[ /Title (Section 1.1) /Page 1 /View [/Fit] /OUT pdfmark\n"
      "[ /Title (Section 1.2) /Page 2 /View [/FitH 150] /OUT pdfmark\n"
      "[ /Title (Chapter Two) /Count 1 /Page 2 /OUT pdfmark\n"
      "[ /Title (Named target) /Dest /sec21 /OUT pdfmark\n"
      "[ /Dest /sec21 /Page 2 /View [/Fit] /DEST pdfmark\n"
      "[ /Rect [10 10 150 40] /Border [0 0 1] /Action << /Subtype /URI /URI (https://example.com/a) >>"
      " /Subtype /Link /ANN pdfmark\n"
      "[ /Rect [10 50 150 80] /Dest /sec21 /Subtype /Link /ANN pdfmark\n"
      "[ /Rect [200 150 220 170] /Contents (A note) /Subtype /Text /Open true /ANN pdfmark\n"
      "[ /_objdef {myfile} /type /stream /OBJ pdfmark\n"
      "[ {myfile} (Hello attached file\\n) /PUT pdfmark\n"
      "[ /Name (hello.txt) /FS << /Type /Filespec /F (hello.txt) /EF << /F {myfile} >> >> /EMBED pdfmark\n"
      "/Helvetica findfont 14 scalefont setfont\n"
      "20 100 moveto (First page text) show showpage\n"
      "[ /Rect [10 10 150 40] /Action << /Subtype /URI /URI (https://example.com/b) >> /Subtype /Link /ANN pdfmark\n"
      "20 100 moveto (Second page text) show showpage\n");
  const fs::path pdf = dir / "marks.pdf";
  int rc = 0;
  const std::string log = Shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=" + Quote(pdf) + " " + Quote(ps), &rc);
  EXPECT_EQ(rc, 0) << log;
  return pdf;
}

}  // namespace folvex::structuretest
