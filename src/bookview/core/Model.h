#pragma once
// The two builds of the field-book display program differ only in these fixed values:
// Tarvikview serves the first collector model, Morvikview the second.

#include <string>

namespace bookview::core {

struct Model {
    std::string program;        // executable name
    std::string caption;        // caption of every window
    std::string folder;         // data folder inside DataDir
    std::string idList;         // id list file inside that folder
    std::string deleteList;     // delete list file inside that folder
    std::string checkProgram;   // field-book check program in CurDir
    std::string deleteProgram;  // delete program in CurDir
    std::string pdfProgram;     // PDF program in CurDir
    bool threeKinds;            // data kinds 1, 2 and 3 (else 1 only)
    // 1-based byte columns of the id line.
    int startPageCol, endPageCol, fileNameCol;
    bool kindColumns;           // data kind read from columns 10 and 11
    int compareBytes;           // bytes compared to find an entry already chosen
    int narrowWidth, wideWidth; // list width below 24 lines / from 24 lines
    int listFontPx;             // font height of the data list and selection box
    int rowLeft;                // left edge of the rows of a text page (report pixels)
    int previewWidth, previewHeight;  // text preview client area

    // Width of a list of id lines holding `count` lines.
    int listWidth(int count) const { return count < 24 ? narrowWidth : wideWidth; }
    // Paths inside the data folder: DataDir + "\folder\name".
    std::string dataPath(const std::string& dataDir, const std::string& name) const {
        return dataDir + "\\" + folder + "\\" + name;
    }
};

const Model& firstModel();   // Tarvikview
const Model& secondModel();  // Morvikview

}  // namespace bookview::core
