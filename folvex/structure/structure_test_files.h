// Files the structure tests build: outlines, actions of every kind,
// destinations and an attached file, made with the tests' file builder and
// with Ghostscript's pdfmark.
#pragma once

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"

namespace folvex::structuretest {

using savetest::Stream;
using savetest::ToolOutput;
namespace fs = std::filesystem;

// Two pages; a nested outline with a closed item, explicit and named
// destinations and actions chained through /Next (one and an array);
// every action kind the file builder can give without other structures;
// an open action, document additional actions, /Dests, a /URI base and an
// attached file.
inline std::string StructureFile() {
  // Both pages name object 23 as their /Contents, so this one stream draws the same text on each.
  // Its /F1 is found through each page's /Resources, which point to object 25.
  const std::string text = "BT /F1 14 Tf 20 100 Td (Structure page) Tj ET";
  // An entry's place in the list is its object number, the first being 1, and the references count
  // on it: a new object goes at the end, or every later number has to shift. Item 6 is closed, its
  // /Count -2 standing for items 7 and 8, so the root's /Count 2 covers items 6 and 9. The chain
  // from item 8 runs from its URI action to 11 and on through an array to 14 and 15. Item 7
  // reaches the second page through action 10 and the name /named2 in object 22. The /Size 15 of
  // object 17 is its data's length, newline included.
  return vd::test::MakePdfFile(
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

// Object numbers differ between two files that are the same to a reader.
inline std::string WithoutRefs(const std::string& text) {
  // Copies the text byte by byte and puts a single R in place of each number, space, number,
  // space, R. The text "/A 10 0 R /B 7" becomes "/A R /B 7": no second number follows the 7, so it
  // is kept.
  std::string out;
  size_t i = 0;
  // Gives the index just past the digits that begin at the given place, or that place itself when
  // there are none. An index equal to the text's size is allowed, which the call with a + 1 needs
  // when the space is the last byte.
  auto digits = [&](size_t at) {
    size_t j = at;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    return j;
  };
  while (i < text.size()) {
    // A match is tried only where a run of digits begins. The later digits of a run end at the
    // same place, so once the first has failed they would fail as well and are just copied. The
    // cast keeps bytes above 127 from reaching isdigit as negative values, for which its behaviour
    // is undefined.
    const bool start = i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]));
    const size_t a = start ? digits(i) : i;
    // With no digit at i, or inside a run, a equals i and the byte is copied as it is. The size is
    // tested before text[a] is read because the digits may end the text.
    if (a > i && a < text.size() && text[a] == ' ') {
      const size_t b = digits(a + 1);
      // The second number needs at least one digit, hence b > a + 1, and b + 1 has to lie within
      // the text before the R is read. For "10 0 R" at i = 0, a is 2, b is 4 and the R is at 5, so
      // the copy goes on at 6.
      if (b > a + 1 && b + 1 < text.size() && text[b] == ' ' && text[b + 1] == 'R') {
        // Which object is meant is lost, but the R stays, so a reference still differs from a
        // direct value and from a missing one.
        out += "R";
        i = b + 2;
        continue;
      }
    }
    // Only one byte is taken, so a number standing before a reference does not hide it. In "[1 5 0
    // R]" the try at 1 fails because a 0 stands where the R should be, and the try at 5 matches,
    // giving "[1 R]".
    out += text[i++];
  }
  return out;
}

