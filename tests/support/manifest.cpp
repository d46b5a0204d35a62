#include "support/manifest.h"

#include <fstream>
#include <sstream>

#include "support/fixture_entries.h"
#include "support/test_files.h"

namespace arjtest {

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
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
    for (const ManifestRow& row : rows)
        if (names.empty() || names.back() != row.Archive) names.push_back(row.Archive);
    return names;
}

bool IsVolume(const std::vector<ManifestRow>& rows, const std::string& archive) {
    for (const ManifestRow& row : rows)
        if (row.Archive == archive && (row.IsMain ? (row.Flags & 0x04) != 0 : (row.Flags & 0x08) != 0)) return true;
    return false;
}

std::vector<std::string> SingleArchives(const std::vector<ManifestRow>& rows) {
    std::vector<std::string> archives;
    for (const std::string& archive : ManifestArchives(rows))
        if (!IsVolume(rows, archive)) archives.push_back(archive);
    return archives;
}

std::vector<ManifestRow> DefaultEntryRows(const std::vector<ManifestRow>& rows, const std::string& archive) {
    std::vector<ManifestRow> entries;
    for (const ManifestRow& row : rows)
        if (row.Archive == archive && !row.IsMain) entries.push_back(row);
    const std::vector<uint8_t> bytes = ReadWholeFile(FixtureArchive(archive));
    const std::vector<FixtureEntry> headers = ReadFixtureEntries(bytes);
    for (size_t i = 0; i < entries.size() && i < headers.size(); ++i) {
        entries[i].FirstChapter = headers[i].FirstChapter;
        entries[i].LastChapter = headers[i].LastChapter;
    }
    const int chapter = CurrentChapterOf(bytes);
    if (chapter == 0) return entries;
    std::vector<ManifestRow> taken;
    for (const ManifestRow& row : entries)
        if (row.FileType != 5 && row.FirstChapter <= chapter && chapter <= row.LastChapter) taken.push_back(row);
    return taken;
}

std::string AnsiFromOem(const std::string& stored) {
    static const struct { uint8_t Oem, Ansi; } kLetters[] = {
        {0x82, 0xE9}, {0x8C, 0xEE}, {0x8E, 0xC4}, {0x8F, 0xC5}, {0xA0, 0xE1}, {0xA2, 0xF3}, {0xA5, 0xD1},
        {0xA8, 0xBF}, {0xAA, 0xAC}, {0xAE, 0xAB}, {0xE0, 'a'},  {0xE1, 0xDF}, {0xE2, 'G'},  {0xE7, 't'},
    };
    std::string name = stored;
    for (char& c : name)
        for (const auto& letter : kLetters)
            if (static_cast<uint8_t>(c) == letter.Oem) {
                c = static_cast<char>(letter.Ansi);
                break;
            }
    return name;
}

}  // namespace arjtest
