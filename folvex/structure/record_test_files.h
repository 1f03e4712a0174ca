// Files the linked-records tests build: a tagged document with article
// threads, thumbnails, web capture and renditions, made with the tests' file
// builder, and article threads made with Ghostscript's pdfmark.
#pragma once

#include <string>
#include <vector>

#include "folvex/structure/structure_test_files.h"

namespace folvex::recordtest {

using savetest::Stream;
using savetest::ToolOutput;
namespace fs = std::filesystem;

// Two pages. A structure tree with a role map, a class map, attribute
// objects (one a stream, one list with a revision number), marked-content
// ids, an /MCR and an /OBJR given in place, keys the engine does not
// interpret (/E, /ActualText, /C), a parent tree under a /Kids node with a
// null entry and an array object of its own, and an ID tree; two article
// threads of two beads and one; a page thumbnail; web-capture information
// with a command (post data stream, settings) and a content set with its
// source and URL alias under /URLS and /IDS; a screen annotation whose
// Rendition action names a choice between two media renditions, with
// criteria, players, play and screen parameters, a clip section over a
// clip whose data is an embedded file.
inline std::string RecordsFile() {
  // Each BDC carries an /MCID, and the ids are what tie this text to the structure tree. Object 12
  // claims id 0 with /K 0 and object 13 claims id 1 in its /K array, both with /Pg 3 0 R. The way
  // back goes through the page's /StructParents 0: key 0 of the parent tree holds [12 0 R 13 0 R],
  // indexed by MCID, so id 1 gives object 13. The tags /P and /Span differ from the element types
  // /Heading and /P, so a match has to go by id, not by tag. Renumbering an id means changing both
  // directions.
  const std::string text1 =
      "/P << /MCID 0 >> BDC BT /F1 14 Tf 20 150 Td (Heading text) Tj ET EMC "
      "/Span << /MCID 1 >> BDC BT /F1 12 Tf 20 120 Td (Body text) Tj ET EMC";
  // MCIDs count per page, so 0 appears again here and means something else than on the first page.
  // Object 13 belongs mainly to page 3 and reaches this text through its /MCR, which overrides the
  // page with /Pg 4 0 R and names /MCID 0. In the other direction /StructParents 1 leads to key 1
  // of the parent tree, object 21, whose entry 0 is object 13. Entry 1 of that array is null and
  // answers to no marked content on this page.
  const std::string text2 = "/P << /MCID 0 >> BDC BT /F1 12 Tf 20 150 Td (Second page text) Tj ET EMC";
  // The length is given because the pixels contain zero bytes: built from the literal alone, the
  // string would end at the first one and hold a single byte. Twelve is what object 7 declares, 2
  // wide by 2 high by 3 components of 8 bits, or 2 * 2 * 3 bytes. Changing the size or colour
  // space there means changing the bytes here too.
  const std::string thumb = std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
  // An object's number is its place in this list, counted from 1, so the "null" entries hold
  // places and keep the later groups at round numbers; inserting or dropping an entry shifts every
  // reference after it. Several objects are reached twice on purpose: clip 55 from rendition 53
  // and from the section in 54, content set 42 from /URLS and /IDS. Others form loops: annotation
  // 50 and action 51 name each other, bead 33 is its own next and previous, and beads 32 and 34
  // circle across both pages. /ParentTreeNextKey is 3 because keys 0 to 2 are taken, key 2 by the
  // annotation's /StructParent.
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >>"
          " /Threads [30 0 R 31 0 R] /SpiderInfo 40 0 R"
          " /Names << /URLS 41 0 R /IDS << /Names [<0011AA> 42 0 R] >> >> >>",                            // 1
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",                                              // 2
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R"
          " /Resources << /Font << /F1 6 0 R >> >> /StructParents 0 /B [32 0 R 33 0 R] /Thumb 7 0 R"
          " /Annots [50 0 R] >>",                                                                        // 3
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 8 0 R"
          " /Resources << /Font << /F1 6 0 R >> >> /StructParents 1 /B [34 0 R] >>",                      // 4
          Stream("", text1),                                                                             // 5
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                                       // 6
          Stream("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", thumb),                // 7
          Stream("", text2),                                                                             // 8
          "null",                                                                                        // 9
          "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 16 0 R /ParentTreeNextKey 3"
          " /RoleMap << /Heading /H1 >> /ClassMap << /Bold 17 0 R /Two [17 0 R 18 0 R] >> /IDTree 19 0 R >>",  // 10
          "<< /Type /StructElem /S /Document /P 10 0 R /K [12 0 R 13 0 R 14 0 R] /Lang (en) >>",          // 11
          "<< /Type /StructElem /S /Heading /P 11 0 R /Pg 3 0 R /K 0 /ID (h1) /T (Title) /A 17 0 R"
          " /C /Bold >>",                                                                                // 12
          "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K [1 << /Type /MCR /Pg 4 0 R /MCID 0 >>]"
          " /A [18 0 R 1 17 0 R] /C [/Bold 2 /Other] /ActualText (Body) /E (exp) >>",                    // 13
          "<< /Type /StructElem /S /Link /P 11 0 R /K [<< /Type /OBJR /Obj 50 0 R /Pg 3 0 R >>]"
          " /Alt (a link) /A 15 0 R >>",                                                                 // 14
          Stream("/O /UserProperties /P [<< /N (k) /V (v) >>]", "attribute bytes"),                       // 15
          "<< /Kids [20 0 R] >>",                                                                         // 16
          "<< /O /Layout /Placement /Block >>",                                                           // 17
          "<< /O /List /ListNumbering /Decimal >>",                                                       // 18
          "<< /Names [(h1) 12 0 R] >>",                                                                   // 19
          "<< /Limits [0 2] /Nums [0 [12 0 R 13 0 R] 1 21 0 R 2 14 0 R] >>",                              // 20
          "[13 0 R null]",                                                                                // 21
          "null", "null", "null", "null", "null", "null", "null", "null",                                 // 22-29
          "<< /Type /Thread /I << /Title (Story A) >> /F 32 0 R >>",                                      // 30
          "<< /Type /Thread /I << /Title (Story B) >> /F 33 0 R >>",                                      // 31
          "<< /Type /Bead /T 30 0 R /N 34 0 R /V 34 0 R /P 3 0 R /R [10 10 150 190] >>",                  // 32
          "<< /Type /Bead /T 31 0 R /N 33 0 R /V 33 0 R /P 3 0 R /R [150 10 290 190] >>",                 // 33
          "<< /T 30 0 R /N 32 0 R /V 32 0 R /P 4 0 R /R [10 10 290 190] >>",                               // 34
          "null", "null", "null", "null", "null",                                                        // 35-39
          "<< /V 1.0 /C [43 0 R] >>",                                                                     // 40
          "<< /Names [(http://example.com/) 42 0 R] >>",                                                  // 41
          "<< /Type /SpiderContentSet /S /SPS /ID <0011AA> /O [3 0 R 4 0 R] /SI 44 0 R /CT (text/html)"
          " /TS (D:20240101120000Z) /T (Example page) >>",                                               // 42
          "<< /URL (http://example.com/) /L 1 /F 2 /P 45 0 R /CT (application/x-www-form-urlencoded)"
          " /H (X-Test: 1) /S 46 0 R >>",                                                                 // 43
          "<< /AU 47 0 R /TS (D:20240101120000Z) /E (D:20250101120000Z) /S 0 /C 43 0 R >>",               // 44
          Stream("", "a=1&b=2"),                                                                         // 45
          "<< /G << /CB 1 >> /C << /Converter (html) >> >>",                                              // 46
          "<< /U (http://example.com/) /C [[(http://example.com/a) (http://example.com/)]] >>",           // 47
          "null", "null",                                                                                // 48-49
          "<< /Type /Annot /Subtype /Screen /Rect [150 10 290 60] /P 3 0 R /StructParent 2 /A 51 0 R >>", // 50
          "<< /S /Rendition /OP 0 /AN 50 0 R /R 52 0 R >>",                                               // 51
          "<< /Type /Rendition /S /SR /R [53 0 R 54 0 R] /BE << /C << /Type /MediaCriteria /A true"
          " /V [<< /Type /SoftwareIdentifier /U (vnd.test) >>] >> >> >>",                                // 52
          "<< /Type /Rendition /S /MR /N (clip one) /C 55 0 R /P << /Type /MediaPlayParams /BE << /V 80"
          " /D << /Type /MediaDuration /S /T /T << /Type /Timespan /S /S /V 5 >> >> /RC 2 >>"
          " /PL << /Type /MediaPlayers /MU [<< /Type /MediaPlayerInfo /PID << /Type /SoftwareIdentifier"
          " /U (vnd.player) >> >>] >> >> /SP << /Type /MediaScreenParams /BE << /W 0 /B [1 0 0]"
          " /F << /Type /FWParams /P 4 >> >> >> >>",                                                      // 53
          "<< /S /MR /C << /Type /MediaClip /S /MCS /D 55 0 R /BE << /B << /Type /MediaOffset /S /F"
          " /F 25 >> >> >> >>",                                                                          // 54
          "<< /Type /MediaClip /S /MCD /CT (video/mp4) /D 56 0 R /P << /Type /MediaPermissions"
          " /TF (TEMPACCESS) >> /Alt [() (a clip)] >>",                                                  // 55
          "<< /Type /Filespec /F (clip.mp4) /EF << /F 57 0 R >> >>",                                      // 56
          Stream("/Type /EmbeddedFile", "not really a movie"),                                           // 57
      },
      "");
}

