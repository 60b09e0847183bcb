#include "reports/core/ReportPicture.h"

#include "win/FileSystemObject.h"
#include "win/Path.h"

#include <algorithm>

namespace reports::core {

std::string reportPicturePath(const std::string& jobFolder, const std::string& pictureName) {
    return jobFolder + "bmp_data\\" + pictureName;
}

bool reportPictureExists(const std::string& path) { return win::FileSystemObject().FileExists(path); }

std::string missingPictureMessage(const std::string& path) {
    return "画像ファイルが見つかりません。画像なしで出力します。\n" + win::nativePath(path);
}

sheet::Shape& placeReportPicture(sheet::Worksheet& ws, const std::string& anchor, const std::string& frame,
                                 const std::string& path, double factor) {
    ws.range(anchor).Select();
    // The inserted picture itself is scaled, not whichever shape happens to be named
    // "Picture 1": a second picture on the sheet must not rescale the first.
    sheet::Shape& picture = ws.insertPicture(win::resolvePath(path));
    picture.scaleWidth(factor);
    picture.scaleHeight(factor);
    // Whatever its pixel size, the picture keeps inside the frame's rules: it starts clear of
    // the frame's top-left rules and, where it would reach past the frame, is made smaller
    // with its proportions kept. It never reaches into the cells beside the frame, so it
    // cannot add a page or cover a caption.
    constexpr double kInset = 2;  // pt between the frame's rules and the picture
    const sheet::Area f = sheet::parseAddress(frame);
    const double frameLeft = ws.columnLeft(f.col1), frameTop = ws.rowTop(f.row1);
    const double frameRight = ws.columnLeft(f.col2 + 1), frameBottom = ws.rowTop(f.row2 + 1);
    if (ws.shapeLeft(picture) < frameLeft + kInset) picture.incrementLeft(frameLeft + kInset - ws.shapeLeft(picture));
    if (ws.shapeTop(picture) < frameTop + kInset) picture.incrementTop(frameTop + kInset - ws.shapeTop(picture));
    const double roomWidth = frameRight - kInset - ws.shapeLeft(picture);
    const double roomHeight = frameBottom - kInset - ws.shapeTop(picture);
    if (picture.width > 0 && picture.height > 0 && roomWidth > 0 && roomHeight > 0) {
        const double fit = std::min({1.0, roomWidth / picture.width, roomHeight / picture.height});
        if (fit < 1) {
            picture.scaleWidth(fit);
            picture.scaleHeight(fit);
        }
    }
    picture.brightness = 0.4;
    picture.colorType = sheet::msoPictureBlackAndWhite;
    return picture;
}

}  // namespace reports::core
