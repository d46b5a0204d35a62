#include "progress_bar.h"

#include "terminal.h"

namespace arjx {

ProgressBar::ProgressBar(bool enabled) : enabled_(enabled) {}

ProgressBar::~ProgressBar() { Hide(); }

void ProgressBar::SetTotal(int64_t total) {
    total_ = total > 0 ? total : 0;
    done_ = 0;
    lastPercent_ = -1;
}

void ProgressBar::SetItem(const std::string& name) {
    item_ = name;
    itemChanged_ = true;
}

void ProgressBar::Advance(int32_t percent, int32_t step) {
    if (step > 0) done_ += step;
    int shown;
    if (total_ > 0) {
        shown = static_cast<int>((done_ < total_ ? done_ : total_) * 100 / total_);
    } else {
        shown = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    }
    // Redraw only when something visible changed: the reports come per 26 KB.
    if (shown == lastPercent_ && !itemChanged_ && shown_) return;
    lastPercent_ = shown;
    itemChanged_ = false;
    Draw(shown);
}

void ProgressBar::Draw(int percent) {
    if (!enabled_) return;
    const int columns = TerminalColumns(stderr) - 1;  // the last column would wrap
    const int barWidth = columns >= 60 ? 30 : columns / 3;
    const int filled = barWidth * percent / 100;

    std::string line = "[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(barWidth - filled), '.');
    char number[16];
    std::snprintf(number, sizeof number, "] %3d%% ", percent);
    line += number;
    // The name takes what is left; a long one keeps its end, where the file name is.
    const size_t room = columns > static_cast<int>(line.size()) ? static_cast<size_t>(columns) - line.size() : 0;
    if (item_.size() <= room) {
        line += item_;
    } else if (room > 3) {
        line += "..." + item_.substr(item_.size() - (room - 3));
    }
    line.resize(static_cast<size_t>(columns), ' ');
    std::fprintf(stderr, "\r%s\r", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressBar::Hide() {
    if (!shown_) return;
    const int columns = TerminalColumns(stderr) - 1;
    std::fprintf(stderr, "\r%s\r", std::string(static_cast<size_t>(columns), ' ').c_str());
    std::fflush(stderr);
    shown_ = false;
}

void ProgressBar::PrintLine(std::FILE* stream, const std::string& line) {
    Hide();
    // A line on standard error follows every line before it on standard
    // output; a line on standard output waits in its buffer unless the bar
    // is drawn, which must not overwrite it.
    if (stream != stdout) std::fflush(stdout);
    std::fprintf(stream, "%s\n", line.c_str());
    if (stream != stdout || enabled_) std::fflush(stream);
}

}  // namespace arjx
