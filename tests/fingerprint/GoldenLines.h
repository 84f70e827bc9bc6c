// The output of a fingerprint program: its lines printed, or compared with a golden file, each
// line keyed by everything before its last separator (the hash after it), so that a changed
// hash, a new case and a missing case each show as one line of the report.
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "host/ModuleFile.h"

namespace kvtest {

inline std::string goldenKey(const std::string& line, const std::string& separator)
{
    const size_t at = line.rfind(separator);
    return at == std::string::npos ? line : line.substr(0, at);
}

// Prints every line of lines that is new or changed and every line of file (CR line ends
// allowed) that is missing, then a count. Lines of file whose key lacks filter are left out.
// Returns 0 when none differ, 1 when some do, 2 when file cannot be read.
inline int compareWithGolden(const std::vector<std::string>& lines, const std::string& file, const std::string& separator,
                             const std::string& filter = std::string())
{
    std::ifstream golden(platformPath(file));
    if (!golden) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 2;
    }
    std::map<std::string, std::string> expected;
    std::vector<std::string> order;
    for (std::string line; std::getline(golden, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string key = goldenKey(line, separator);
        if (line.empty() || key.find(filter) == std::string::npos)
            continue;
        expected[key] = line;
        order.push_back(key);
    }
    int differing = 0;
    std::map<std::string, bool> seen;
    for (const std::string& line : lines) {
        const std::string key = goldenKey(line, separator);
        seen[key] = true;
        auto it = expected.find(key);
        if (it == expected.end()) {
            std::printf("new:      %s\n", line.c_str());
            ++differing;
        } else if (it->second != line) {
            std::printf("changed:  %s (was %s)\n", line.c_str(), it->second.substr(it->second.rfind(separator) + separator.size()).c_str());
            ++differing;
        }
    }
    for (const std::string& key : order)
        if (!seen.count(key)) {
            std::printf("missing:  %s\n", expected[key].c_str());
            ++differing;
        }
    std::printf("%d of %zu fingerprints differ from %s\n", differing, lines.size(), file.c_str());
    return differing == 0 ? 0 : 1;
}

// Prints lines when file is empty (with the same line ends on every platform), otherwise
// compares them with file as compareWithGolden does and returns its result.
inline int printOrCompare(const std::vector<std::string>& lines, const std::string& file, const std::string& separator,
                          const std::string& filter = std::string())
{
    if (!file.empty())
        return compareWithGolden(lines, file, separator, filter);
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

} // namespace kvtest
