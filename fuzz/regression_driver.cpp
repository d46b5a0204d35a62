// Replays saved fuzz inputs without libFuzzer: links with one target's
// LLVMFuzzerTestOneInput and feeds it every file of the directories (or the
// single files) named on the command line, in name order.  This is how the
// corpora run as ordinary tests in the g++, sanitizer and Windows builds.
//
// A target reports a fault by crashing or aborting, so reaching the end
// means every input passed.  A directory that is missing or holds no file
// fails the run: a broken hook must not pass with nothing replayed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

// Under Wine the program is handed the Linux paths CTest knows; the Linux
// root is the Z: drive there.
fs::path NativeArgument(std::string argument) {
#ifdef _WIN32
    if (!argument.empty() && argument[0] == '/') argument = "Z:" + argument;
    std::replace(argument.begin(), argument.end(), '/', '\\');
#endif
    return fs::path(argument);
}

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// The files to replay for one argument, sorted; false when there are none.
bool CollectInputs(const fs::path& argument, std::vector<fs::path>& inputs) {
    std::error_code ec;
    if (fs::is_regular_file(argument, ec)) {
        inputs.push_back(argument);
        return true;
    }
    if (!fs::is_directory(argument, ec)) {
        std::fprintf(stderr, "replay: %s: no such file or directory\n", argument.string().c_str());
        return false;
    }
    std::vector<fs::path> found;
    for (fs::directory_iterator it(argument, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) found.push_back(it->path());
    if (ec) {
        std::fprintf(stderr, "replay: %s: cannot read the directory\n", argument.string().c_str());
        return false;
    }
    if (found.empty()) {
        std::fprintf(stderr, "replay: %s: the directory holds no input\n", argument.string().c_str());
        return false;
    }
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY_OR_FILE...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
        if (!CollectInputs(NativeArgument(argv[i]), inputs)) return 1;

    std::vector<uint8_t> bytes;
    for (const fs::path& input : inputs) {
        if (!ReadWholeFile(input, bytes)) {
            std::fprintf(stderr, "replay: %s: cannot read\n", input.string().c_str());
            return 1;
        }
        // Named before the run, so that a crash shows which input caused it.
        std::printf("replay: %s (%lu bytes)\n", input.string().c_str(), static_cast<unsigned long>(bytes.size()));
        std::fflush(stdout);
        // A copy of exactly the input's size, so that the sanitizers see
        // any read past its end; an empty input still gets a valid pointer,
        // as under libFuzzer.
        static const uint8_t none = 0;
        const std::vector<uint8_t> exact(bytes);
        LLVMFuzzerTestOneInput(exact.empty() ? &none : exact.data(), exact.size());
    }
    std::printf("replay: %lu inputs passed\n", static_cast<unsigned long>(inputs.size()));
    return 0;
}
