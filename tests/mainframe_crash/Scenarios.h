#pragma once
// The catalogue updates the crash test kills at every step: the rows as the catalogue's
// grid hands them to the core, the company name, and where each job's data must be
// afterwards (letter -> the letter the job had before, "" for a new job) with its list line.

#include "mainframe/core/Catalog.h"

#include <map>
#include <string>
#include <vector>

namespace crashtest {

struct Scenario {
    const char* name;
    std::vector<mainframe::core::CatalogRow> rows;
    std::string company;
    std::map<std::string, std::string> origin;      // letter after -> letter before ("" new job)
    std::vector<std::string> listAfter;             // JobData.txt after the update
    std::vector<std::string> strays;                // folders of no job, parked and kept
};

// Before every scenario: jobs A, B and C (backups of A and B), listed as below.
inline const std::vector<std::string>& listBefore() {
    static const std::vector<std::string> l = {"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1", "C,CCC,CCC漢字,2"};
    return l;
}

inline const std::vector<Scenario>& scenarios() {
    using R = mainframe::core::CatalogRow;
    static const std::vector<Scenario> s = {
        {"Exchange",
         {R{"A", "B", "AAA", "AAA漢字", "1", true}, R{"B", "A", "BBB2", "BBB漢字", "1", true},
          R{"C", "C", "CCC", "CCC漢字", "2", false}},
         "新会社",
         {{"A", "B"}, {"B", "A"}, {"C", "C"}},
         {"A,BBB2,BBB漢字,1", "B,AAA,AAA漢字,1", "C,CCC,CCC漢字,2"},
         {}},
        {"Rotation",
         {R{"A", "B", "AAA", "AAA漢字", "1", true}, R{"B", "C", "BBB", "BBB漢字", "1", true},
          R{"C", "A", "CCC", "CCC漢字", "2", true}},
         "会社",
         {{"A", "C"}, {"B", "A"}, {"C", "B"}},
         {"A,CCC,CCC漢字,2", "B,AAA,AAA漢字,1", "C,BBB,BBB漢字,1"},
         {}},
        {"DeleteRenameCreate",
         {R{"A", "削除", "AAA", "AAA漢字", "1", true}, R{"B", "A", "BBB", "BBB漢字", "2", true},
          R{"C", "C", "CCC", "CCC漢字", "2", false}, R{"", "D", "DDD", "DDD漢字", "1", true}},
         "会社",
         {{"A", "B"}, {"C", "C"}, {"D", ""}},
         {"A,BBB,BBB漢字,2", "C,CCC,CCC漢字,2", "D,DDD,DDD漢字,1"},
         {"D"}},
        {"NewNameGradeAndCreate",
         {R{"A", "E", "EEE", "EEE漢字", "2", true}, R{"B", "B", "BBB", "BBB漢字", "1", false},
          R{"C", "C", "CCC", "CCC漢字", "2", false}, R{"", "F", "FFF", "FFF漢字", "1", true}},
         "新会社",
         {{"B", "B"}, {"C", "C"}, {"E", "A"}, {"F", ""}},
         {"B,BBB,BBB漢字,1", "C,CCC,CCC漢字,2", "E,EEE,EEE漢字,2", "F,FFF,FFF漢字,1"},
         {}},
    };
    return s;
}

// The catalogue's changes that the cross of changes kills (each from the jobs of listBefore):
// the letter exchange, the rotation, a new job and a job deleted.
inline const std::vector<Scenario>& crossScenarios() {
    using R = mainframe::core::CatalogRow;
    static const std::vector<Scenario> s = {
        scenarios()[0],
        scenarios()[1],
        {"Create",
         {R{"A", "A", "AAA", "AAA漢字", "1", false}, R{"B", "B", "BBB", "BBB漢字", "1", false},
          R{"C", "C", "CCC", "CCC漢字", "2", false}, R{"", "D", "DDD", "DDD漢字", "1", true}},
         "会社",
         {{"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", ""}},
         {"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1", "C,CCC,CCC漢字,2", "D,DDD,DDD漢字,1"},
         {}},
        {"Delete",
         {R{"A", "A", "AAA", "AAA漢字", "1", false}, R{"B", "B", "BBB", "BBB漢字", "1", false},
          R{"C", "削除", "CCC", "CCC漢字", "2", true}},
         "会社",
         {{"A", "A"}, {"B", "B"}},
         {"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"},
         {}},
    };
    return s;
}

}  // namespace crashtest
