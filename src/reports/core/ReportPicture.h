#pragma once
// The map pictures that report sheets carry: where a report finds its picture (the job's
// bmp_data folder) and how one is placed on a sheet (inserted at an anchor cell, scaled,
// lightened and turned black and white).

#include "sheet/Sheet.h"

#include <string>

namespace reports::core {

// The picture's file: the job folder, "bmp_data\" and the picture's name. With an empty job
// folder the picture is looked for in "bmp_data\" below the current folder.
std::string reportPicturePath(const std::string& jobFolder, const std::string& pictureName);

// Whether the picture's file is there, as the file-system object reports it.
bool reportPictureExists(const std::string& path);

// The notice when a sheet's picture file is missing; the sheet is produced without it.
std::string missingPictureMessage(const std::string& path);

// Selects the anchor cell, inserts the picture there and scales that very picture (width,
// then height, by the factor of its present size, top-left corner fixed), then fits it inside
// the frame (an area such as "B17:H46": the picture keeps clear of its rules and is made
// smaller, proportions kept, where it would reach past them), sets its brightness to 0.4 and
// its colour to black and white. A picture already on the sheet is neither moved nor scaled
// again. A file that is no picture raises the application's error.
sheet::Shape& placeReportPicture(sheet::Worksheet& ws, const std::string& anchor, const std::string& frame,
                                 const std::string& path, double factor);

}  // namespace reports::core
