// Qnum's status codes, and the recogniser's own statuses for dictionary
// reads that Qnum maps onto them.
#pragma once

namespace qnum {

inline constexpr int kOk = 0;
// Given for a null image or null pixels, a size or resolution of zero, and a width over 8 x
// bytes_per_row.
inline constexpr int kBadDescriptor = 30001;
inline constexpr int kNoContext = 30101;
inline constexpr int kSegmenterRefusesImage = 30203;
inline constexpr int kNotInitialised = 30301;
inline constexpr int kBadArea = 30302;
inline constexpr int kBadResultOrCounts = 30303;
inline constexpr int kBadDirection = 30304;
// Concerns the place where writing would start, buffer + used, so an aligned buffer with used = 2
// is refused.
inline constexpr int kMisaligned = 30306;
inline constexpr int kBadOptions = 30308;
inline constexpr int kBadDictionary = 30309;
inline constexpr int kSegmenterStatus17 = 30401;
inline constexpr int kSegmenterStatus11or12 = 30402;
inline constexpr int kNoMemory = 31602;
inline constexpr int kTooManyFrames = 31648;
inline constexpr int kFrameNotCut = 31649;
// Also given when the buffer has room for the header but not for the first line; kBufferFull means
// at least one line was written.
inline constexpr int kNothingFound = 31689;
inline constexpr int kBufferFull = 31699;
inline constexpr int kOtherFailure = 99900;

// What the recogniser's dictionary read returns.
inline constexpr int kRecogNoMemory = 41001;
inline constexpr int kRecogNotMatched = 40001;
// Callers of qnum_dic_read_base see other numbers: a missing file comes back as 40000.
inline constexpr int kDicCannotOpen = 41100;
inline constexpr int kDicReadFailed = 41101;
inline constexpr int kDicTruncated = 41102;
inline constexpr int kDicNotADictionary = 41103;
inline constexpr int kDicWrongVersion = 41104;
inline constexpr int kDicNotInitialised = 41105;
inline constexpr int kDicAlreadyRead = 41106;
inline constexpr int kDicDamagedEntry = 41107;
inline constexpr int kDicBadId = 41108;

// The statuses the segmenter's analysis may give beside 0.
inline constexpr int kSegAreaFull = 11;
inline constexpr int kSegTooDense = 12;
inline constexpr int kSegBadArea = 13;
inline constexpr int kSegNoText = 17;

// Extraction states.
inline constexpr int kStateWorkFull = 253;
// Bounded by kMaxAskAgain answers in a row.
inline constexpr int kStateAskAgain = 254;
inline constexpr int kStateFinished = 255;
// Does not fit in 8 bits, where it would turn into 0.
inline constexpr int kStateRefused = 256;

}  // namespace qnum
