#include "backup/core/Notice.h"

#include "vb/Error.h"

namespace backup {

void tell(const NoticeSink& sink, Message n) {
    if (sink) sink(n);
}

void show(const CaptionSink& sink, const std::string& caption) {
    if (sink) sink(caption);
}

std::string numberedText(const std::exception& e) {
    return std::to_string(vb::errorNumber(e)) + "：" + vb::errorDescription(e);
}

}  // namespace backup
