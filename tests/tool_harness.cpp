/*
 * Starts arjx or another program as a child process and returns its exit code and both outputs,
 * and supplies the file helpers the tests share. RunTool passes its arguments to RunProgram, which
 * sends the streams through temporary files on Windows and through pipes elsewhere. TerminalRun,
 * present only outside Windows, runs the child on a pseudo-terminal instead: the constructor
 * starts it, WaitFor and Type hold the dialogue, and Finish collects the exit code. Its calls
 * share the text received so far and a mark for how much of it has been matched. The remaining
 * functions write, read and list files under a root folder and generate repeatable text.
 */
#include "tool_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace arjtest {

namespace {

std::string NativeJoin(const std::string& root, const std::string& relative) {
#ifdef _WIN32
    std::string path = root + "\\" + relative;
    // The replacement covers the root as well, so the result has one kind of separator whatever
    // the caller passed.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
#else
    return root + "/" + relative;
#endif
}

#ifdef _WIN32
// One argument quoted for the command line the C runtime splits again.
std::string Quote(const std::string& arg) {
    std::string quoted = "\"";
    // Backslashes are counted and held back, because their meaning depends on what follows: they
    // are literal unless a quotation mark comes next.
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quotation mark, n backslashes become 2n + 1, the odd one escaping the mark;
        // before other characters they stay n. So a\"b is passed as "a\\\"b".
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// The output of a Windows console program ends its lines with CR LF; the
// checks are written with plain line ends.
std::string ReadBack(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += static_cast<char>(bytes[i]);
    }
    return text;
}
#else
// Runs in the forked child and does not return. It leaves through _exit, so the exit handlers and
// buffered output copied from the test process are not run or written twice. Code 126 means the
// folder could not be entered, 127 that the program could not be started. The folder changes
// first, so a relative program path counts from cwd.
void ExecProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Death by a signal is reported as shells do it, as 128 plus the number: SIGKILL, 9, gives 137.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

long NowMs() {
    timespec now {};
    // The monotonic clock is unaffected by changes to the system time, so the time limits built on
    // it hold.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}
#endif

}  // namespace

std::string ToolPath() {
#ifdef _WIN32
    return ProgramFolder() + "arjx.exe";
#else
    return ProgramFolder() + "arjx";
#endif
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd, const std::string& input) {
    return RunProgram(ToolPath(), args, cwd, input);
}

#ifdef _WIN32
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input) {
    ToolRun run;
    TempDir streams;
    const std::string inPath = streams.NativeFile("in"), outPath = streams.NativeFile("out"),
                      errPath = streams.NativeFile("err");
    WriteWholeFile(inPath, input.data(), input.size());

    // The TRUE makes the three handles below inheritable. Without it the child could not use them
    // as its standard streams.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE in = CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::string commandLine = Quote(EnginePath(program));
    for (const std::string& arg : args) commandLine += " " + Quote(arg);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes the command line through a non-const pointer, so it gets a writable
    // copy with its own terminator.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    const std::string folder = EnginePath(cwd);
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.ExitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        // A failed start is reported through Err, which is why the text read back below is
        // appended and not assigned.
        run.Err = "CreateProcessA failed, error " + std::to_string(GetLastError());
    }
    // The handles are closed before the files are read back, since an open write handle can make a
    // second open of the same file fail.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    run.Out = ReadBack(outPath);
    run.Err += ReadBack(errPath);
    return run;
}
#else
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input) {
    ToolRun run;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The duplicates on 0, 1 and 2 are enough. If the child kept in[1], it would hold its own
        // input open and never see the end of it.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        ExecProgram(program, args, cwd);
    }
    // The parent gives up the child's ends. With out[1] or err[1] still open here, the reads below
    // would never report the end and the loop would not finish.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Feed the input and drain both outputs together, so no pipe fills up.
    size_t fed = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A blocking write larger than the free room in the pipe would stop here while the child
        // waits for its output to be drained. Non-blocking, it takes what fits and fed remembers
        // the rest.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    // A child may exit without reading all its input. The write then fails with an error instead
    // of ending the test process by signal. The setting stays in force for the whole process.
    signal(SIGPIPE, SIG_IGN);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // The input is the last element, so a count of 2 leaves it out once it is closed.
        if (poll(fds, inFd >= 0 ? 3 : 2, -1) < 0) break;
        char buffer[8192];
        for (int k = 0; k < 2; ++k) {
            // Any event leads to a read, including a hang-up without data; the read then returns 0
            // and marks that output as closed.
            if (fds[k].revents == 0) continue;
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                (k == 0 ? run.Out : run.Err).append(buffer, static_cast<size_t>(got));
            } else {
                (k == 0 ? outOpen : errOpen) = false;
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t put = write(inFd, input.data() + fed, input.size() - fed);
            if (put > 0) fed += static_cast<size_t>(put);
            // Closing the pipe is what tells the child its input has ended. A failed write stops
            // the feeding too, as nobody is reading any more.
            if (put < 0 || fed == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    // Waiting comes after the draining: a child stuck on a full pipe would never exit.
    waitpid(pid, &status, 0);
    run.ExitCode = ExitCodeOf(status);
    return run;
}

TerminalRun::TerminalRun(const std::vector<std::string>& args, const std::string& cwd, const std::string& outputFile)
    : TerminalRun(ToolPath(), args, cwd, outputFile) {}

TerminalRun::TerminalRun(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& outputFile) {
    winsize size {};
    // A fixed size of 24 by 100 keeps what the program sees independent of the terminal the tests
    // run in.
    size.ws_row = 24;
    size.ws_col = 100;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        if (!outputFile.empty()) {
            // Only standard output moves to the file; input and errors stay on the terminal. The
            // file is opened before ExecProgram changes folder, so a relative name counts from the
            // test's own folder.
            const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
            close(fd);
        }
        ExecProgram(program, args, cwd);
    }
}