// One page whose annotations and actions name objects of their own: a
// movie with a poster image and an activation, a sound, a signature value,
// a Sound, Launch, JavaScript (a stream), Transition and Thread action (by
// reference, by index and by title), form actions naming fields by
// reference and by name, a stream where an action belongs; two threads of
// two beads each.
inline std::string ActionObjectsFile() {
  // Numbers again follow position from 1. Two action chains hang off the file: /OpenAction starts
  // 14, which goes on to 17 and 18, then 17 to 27 and 28, and 28 to stream 16; link 13 starts 15,
  // then 26, 30 and transition 31. Thread 21 is named by reference in 17 and by index 1 in 27,
  // counting /Threads from 0, while 28 finds thread 20 by its title. Some targets do not resolve:
  // /B 3 in 27 exceeds a thread of two beads, (a.b) matches no field, and 99 lies past the last
  // object, 31. Sound 11 is shared by annotation 5 and action 14.
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /Threads [20 0 R 21 0 R] /OpenAction 14 0 R"
          " /AcroForm << /Fields [7 0 R] >> >>",                                                          // 1
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",                                                    // 2
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R 7 0 R 13 0 R]"
          " /B [22 0 R 23 0 R 24 0 R 25 0 R] >>",                                                        // 3
          "<< /Type /Annot /Subtype /Movie /Rect [10 10 100 80] /Movie 8 0 R /A 10 0 R /T (clip) >>",     // 4
          "<< /Type /Annot /Subtype /Sound /Rect [110 10 130 30] /Sound 11 0 R /Name /Mic >>",            // 5
          "null",                                                                                        // 6
          "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [0 0 0 0] /V 12 0 R /F 132 >>",       // 7
          "<< /F (movie.mov) /Aspect [320 240] /Poster 9 0 R >>",                                         // 8
          Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8"
                 " /ColorSpace /DeviceGray", std::string(1, '\x80')),                                    // 9
          "<< /Mode /Repeat /Rate 2 /Start 10 >>",                                                        // 10
          Stream("/Type /Sound /R 8000 /C 2 /B 16 /E /Signed", std::string("\x01\x02\x03\x04", 4)),   // 11
          "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 10 20 30] /Contents <0011>"
          " /M (D:20240101000000Z) >>",                                                                  // 12
          "<< /Type /Annot /Subtype /Link /Rect [150 10 250 30] /A 15 0 R >>",                            // 13
          "<< /S /Sound /Sound 11 0 R /Volume 0.5 /Next [17 0 R 18 0 R] >>",                        // 14
          "<< /S /Launch /Win 19 0 R /NewWindow true /Next 26 0 R >>",                                    // 15
          Stream("/Note (a stream where an action belongs)", "kept bytes"),                              // 16
          "<< /S /Thread /D 21 0 R /B 25 0 R /Next [27 0 R 28 0 R] >>",                                    // 17
          "<< /S /SubmitForm /F (https://example.com/submit) /Fields [7 0 R (a.b) 99 0 R] /Flags 4 >>",   // 18
          "<< /F (prog.exe) /P (-x) /D (c:\\dir) /O /open >>",                                           // 19
          "<< /Type /Thread /I << /Title (One) >> /F 22 0 R >>",                                          // 20
          "<< /Type /Thread /I << /Title (Two) >> /F 24 0 R >>",                                          // 21
          "<< /T 20 0 R /N 23 0 R /V 23 0 R /P 3 0 R /R [0 0 10 10] >>",                                  // 22
          "<< /T 20 0 R /N 22 0 R /V 22 0 R /P 3 0 R /R [10 0 20 10] >>",                                 // 23
          "<< /T 21 0 R /N 25 0 R /V 25 0 R /P 3 0 R /R [20 0 30 10] >>",                                 // 24
          "<< /T 21 0 R /N 24 0 R /V 24 0 R /P 3 0 R /R [30 0 40 10] >>",                                 // 25
          "<< /S /JavaScript /JS 29 0 R /Next 30 0 R >>",                                                 // 26
          "<< /S /Thread /D 1 /B 3 >>",                                                                   // 27
          "<< /S /Thread /D (One) /Next 16 0 R >>",                                                       // 28
          Stream("", "app.alert(2);"),                                                                   // 29
          "<< /S /Trans /Trans 31 0 R >>",                                                                // 30
          "<< /Type /Trans /S /Dissolve /D 2 >>",                                                         // 31
      },
      "");
}

