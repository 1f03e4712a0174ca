// The content-stream operators the interpreters know: one list, sorted by
// operator text in byte order, from which the named codes and the lexer's
// lookup tables are both made.
#pragma once

// X(code, name, text)
#define FOLVEX_PDF_OPERATORS(X)                     \
  X(40, kSetSpacingNextLineShowText, "\"")          \
  X(39, kNextLineShowText, "'")                     \
  X(63, kFillStroke, "B")                           \
  X(65, kFillStrokeEvenOdd, "B*")                   \
  X(43, kBeginImage, "BI")                          \
  X(8, kBeginText, "BT")                            \
  X(32, kSetStrokeColorSpace, "CS")                 \
  X(42, kPaintXObject, "Do")                        \
  X(44, kEndImage, "EI")                            \
  X(9, kEndText, "ET")                              \
  X(59, kFillObsolete, "F")                         \
  X(61, kFillEvenOddObsolete, "F*")                 \
  X(26, kSetStrokeGray, "G")                        \
  X(19, kSetLineCap, "J")                           \
  X(30, kSetStrokeCmyk, "K")                        \
  X(23, kSetMiterLimit, "M")                        \
  X(46, kRestore, "Q")                              \
  X(28, kSetStrokeRgb, "RG")                        \
  X(57, kStroke, "S")                               \
  X(34, kSetStrokeColor, "SC")                      \
  X(35, kSetStrokeColorN, "SCN")                    \
  X(13, kNextLine, "T*")                            \
  X(11, kMoveTextSetLeading, "TD")                  \
  X(41, kShowTextArray, "TJ")                       \
  X(4, kSetLeading, "TL")                           \
  X(1, kSetCharSpacing, "Tc")                       \
  X(10, kMoveText, "Td")                            \
  X(5, kSetFont, "Tf")                              \
  X(38, kShowText, "Tj")                            \
  X(12, kSetTextMatrix, "Tm")                       \
  X(6, kSetTextRender, "Tr")                        \
  X(7, kSetTextRise, "Ts")                          \
  X(2, kSetWordSpacing, "Tw")                       \
  X(3, kSetHorizontalScaling, "Tz")                 \
  X(15, kClip, "W")                                 \
  X(16, kClipEvenOdd, "W*")                         \
  X(62, kCloseFillStroke, "b")                      \
  X(64, kCloseFillStrokeEvenOdd, "b*")              \
  X(50, kCurveTo, "c")                              \
  X(17, kConcatMatrix, "cm")                        \
  X(31, kSetFillColorSpace, "cs")                   \
  X(20, kSetDash, "d")                              \
  X(67, kSetCharWidth, "d0")                        \
  X(68, kSetCacheDevice, "d1")                      \
  X(58, kFill, "f")                                 \
  X(60, kFillEvenOdd, "f*")                         \
  X(25, kSetFillGray, "g")                          \
  X(24, kSetGraphicsState, "gs")                    \
  X(54, kClosePath, "h")                            \
  X(18, kSetFlatness, "i")                          \
  X(21, kSetLineJoin, "j")                          \
  X(29, kSetFillCmyk, "k")                          \
  X(49, kLineTo, "l")                               \
  X(48, kMoveTo, "m")                               \
  X(55, kEndPath, "n")                              \
  X(45, kSave, "q")                                 \
  X(53, kRectangle, "re")                           \
  X(27, kSetFillRgb, "rg")                          \
  X(36, kSetRenderingIntent, "ri")                  \
  X(56, kCloseStroke, "s")                          \
  X(33, kSetFillColor, "sc")                        \
  X(47, kSetFillColorN, "scn")                      \
  X(66, kShade, "sh")                               \
  X(51, kCurveToV, "v")                             \
  X(22, kSetLineWidth, "w")                         \
  X(52, kCurveToY, "y")

namespace folvex {

// The codes PdfLexOperatorCode and PdfLexOperatorCodeHash return.
enum class PdfOp : int {
// Turns each row of the list into one enumerator: X(58, kFill, "f") becomes kFill = 58, and the
// text is dropped here. Codes are spelled out in the rows, not counted, so the rows can keep byte
// order without renumbering: code 40 comes first and 52 last. The rows use each code from 1 to 68
// once, except 14 and 37, which are free. A new row needs its place in byte order and an unused
// code, because C++ accepts two enumerators with the same value and the two operators could then
// not be told apart.
#define FOLVEX_PDF_OP_ENUM(code, name, text) name = code,
  FOLVEX_PDF_OPERATORS(FOLVEX_PDF_OP_ENUM)
#undef FOLVEX_PDF_OP_ENUM
  kOther = 69,  // not an operator of the list
};

// The same value as a plain int, because a scoped enum does not convert to int by itself; code
// that holds an operator code as int can compare with this directly. 69 lies one above the highest
// code in the list, so a row given 69 would compile and yet be equal to "not an operator"; kOther
// has to move first. PDF operators without a row, such as "BMC", fall under this value. Being
// inline, the constant may be defined in every source file that includes the header and still be
// one object.
inline constexpr int kPdfOpOther = static_cast<int>(PdfOp::kOther);

}  // namespace folvex
