#pragma once
// Hand-made deviation tables, saved as the deviation program saves them: the sections (or
// stretches) are put into the deviation program's screen model, its own computation makes the
// totals and the standard deviation per km, and its save stores the set.

#include "deviation/core/Deviation.h"

#include <cstdint>
#include <string>

namespace hensa_test {

namespace dc = deviation::core;

inline const char* const kProject = "1 4151015";

// One observer's (kind 0) or one instrument's (kind 1) table of `sections` sections, numbered
// 1 to n, between "BM<k>" and "BM<k+1>". The round-trip differences run through positive,
// negative and zero values; the distances differ from section to section.
struct KansokuSet {
    std::string classNo = "1";
    std::string tableNo = "1";
    int kind = 0;
    int sections = 3;
    std::string name = "YAMADA", kanji = "山田太郎", instrument = "DiNi12", rod = "LD13";
    std::string project = kProject;
    std::int16_t tokyu = 1;
};

// The round-trip difference of section k in mm (-0.5 to 0.5, every fifth one 0).
inline double sectionDifference(int k) { return k % 5 == 0 ? 0.0 : ((k * 7) % 11 - 5) / 10.0; }
inline double sectionMetres(int k) { return 300.0 + (k * 37) % 400; }

inline void saveKansoku(dao::Database& db, const std::string& job, const KansokuSet& set) {
    dc::kansoku::Screen s;
    dc::kansoku::initGrids(s);
    s.jigyo = set.project;
    s.no = set.tableNo;
    s.mode = set.kind;
    s.datakubun = "0";
    s.bunrui2 = set.classNo;
    s.mei2 = set.name;
    s.meiKanji2 = set.kanji;
    s.kiki = set.instrument;
    s.hyoushaku = set.rod;
    s.ji2 = "BM1";
    s.itaru2 = "BM" + std::to_string(set.sections + 1);
    s.kikanFrom = "2023/04/03";
    s.kikanTo = "2023/05/21";
    for (int k = 1; k <= set.sections; ++k) {
        const dc::SectionValues v = dc::sectionValues(sectionMetres(k), sectionDifference(k) / 1000.0, 0, set.tokyu);
        s.g1.moveRow(k);
        s.g1.set(k, dc::kansoku::SABUSU, std::to_string(k));
        s.g1.set(k, dc::kansoku::JI, "BM" + std::to_string(k));
        s.g1.set(k, dc::kansoku::ITARU, "BM" + std::to_string(k + 1));
        s.g1.set(k, dc::kansoku::DATE, "2023/04/03");
        s.g1.set(k, dc::kansoku::U, v.uText);
        s.g1.set(k, dc::kansoku::S, v.sText);
        s.g1.set(k, dc::kansoku::UUS, v.qText);
        if (k == 2) s.g1.set(k, dc::kansoku::BIKOU, "再測");
    }
    dc::kansoku::calculate(s, set.tokyu);
    dc::kansoku::save(db, job, s);
}

// A project's whole-line table of `stretches` stretches "BM<k>" to "BM<k+1>", each of a few
// sections with their sign counts and UU/S.
inline void saveZensen(dao::Database& db, const std::string& job, int stretches,
                       const std::string& project = kProject) {
    dc::zensen::Screen s;
    dc::zensen::initGrids(s);
    s.jigyo = project;
    s.datakubun = "0";
    for (int k = 1; k <= stretches; ++k) {
        const int sections = 2 + k % 4;
        s.g1.moveRow(k);
        s.g1.set(k, dc::zensen::JI, "BM" + std::to_string(k));
        s.g1.set(k, dc::zensen::ITARU, "BM" + std::to_string(k + 1));
        s.g1.set(k, dc::zensen::KYORI, dc::fmtKm(sections * sectionMetres(k) / 1000.0));
        s.g1.set(k, dc::zensen::SABUSU, std::to_string(sections));
        s.g1.set(k, dc::zensen::SEI, std::to_string(sections / 2));
        s.g1.set(k, dc::zensen::FU, std::to_string(sections - sections / 2 - (k % 3 == 0)));
        s.g1.set(k, dc::zensen::ZERO, std::to_string(k % 3 == 0));
        s.g1.set(k, dc::zensen::UUS, dc::fmtKm(0.05 * (k % 9) + 0.125));
        if (k == 3) s.g1.set(k, dc::zensen::BIKOU, "環閉合");
    }
    dc::zensen::calculate(s);
    dc::zensen::save(db, job, s);
}

}  // namespace hensa_test
