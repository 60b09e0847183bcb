#include "backup/core/Notice.h"

#include "vb/Error.h"

namespace backup {

void tell(const NoticeSink& sink, Message n) {
    if (sink) sink(n);
}

void show(const CaptionSink& sink, const std::string& caption) {
    if (sink) sink(caption);
}

CountCaption::Clock CountCaption::clock = [] { return std::chrono::steady_clock::now(); };

CountCaption::CountCaption(const CaptionSink& sink, std::string prefix) : sink_(sink), prefix_(std::move(prefix)) {}

void CountCaption::count(std::int64_t n) {
    if (!sink_) return;
    const auto now = clock();
    if (shown_ >= 0 && now - last_ < Pace) return;
    last_ = now;
    put(n);
}

void CountCaption::finish(std::int64_t n) {
    if (sink_ && n != shown_ && n > 0) put(n);
}

void CountCaption::put(std::int64_t n) {
    shown_ = n;
    sink_(prefix_ + std::to_string(n));
}

std::string numberedText(const std::exception& e) {
    return std::to_string(vb::errorNumber(e)) + "：" + vb::errorDescription(e);
}

}  // namespace backup
