#pragma once
// The longest texts a printed sheet shows whole and legible in its frame (shrunk to no less
// than 6 pt, then wrapped), which the entry boxes feeding that frame take and no more. Both
// the entry program and the report program read them from here. A length is counted as its
// box counts what is typed: in characters, or in bytes of the code page (a full-width
// character two); the report program prints a stored text longer than its length (an older
// job, a restored dump, a survey data file) shortened to it, counted the same way, with a mark
// (reports::core::printedText, printedBytes).

namespace schema {

// A section's start and end place (自首末地, 至首末地) in the ellipse-correction table, in
// characters of either width (full-width ones wrap anywhere; half-width words keep whole).
inline constexpr int kSectionPlaceNameLength = 24;

// An observer of the observer master. The name in kanji (観測者名漢字), bytes of the code page
// as the master counts it (a full-width character two, a half-width one one): 26 full-width
// characters or 52 half-width ones, what the preliminary report's head holds in the fewest
// (two lines of its observer frame at 6 pt on paper, where the page prints at 93 %). Every
// frame prints what the master takes whole and cuts a longer stored name counting the same way.
// The name as typed (観測者名), bytes: one line of the results tables' footer at 6 pt, of the
// widest letters.
inline constexpr int kObserverKanjiLength = 26;
inline constexpr int kObserverKanjiBytes = 2 * kObserverKanjiLength;
inline constexpr int kObserverNameBytes = 22;

// An instrument's number (使用機械番号) of the instrument master, bytes of the code page (a
// full-width character two, as wide as two half-width ones): what the results tables' footer
// line (one line at 6 pt) and the preliminary report's head hold after the instrument's name of
// 18 full-width characters. The master counts it so, whatever width it is typed in, so that
// every number it takes prints whole there. In characters, no number the master takes is
// longer: the frames that count the number in characters print that many.
inline constexpr int kInstrumentNumberBytes = 44;
inline constexpr int kInstrumentNumberLength = kInstrumentNumberBytes;
// The instrument number as the observed height-difference file (観測比高データファイル) holds
// it, characters: right-aligned in its field, so that a number longer without its leading
// blanks cannot be written there (the master takes it; the file conversion refuses it).
inline constexpr int kSurveyFileInstrumentNumberChars = 8;

// An instrument's name (使用機械名) of the instrument master, characters: what the master takes
// and the accuracy-control sheet's instrument frame prints. A rod's name (使用標尺名),
// characters: what the accuracy-control sheet prints of it.
inline constexpr int kInstrumentNameLength = 18;
inline constexpr int kRodNameLength = 10;
// The instrument as the results tables' footer prints it on one line at 6 pt, bytes of the
// code page (a full-width character two, as wide as two half-width ones): the master's
// 使用機械名 holding the full-width name in characters 1 to 18 and the number from 20.
inline constexpr int kInstrumentLineBytes = 2 * kInstrumentNameLength + 1 + kInstrumentNumberBytes;
// The rod as the results tables' footer prints it: the master's 使用標尺名 holding the name in
// characters 1 to 10 and its two numbers of six from 12, a blank between them.
inline constexpr int kRodLineLength = kRodNameLength + 1 + 6 + 1 + 6;

// A place of a benchmark (都道府県, 郡市, 町村 of the levelling results), characters: what the
// levelling save keeps of each and the variation books print; 郡市 and 町村 joined (郡市町 of the
// observed book) twice that. A remark of a variation book's entry (備考1, 備考2), full-width
// characters on one line of its frame at 6 pt: the observed book's and the results book's.
inline constexpr int kPlaceNameLength = 10;
inline constexpr int kJoinedPlaceLength = 2 * kPlaceNameLength;
inline constexpr int kObservedBookRemarkLength = 12;
inline constexpr int kResultsBookRemarkLength = 8;
// A benchmark's display number (標石番号Dum), bytes of the code page. The most that prints on
// one row of the number's cell (the preliminary report's and the results tables' number
// columns): a longer one takes both rows of its line, where it wraps. The most the two rows
// of the narrowest number cells (the preliminary report's, the portrait results tables') hold
// at 6 pt on paper: the 20 bytes the levelling save keeps (20 half-width characters, 10
// full-width) and more print whole; only a number stored by another way at the column's 20
// full-width characters prints shortened with the mark there. The landscape results tables
// print the column's 20 characters of either width whole (40 bytes) on a line's two rows; their
// page's closing line has one row, which holds 20 half-width characters (on two lines of
// their smaller line height) or 18 bytes of a number with full-width characters.
inline constexpr int kBenchmarkNumberLineBytes = 10;
inline constexpr int kBenchmarkNumberBytes = 28;
inline constexpr int kLandscapeNumberBytes = 40;
inline constexpr int kClosingLineNumberBytes = 18;
// A remark of a results table's line (備考1, 備考2), full-width characters on one line of its
// frame at 6 pt, portrait and landscape alike.
inline constexpr int kResultsRemarkLength = 7;
// A remark of a deviation table's line (備考), full-width characters: its last column, the
// whole-line table's the narrower.
inline constexpr int kDeviationRemarkLength = 7;

// A district (地区名漢字 of the job catalogue), bytes of the code page as the catalogue counts
// it: 125 full-width characters or 250 half-width ones, as the covers, the attachment, the
// accuracy-control sheet and the preliminary report's head print it whole; a longer stored one
// cut counting the same way. The user's company (User= of RAVOinf.ini), characters.
inline constexpr int kDistrictLength = 125;
inline constexpr int kDistrictBytes = 2 * kDistrictLength;
inline constexpr int kCompanyLength = 40;

// The accuracy-control header (wSeidoKanri), characters: the boxes of its entry form and the
// frames of its sheet.
inline constexpr int kWorkNameLength = 20;     // 作業名, 作業計画機関名
inline constexpr int kPersonLength = 10;       // 主任技術者, 作業班長, 点検者
inline constexpr int kRemarksLength = 50;      // 摘要
inline constexpr int kFigureLength = 10;       // 閉合差 to 総距離, 埋標点数 to 交点の標準偏差
inline constexpr int kExperienceLength = 2;    // 経験年数 of each observer

// The cover sheets' own texts, characters (0: a box bounded by its column's width alone, which
// the save checks and the frame prints whole).
inline constexpr int kCoverCostLength = 20;     // 作業経費 of the results-table cover
inline constexpr int kShuboCostLength = 0;      // 作業経費 of the field-book cover
inline constexpr int kFixedPointLength = 140;   // 不動点名 of the attachment: what prints in C4:H4
inline constexpr int kBackScaleLength = 10;     // 縮尺 of the cover back
inline constexpr int kBackCostLength = 20;      // 作業経費 of the cover back
inline constexpr int kBackResultLength = 40;    // 作業結果 of the cover back
// Texts the sheet program derives and stores (from the project number, the catalogue):
inline constexpr int kCoverYearLength = 10;       // 観測年度 of the covers (平成１５年度)
inline constexpr int kAttachmentYearLength = 10;  // 観測年度 of the attachment (０３)
inline constexpr int kGradeLength = 2;            // 等級名 (一等 to 四等): the preliminary report's title holds no more
inline constexpr int kBackPurposeLength = 40;     // 作業目的 of the cover back

}  // namespace schema
