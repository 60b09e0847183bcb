#include "reports/core/ReportPicture.h"

#include "win/FileSystemObject.h"
#include "win/Path.h"

namespace reports::core {

std::string reportPicturePath(const std::string& jobFolder, const std::string& pictureName) {
    return jobFolder + "bmp_data\\" + pictureName;
}

bool reportPictureExists(const std::string& path) { return win::FileSystemObject().FileExists(path); }

std::string missingPictureMessage(const std::string& path) {
    return "画像ファイルが見つかりません。画像なしで出力します。\n" + win::nativePath(path);
}

sheet::Shape& placeReportPicture(sheet::Worksheet& ws, const std::string& anchor, const std::string& path,
                                 double factor) {
    ws.range(anchor).Select();
    // The inserted picture itself is scaled, not whichever shape happens to be named
    // "Picture 1": a second picture on the sheet must not rescale the first.
    sheet::Shape& picture = ws.insertPicture(win::resolvePath(path));
    picture.scaleWidth(factor);
    picture.scaleHeight(factor);
    picture.brightness = 0.4;
    picture.colorType = sheet::msoPictureBlackAndWhite;
    return picture;
}

}  // namespace reports::core
