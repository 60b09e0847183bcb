/*
 * Passes notices and captions to sinks that may be empty, and thins a running count to a readable
 * pace: count during the work, finish at its end.
 */
#include "backup/core/Notice.h"

#include "vb/Error.h"

#include <thread>

namespace backup {

void tell(const NoticeSink& sink, Message n) {
    if (sink) sink(n);
}

void show(const CaptionSink& sink, const std::string& caption) {
    if (sink) sink(caption);
}

CountCaption::Clock CountCaption::clock = [] { return std::chrono::steady_clock::now(); };
CountCaption::Wait CountCaption::wait = [](std::chrono::steady_clock::duration d) { std::this_thread::sleep_for(d); };

CountCaption::CountCaption(const CaptionSink& sink, std::string prefix) : sink_(sink), prefix_(std::move(prefix)) {}

void CountCaption::count(std::int64_t n) {
    if (!sink_) return;
    const auto now = clock();
    // Negative shown_ means nothing is up yet, so the first count passes; of counts at 0, 100 and
    // 260 ms, the second is dropped.
    if (shown_ >= 0 && now - last_ < Pace) return;
    if (shown_ < 0) first_ = now;
    last_ = now;
    put(n);
}

void CountCaption::finish(std::int64_t n) {
    if (!sink_ || n <= 0) return;
    auto now = clock();
    // Without an earlier count the elapsed time is zero, so the total is not held.
    if (shown_ < 0) first_ = now;
    if (n != shown_) {
        last_ = now;
        put(n);
    }
    // A count watched for a pace or longer: its total stays up for a pace of its own.
    if (now - first_ < Pace) return;
    // A total already up for 100 ms is held 150 more.
    const auto held = now - last_;
    if (held < Pace && wait) wait(Pace - held);
}

void CountCaption::put(std::int64_t n) {
    shown_ = n;
    sink_(prefix_ + std::to_string(n));
}

std::string numberedText(const std::exception& e) {
    return std::to_string(vb::errorNumber(e)) + "：" + vb::errorDescription(e);
}

}  // namespace backup
