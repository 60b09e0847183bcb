#pragma once
// The longest texts a printed sheet shows whole and legible in its frame (shrunk to no less
// than 6 pt, then wrapped), which the entry boxes feeding that frame take and no more. Both
// the entry program and the report program read them from here.

namespace schema {

// A section's start and end place (自首末地, 至首末地) in the ellipse-correction table, in
// characters of either width (full-width ones wrap anywhere; half-width words keep whole).
inline constexpr int kSectionPlaceNameLength = 24;

// An observer of the observer master. The name in kanji (観測者名漢字), full-width
// characters, stored two bytes each: the preliminary report's head holds the fewest (two lines
// of its observer frame at 6 pt). The name as typed (観測者名), bytes: one line of the results
// tables' footer at 6 pt, of the widest letters.
inline constexpr int kObserverKanjiLength = 28;
inline constexpr int kObserverKanjiBytes = 2 * kObserverKanjiLength;
inline constexpr int kObserverNameBytes = 22;

// An instrument's number (使用機械番号) of the instrument master, characters: the results
// tables' footer line after the instrument's name of 18 full-width characters.
inline constexpr int kInstrumentNumberLength = 44;

}  // namespace schema
