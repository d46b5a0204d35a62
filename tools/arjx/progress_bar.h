// The progress bar on standard error: drawn only when standard error is a
// terminal, on one line that is rewritten in place and cleared before any
// other output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace arjx {

class ProgressBar {
public:
    // enabled: draw at all (standard error is a terminal).
    explicit ProgressBar(bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // The amount of the whole run in the units the engine's steps report
    // (bytes, or entries for deletion); 0 when unknown: the bar then shows
    // the engine's percentage of the file in progress.
    void SetTotal(int64_t total);
    void SetItem(const std::string& name);
    // One progress report of the engine: percent of the current item, and
    // the amount handled in this step.
    void Advance(int32_t percent, int32_t step);
    // Removes the bar from the screen; the next Advance draws it again.
    void Hide();
    // Prints a whole line to stream (stdout or stderr) without mixing it into the bar.
    void PrintLine(std::FILE* stream, const std::string& line);

private:
    void Draw(int percent);

    bool enabled_;
    bool shown_ = false;
    int64_t total_ = 0;
    int64_t done_ = 0;
    int lastPercent_ = -1;
    std::string item_;
    bool itemChanged_ = false;
};

}  // namespace arjx