// A file as made, and rewritten by qpdf with object streams and with RC4
// (user password "user"): each with its name and password.
struct Variant {
  // Tells the variants apart; for those qpdf makes it is also the ending of the file's stem.
  std::string name;
  fs::path path;
  // What the file is opened with; empty for the variants that are not encrypted.
  std::string password;
};
// Needs the made file on disk, since qpdf reads it, and a folder that can be written to, since the
// new files go beside it.
inline std::vector<Variant> QpdfVariants(const fs::path& made) {
  // The plain variant is the caller's own file, not a copy, so writing to its path changes the
  // original.
  std::vector<Variant> out = {{"plain", made, ""}};
  // Each entry is a suffix, the qpdf options and the password that opens the result. --encrypt
  // takes the user password, the owner password and the key length, and the lone -- ends its
  // options, so that the output path after it is not read as one of them. At 128 bits both RC4 and
  // AES are possible, and --use-aes=n asks for RC4; --allow-weak-crypto is there because qpdf
  // objects to writing RC4 without it.
  for (const auto& [suffix, options, password] :
       std::vector<std::tuple<std::string, std::vector<std::string>, std::string>>{
           {"objstm", {"--object-streams=generate"}, ""},
           {"rc4", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}, "user"}}) {
    // A made file /t/marks.pdf gives /t/marks-objstm.pdf and /t/marks-rc4.pdf. Files with
    // different stems can share a folder, while a second call for the same file writes to the same
    // paths.
    const fs::path path = made.parent_path() / (made.stem().string() + "-" + suffix + ".pdf");
    int rc = 0;
    const std::string log = ToolOutput(savetest::Args({{"qpdf", made.string()}, options, {path.string()}}), &rc);
    // ASSERT would not compile here, as it returns without a value from a function that owes a
    // vector. After a failure the loop goes on, and the variant is listed although its file may be
    // missing.
    EXPECT_EQ(rc, 0) << log;
    out.push_back({suffix, path, password});
  }
  return out;
}

// Ghostscript's PDF of a PostScript file (with its pdfmarks) at pdf.
inline fs::path PdfmarkToPdf(const fs::path& ps, const fs::path& pdf) {
  int rc = 0;
  // -dNOPAUSE and -dBATCH keep Ghostscript from waiting for a key after each page and for commands
  // after the last file, which would hang the test. -q leaves out its start-up text, so the log is
  // mostly messages about the file.
  const std::string log = ToolOutput(
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf.string(), ps.string()}, &rc);
  // A failed run is noted but the path is returned all the same, so the caller's next step may
  // meet a missing or incomplete file.
  EXPECT_EQ(rc, 0) << log;
  return pdf;
}

// Opens in, saves it whole to out and checks out with qpdf.
inline void SaveFullAndCheck(const fs::path& in, const fs::path& out, const std::string& password = "") {
  PdfDocumentOwner doc;
  // ASSERT leaves only this function. The caller runs on after a failure here, with out unwritten
  // or unchecked, and has to ask HasFatalFailure if its later steps rely on the saved file.
  ASSERT_EQ(savetest::Open(in, password, doc.get()), 0);
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
  // The password that opened in is used again for out, so the check expects a protected file to
  // open with it after the save too.
  savetest::ExpectQpdfClean(out, password);
}

// Ghostscript's pdfmark: nested outlines with a closed item, links to URIs
// and to a named destination, a note and an attached file.
inline fs::path PdfmarkFile(const fs::path& dir) {
  // Source and result go into dir under fixed names, so two calls need different folders to keep
  // both results.
  const fs::path ps = dir / "marks.ps";
  // /Count gives the number of following /OUT marks that become children, and a negative one
  // closes the item: Chapter One takes the two sections, Chapter Two the named target. An /ANN
  // mark without a page lands on the page being drawn, so the last link, after the first showpage,
  // belongs to page 2. The stream {myfile} has to be made by /OBJ before /PUT fills it and /EMBED
  // names it. The doubled backslash leaves the newline escape for PostScript to read inside its
  // string.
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
  return PdfmarkToPdf(ps, dir / "marks.pdf");
}