TerminalRun::~TerminalRun() {
    // A child that Finish did not collect is killed and waited for, so it does not linger. After a
    // successful Finish the process number may belong to another process and must not be
    // signalled.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

// False covers a timeout, an error and a closed terminal alike; callers tell them apart only by
// the time left.
bool TerminalRun::ReadSome(int timeoutMs) {
    pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;  // EIO: the tool has closed the terminal
    screen_.append(buffer, static_cast<size_t>(got));
    return true;
}

bool TerminalRun::WaitFor(const std::string& text, int timeoutMs) {
    const long end = NowMs() + timeoutMs;
    for (;;) {
        // The search starts behind the last match, so waiting twice for the same prompt needs it
        // to appear twice. It covers everything received since then, so text split between two
        // reads is still found. A failed wait leaves seen_ where it was.
        const size_t at = screen_.find(text, seen_);
        if (at != std::string::npos) {
            seen_ = at + text.size();
            return true;
        }
        // The limit covers the whole wait: each read gets only the time that remains.
        const long left = end - NowMs();
        if (left <= 0 || !ReadSome(static_cast<int>(left))) return false;
    }
}

void TerminalRun::Type(const std::string& text) {
    // Unless the program has switched echo off, typed text comes back through the terminal and
    // joins screen_, where WaitFor can match it.
    if (write(master_, text.data(), text.size()) < 0) return;
}

int TerminalRun::Finish(int timeoutMs) {
    const long end = NowMs() + timeoutMs;
    // Output is drained first, because a child blocked on a full terminal could not exit.
    while (NowMs() < end && ReadSome(static_cast<int>(end - NowMs()))) {
    }
    for (;;) {
        int status = 0;
        // The child may close the terminal a little before it ends, so its state is asked for
        // every 10 ms. When time runs out the result is -1 and ended_ stays false, which leaves
        // the killing to the destructor.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            return ExitCodeOf(status);
        }
        if (NowMs() >= end) return -1;
        usleep(10000);
    }
}
#endif

std::string Shown(const std::string& path) {
    std::string shown = path;
#ifdef _WIN32
    std::replace(shown.begin(), shown.end(), '/', '\\');
#endif
    return shown;
}

void PutFile(const std::string& root, const std::string& relative, const std::string& content) {
    const std::string path = NativeJoin(root, relative);
    std::error_code ec;
    // Missing parent folders are created, so tests can name nested files directly; the error code
    // keeps this call from throwing.
    fs::create_directories(fs::path(path).parent_path(), ec);
    WriteWholeFile(path, content.data(), content.size());
}

std::string GetFile(const std::string& root, const std::string& relative) {
    const std::vector<uint8_t> bytes = ReadWholeFile(NativeJoin(root, relative));
    return std::string(bytes.begin(), bytes.end());
}

std::string GetFileNamedUtf8(const std::string& root, const std::string& relative) {
#ifdef _WIN32
    std::string path = root + "\\" + relative;
    for (char& c : path)
        if (c == '/') c = '\\';
    // The root is ASCII in the tests; the rest is UTF-8.
    std::wstring wide(path.size() + 1, L'\0');
    // The buffer is always large enough: UTF-16 never needs more units than UTF-8 needs bytes, and
    // the extra place holds the terminator that -1 includes.
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    if (units <= 0) return std::string();
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that is not there gives an empty string, the same as an empty file; one test uses
    // this to show that a name does not exist.
    if (file == INVALID_HANDLE_VALUE) return std::string();
    // At most 4096 bytes are returned, so this suits only short contents.
    std::string content(4096, '\0');
    DWORD done = 0;
    const BOOL read = ReadFile(file, &content[0], static_cast<DWORD>(content.size()), &done, nullptr);
    CloseHandle(file);
    content.resize(read ? done : 0);
    return content;
#else
    return GetFile(root, relative);
#endif
}

std::vector<std::pair<std::string, std::string>> Tree(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string relative = fs::relative(it->path(), root, ec).generic_string();
        if (it->is_directory(ec)) {
            // Folders are told from files by a final slash and have empty content.
            tree.emplace_back(relative + "/", std::string());
        } else {
            tree.emplace_back(relative, GetFile(root, relative));
        }
    }
    // Directory iteration has no fixed order; sorting makes results comparable.
    std::sort(tree.begin(), tree.end());
    return tree;
}

std::string WordText(size_t bytes, uint32_t seed) {
    // The standard fixes the numbers this generator yields for a seed, and they are used directly
    // without a library distribution, so the same size and seed give the same text on every
    // platform.
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i) {
        std::string word;
        // Word lengths run from 2 to 10, since the remainder is 0 to 8.
        const int length = 2 + static_cast<int>(random() % 9);
        for (int k = 0; k < length; ++k) word += static_cast<char>('a' + random() % 26);
        words.push_back(word);
    }
    std::string text;
    // The last round starts at bytes - 1 at most and adds up to 11 characters, a word and its
    // separator, so 16 spare places avoid a reallocation.
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        text += words[random() % words.size()];
        text += random() % 12 == 0 ? '\n' : ' ';
    }
    // Cuts the overshoot to the exact size, possibly in the middle of a word.
    text.resize(bytes);
    return text;
}

}  // namespace arjtest
