#pragma once
// Columns that programs add at run time to a job database made by an earlier release.
// Each addition is named once here, so every program that needs it adds the same column
// with the same kind.
//
//   schema::addColumnIfMissing(db, schema::ZenkaiDataSaveOrder);

#include "dao/Dao.h"

#include <string>

namespace schema {

struct ColumnAddition {
    const char* table;
    const char* column;
    const char* kind;  // as written in a statement: "LONG", "TEXT(8)"
};

inline constexpr ColumnAddition ZenkaiDataSaveOrder{"ZenkaiData", "SaveOrder", "LONG"};
inline constexpr ColumnAddition KansokuHeadRosenBango{"KansokuHead", "路線番号", "TEXT(8)"};
inline constexpr ColumnAddition EditTextDataSuijunShubetsu{"EditTextData", "水準点種別", "TEXT(2)"};
inline constexpr ColumnAddition RirekiSuijunShubetsu{"Rireki", "水準点種別", "TEXT(2)"};
inline constexpr ColumnAddition KansokuSeikaDataHKSNBRosenEndFlg{"KansokuSeikaDataHKSNB", "RosenEndFlg", "TEXT(2)"};

// A text column that programs bring to one size when a job database holds another.
struct ColumnResize {
    const char* table;
    const char* column;
    const char* kind;  // as written in a statement: "TEXT(13)"
    long size;
};

inline constexpr ColumnResize ZenkaiDataTokyuHyousekiNo{"ZenkaiData", "等級標石番号", "TEXT(13)", 13};

// "ALTER TABLE t ALTER COLUMN c kind".
std::string alterColumnStatement(const ColumnResize& r);

// Alters the column to its kind when the table has it with another size, or lacks it
// (the statement then fails as the engine reports it); true when it was altered.
bool resizeColumnIfDifferent(dao::Database& db, const ColumnResize& r);

// "ALTER TABLE t ADD COLUMN c kind".
std::string addColumnStatement(const ColumnAddition& a);

// Whether the table has the column (names compared without regard to case, as the
// engine does). 3265 when the table is missing.
bool hasColumn(dao::Database& db, const std::string& table, const std::string& column);

// Appends the column to the table when the table lacks it; true when it was added.
// Errors of the database layer pass to the caller.
bool addColumnIfMissing(dao::Database& db, const ColumnAddition& a);

}  // namespace schema
