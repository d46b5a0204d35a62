#include "support/manifest.h"

#include <fstream>
#include <sstream>

#include "support/test_files.h"

namespace arjtest {

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // \x41 becomes the single byte A and a doubled backslash becomes one; any other backslash
        // is copied as it stands.
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == 'x' && i + 3 < text.size()) {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
                i += 3;
                continue;
            }
            if (text[i + 1] == '\\') {
                out.push_back('\\');
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

uint32_t Number(const std::string& field) {
    if (field == "-" || field.empty()) return 0;
    // Base 0 lets the prefix choose: 0x20 gives 32, and a leading zero means octal.
    return static_cast<uint32_t>(std::stoul(field, nullptr, 0));
}

}  // namespace

std::vector<ManifestRow> LoadManifest() {
    std::ifstream in(DataFile("fixtures/MANIFEST.tsv"), std::ios::binary);
    std::vector<ManifestRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) f.push_back(field);
        while (f.size() < 14) f.push_back("");
        ManifestRow row;
        row.Archive = f[0];
        // main@128 gives a main row with offset 128; any other text must start with a number, or
        // stoi throws.
        row.IsMain = f[1].rfind("main@", 0) == 0;
        if (row.IsMain)
            row.MainOffset = static_cast<int32_t>(std::stol(f[1].substr(5)));
        else
            row.Index = std::stoi(f[1]);
        row.Name = Unescape(f[2]);
        row.Host = static_cast<int>(Number(f[3]));
        row.Method = static_cast<int>(Number(f[4]));
        row.FileType = static_cast<int>(Number(f[5]));
        row.Flags = static_cast<int>(Number(f[6]));
        row.FirstHeaderSize = static_cast<int>(Number(f[7]));
        row.StampRaw = Number(f[8]);
        row.AccessMode = Number(f[9]);
        row.Compressed = Number(f[10]);
        row.Original = Number(f[11]);
        row.Crc = Number(f[12]);
        row.Comment = Unescape(f[13]);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> ManifestArchives(const std::vector<ManifestRow>& rows) {
    std::vector<std::string> names;
    const auto special = [](const std::string& archive) {
        return archive.compare(0, 4, "vol.") == 0 || archive == "chapters.arj" || archive == "cp866.arj";
    };
    for (const ManifestRow& row : rows)
        if ((names.empty() || names.back() != row.Archive) && !special(row.Archive)) names.push_back(row.Archive);
    return names;
}

}  // namespace arjtest