// Two pages with an annotation of every subtype of the table, pop-ups
// listed before and after their parents, a reply on the second page to a
// note on the first, widgets (a text field, a radio kid of a field, a
// signature), movie, sound, screen and file attachment annotations,
// subtypes outside the table with optional content, and additional actions
// on a page and on annotations.
inline std::string AnnotFile() {
  // Being a std::string, it is also what makes the + between the pieces below work: adjacent
  // literals are joined first, but two literals cannot be added to each other.
  const std::string rect = " /Rect [10 10 60 40]";
  // One quadrilateral as four x y pairs: (10, 40), (60, 40), (10, 10) and (60, 10). These are the
  // corners of the rectangle above, so the marked area fills the annotation; a change to one needs
  // the same change to the other.
  const std::string quads = " /QuadPoints [10 40 60 40 10 10 60 10]";
  // As in StructureFile, an entry's place in the list is its object number. Pop-up 6 comes before
  // its parent 5 in the first page's /Annots, pop-up 16 after its parent 15. Reply 34 on the
  // second page names note 5 through /IRT. Objects 24 and 28 are field and widget in one, while
  // field 26 is in no /Annots and reaches the page only through its kid 25. Screen annotation 30
  // is named by its own action, a loop that code following references has to end. Actions 32, 33
  // and 37 each serve several triggers.
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [24 0 R 26 0 R 28 0 R] /SigFlags 3 >>"
          " /OCProperties << /OCGs [44 0 R] /D << /ON [44 0 R] >> >> >>",                                // 1
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",                                               // 2
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 40 0 R"
          " /Resources << /Font << /F1 41 0 R >> >> /Annots [6 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R"
          " 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R 21 0 R 22 0 R 23 0 R 24 0 R"
          " 25 0 R 27 0 R 28 0 R 29 0 R 30 0 R 31 0 R] /AA << /O 32 0 R /C 33 0 R >> >>",                // 3
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 40 0 R"
          " /Resources << /Font << /F1 41 0 R >> >> /Annots [34 0 R 35 0 R 46 0 R 47 0 R 48 0 R] >>",     // 4
          "<< /Type /Annot /Subtype /Text" + rect + " /Contents (note) /Popup 6 0 R /P 3 0 R"
          " /M (D:20240101000000Z) /C [1 1 0] /T (Me) /Open false /Name /Comment"
          " /AA << /E 32 0 R /Fo 33 0 R /Bl 33 0 R >> >>",                                                // 5
          "<< /Type /Annot /Subtype /Popup /Rect [40 10 140 60] /Parent 5 0 R /Open true /P 3 0 R >>",    // 6
          "<< /Type /Annot /Subtype /Link /Rect [10 40 100 50] /A << /S /URI /URI (https://example.com/x) >>"
          " /PA << /S /URI /URI (https://example.com/pa) >> /Border [0 0 0] /H /P >>",                    // 7
          "<< /Type /Annot /Subtype /Link /Rect [10 60 100 70] /Dest [4 0 R /XYZ 0 300 0]"
          " /BS << /W 2 /S /D /D [3 2] >> >>",                                                            // 8
          "<< /Type /Annot /Subtype /FreeText /Rect [10 80 100 100] /DA (/F1 12 Tf 0 g) /Q 1"
          " /Contents (free) /DS (font: 12pt Helvetica) >>",                                              // 9
          "<< /Type /Annot /Subtype /Stamp /Rect [110 80 150 100] /Name /Approved >>",                    // 10
          "<< /Type /Annot /Subtype /Line /Rect [10 110 100 120] /L [10 115 100 115]"
          " /LE [/OpenArrow /Circle] /IC [1 0 0] >>",                                                     // 11
          "<< /Type /Annot /Subtype /Square /Rect [10 130 50 170] /BE << /S /C /I 1 >> /RD [1 1 1 1]"
          " /IC [0 0 1] >>",                                                                              // 12
          "<< /Type /Annot /Subtype /Circle /Rect [60 130 100 170] /CA 0.5 >>",                           // 13
          "<< /Type /Annot /Subtype /StrikeOut" + rect + quads + " >>",                                   // 14
          "<< /Type /Annot /Subtype /Highlight" + rect + quads + " /Popup 16 0 R /C [1 1 0] >>",          // 15
          "<< /Type /Annot /Subtype /Popup /Rect [70 10 170 60] /Parent 15 0 R >>",                       // 16
          "<< /Type /Annot /Subtype /Underline" + rect + quads + " >>",                                   // 17
          "<< /Type /Annot /Subtype /Squiggly" + rect + quads + " >>",                                    // 18
          "<< /Type /Annot /Subtype /Ink" + rect + " /InkList [[10 10 20 20 30 10] []] >>",               // 19
          "<< /Type /Annot /Subtype /FileAttachment /Rect [200 200 210 210] /FS 36 0 R /Name /Paperclip >>",  // 20
          "<< /Type /Annot /Subtype /Polygon" + rect + " /Vertices [10 10 20 20 30 10] /BE << /S /S >> >>",   // 21
          "<< /Type /Annot /Subtype /PolyLine" + rect + " /Vertices [10 10 20 20] /LE [/None /Butt] >>",  // 22
          "<< /Type /Annot /Subtype /Caret" + rect + " /RD [1 2 3 4] /Sy /P >>",                          // 23
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (value) /DV (def) /MaxLen 10"
          " /Rect [150 250 250 270] /F 4 /MK << /BG [1 1 1] /CA (cap) >> /DA (/Helv 0 Tf 0 g)"
          " /AA << /K 37 0 R /C 38 0 R /F 37 0 R >> /A << /S /ResetForm /Fields [(name)] >> >>",          // 24
          "<< /Type /Annot /Subtype /Widget /Parent 26 0 R /Rect [150 220 160 230] /AS /Off"
          " /AP << /N << /On 39 0 R /Off 39 0 R >> >> >>",                                                // 25
          "<< /FT /Btn /Ff 49152 /T (radio) /Kids [25 0 R] /V /Off /Opt [(a)] >>",                         // 26
          "<< /Type /Annot /Subtype /Movie /Rect [200 100 260 140] /Movie << /F (m.mov) /Aspect [320 240] >>"
          " /A << /Mode /Repeat /Rate 2 >> /T (movie) >>",                                                // 27
          "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [0 0 0 0] /V 42 0 R /F 132 >>",       // 28
          "<< /Type /Annot /Subtype /Sound /Rect [200 150 210 160] /Sound 43 0 R /Name /Mic >>",          // 29
          "<< /Type /Annot /Subtype /Screen /Rect [200 170 260 190] /A << /S /Rendition /OP 0 /AN 30 0 R >>"
          " /MK << /R 90 >> >>",                                                                          // 30
          "<< /Type /Annot /Subtype /Watermark /Rect [0 0 300 300] /OC 44 0 R"
          " /FixedPrint << /Type /FixedPrint /H 0.5 >> >>",                                               // 31
          "<< /S /Named /N /FirstPage >>",                                                                 // 32
          "<< /S /JavaScript /JS (1;) >>",                                                                 // 33
          "<< /Type /Annot /Subtype /Text /Rect [10 200 30 220] /IRT 5 0 R /RT /R /StateModel (Review)"
          " /State (Accepted) /P 4 0 R >>",                                                               // 34
          "<< /Type /Annot /Subtype /Redact /Rect [10 10 60 40]" + quads + " /OverlayText (x) >>",        // 35
          "<< /Type /Filespec /F (att.txt) /UF (att.txt) /EF << /F 45 0 R >> /Desc (d) >>",               // 36
          "<< /S /JavaScript /JS (AFNumber_Keystroke\\(2\\);) >>",                                        // 37
          "<< /S /JavaScript /JS (AFSimple_Calculate\\(\\);) >>",                                         // 38
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f"),                 // 39
          Stream("", "BT /F1 14 Tf 20 280 Td (Annotated page) Tj ET"),                                     // 40
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                                        // 41
          "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 30]"
          " /Contents <0011> /M (D:20240101000000Z) >>",                                                  // 42
          Stream("/Type /Sound /R 8000 /C 1 /B 8 /E /Unsigned", "\x01\x02\x03\x04"),                     // 43
          "<< /Type /OCG /Name (layer) >>",                                                                // 44
          Stream("/Type /EmbeddedFile", "attached to an annotation\n"),                                    // 45
          "<< /Type /Annot /Subtype /3D /Rect [10 10 60 40] /3DD << /Type /3DRef >> >>",                    // 46
          "<< /Type /Annot /Subtype /RichMedia /Rect [10 10 60 40] /RichMediaContent << >> >>",            // 47
          "<< /Type /Annot /Subtype /PrinterMark /Rect [10 10 60 40] /MN /ColorBar >>",                    // 48
      },
      "");
}

}  // namespace folvex::structuretest
