#pragma once
// The longest texts a printed sheet shows whole and legible in its frame (shrunk to no less
// than 6 pt, then wrapped), which the entry boxes feeding that frame take and no more. Both
// the entry program and the report program read them from here.

namespace schema {

// A section's start and end place (自首末地, 至首末地) in the ellipse-correction table, in
// characters of either width (full-width ones wrap anywhere; half-width words keep whole).
inline constexpr int kSectionPlaceNameLength = 24;

}  // namespace schema
