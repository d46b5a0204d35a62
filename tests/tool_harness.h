// Runs arjx the way a user does: as its own process, found beside the test
// program, with its own working folder, standard input and output, and on
// Linux through a pseudo-terminal.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace arjtest {

struct ToolRun {
    int ExitCode = -1;   // 128 + signal when the tool was killed
    std::string Out;     // standard output
    std::string Err;     // standard error
};

// The tool beside the running test program.
std::string ToolPath();

// Runs arjx with args in folder cwd; input is its whole standard input (not a terminal).
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd, const std::string& input = "");
// The same for any program (a native path), e.g. a self-extracting one.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input = "");

// A path as the tool shows it: written with '/', shown with '\\' on Windows.
std::string Shown(const std::string& path);

// Writes a file, creating its folders; path is relative to root, with '/'.
void PutFile(const std::string& root, const std::string& relative, const std::string& content);
// Reads a whole file as bytes; empty when it cannot be read.
std::string GetFile(const std::string& root, const std::string& relative);
// The same for a relative path in UTF-8 below an ASCII root, whatever the
// system's code pages: on Windows through the wide file calls.
std::string GetFileNamedUtf8(const std::string& root, const std::string& relative);
// Every file below root as relative path ('/') and content, sorted by path;
// folders appear as "path/" with empty content.
std::vector<std::pair<std::string, std::string>> Tree(const std::string& root);
// Text that compresses, but slowly: pseudo-random words.
std::string WordText(size_t bytes, uint32_t seed);

#ifndef _WIN32
// arjx on a pseudo-terminal of its own (standard input, output and error),
// which makes it the terminal's foreground process, so that typing Ctrl-C
// sends it SIGINT.
class TerminalRun {
public:
    // outputFile: standard output goes there instead (the terminal keeps
    // standard input and error).
    TerminalRun(const std::vector<std::string>& args, const std::string& cwd, const std::string& outputFile = "");
    // Any program (a native path), e.g. a self-extracting one.
    TerminalRun(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const std::string& outputFile = "");
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool Started() const { return pid_ > 0; }
    int Pid() const { return pid_; }
    // Reads the terminal until text appears after what earlier waits took;
    // false after timeoutMs without it.
    bool WaitFor(const std::string& text, int timeoutMs = 20000);
    // Types text on the terminal (\x03 is Ctrl-C).
    void Type(const std::string& text);
    // Reads to the end and returns the exit code (-1 on a timeout).
    int Finish(int timeoutMs = 60000);
    // Everything the terminal showed so far.
    const std::string& Screen() const { return screen_; }

private:
    bool ReadSome(int timeoutMs);

    int master_ = -1;
    int pid_ = -1;
    size_t seen_ = 0;
    bool ended_ = false;
    std::string screen_;
};
#endif

}  // namespace arjtest
