// A path as a host hands it to an export, in the engine's form.  The engine
// splits paths at backslashes; a host on Linux writes slashes, and Windows
// takes either.  So every path an export takes is read with each slash
// turned into a backslash, and /tmp/x/out names the same folder as
// \tmp\x\out.  Header-only: the sibling library takes its paths this way too.
#pragma once
#include <cstddef>
#include <cstring>

namespace arj {

class HostPath {
public:
    // A path longer than any the engine accepts is handed on unchanged, so
    // that it fails as such instead of being cut into another path.
    explicit HostPath(const char* path) : path_(path) {
        if (path == nullptr) return;
        const size_t length = strnlen(path, sizeof buffer_);
        if (length >= sizeof buffer_ || std::memchr(path, '/', length) == nullptr) return;
        for (size_t i = 0; i < length; ++i) buffer_[i] = path[i] == '/' ? '\\' : path[i];
        buffer_[length] = '\0';
        path_ = buffer_;
    }
    HostPath(const HostPath&) = delete;
    HostPath& operator=(const HostPath&) = delete;

    const char* Get() const { return path_; }

private:
    char buffer_[4096];
    const char* path_;
};

}  // namespace arj