// Ghostscript's pdfmark: two article threads over two pages.
inline fs::path PdfmarkThreadsFile(const fs::path& dir) {
  // Both file names are fixed, so two calls with the same directory use the same two paths; tests
  // that need their results side by side should pass different directories. The PostScript source
  // stays in the directory after the call, as nothing here removes it.
  const fs::path ps = dir / "threads.ps";
  // Ghostscript joins /ARTICLE marks with equal titles into one thread, so the three marks give
  // two threads: Story one with a bead on each page, and Story two with a single bead on the
  // first. A mark applies to the page being built, so each must come before that page's showpage;
  // moving the third mark up would put both Story one beads on page one. The page size is set
  // first, and the rectangles are chosen to lie within its 300 by 200. The newline after %!PS
  // matters as well: without it the setpagedevice line would be part of the comment and be
  // skipped.
  savetest::WriteAll(ps,
      "%!PS\n<< /PageSize [300 200] >> setpagedevice\n"
      "/Helvetica findfont 14 scalefont setfont\n"
      "[ /Title (Story one) /Author (Me) /Rect [10 10 140 190] /ARTICLE pdfmark\n"
      "[ /Title (Story two) /Rect [150 10 290 190] /ARTICLE pdfmark\n"
      "20 100 moveto (Story one starts) show 160 100 moveto (Story two) show showpage\n"
      "[ /Title (Story one) /Rect [10 10 290 190] /ARTICLE pdfmark\n"
      "20 100 moveto (Story one goes on) show showpage\n");
  // The conversion reads the source from disk, so the write above has to come first. The path
  // returned is whatever the helper hands back, with no check added here; a caller that must cope
  // with a failed conversion has to go by that helper's result.
  return structuretest::PdfmarkToPdf(ps, dir / "threads.pdf");
}

}  // namespace folvex::recordtest
