// Reading back the VRML text that the scene writers produce.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tavo::scene_text {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether braces and brackets pair up in order, outside quoted strings and
// comments.
inline bool balanced(const std::string& text) {
    std::string open;
    bool quoted = false, comment = false;
    for (const char c : text) {
        if (comment) {
            comment = c != '\n';
            continue;
        }
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '#') comment = true;
        else if (c == '{' || c == '[') open += c;
        else if (c == '}' || c == ']') {
            if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
            open.pop_back();
        }
    }
    return open.empty() && !quoted;
}

// The documents of a scene file, each starting with its header line.
inline std::vector<std::string> documents(const std::string& text) {
    std::vector<std::string> parts;
    for (const std::string& line : lines_of(text)) {
        if (line == "#VRML V2.0 utf8") parts.emplace_back();
        if (parts.empty()) parts.emplace_back();
        parts.back() += line + "\n";
    }
    return parts;
}

// The lines after the first line equal to `opening` up to (not including)
// the next line equal to `closing`.
inline std::vector<std::string> block_after(const std::string& text, const std::string& opening,
                                            const std::string& closing) {
    std::vector<std::string> block;
    bool inside = false;
    for (const std::string& line : lines_of(text)) {
        if (!inside) {
            inside = line == opening;
            continue;
        }
        if (line == closing) return block;
        block.push_back(line);
    }
    return {};
}

inline int count_lines(const std::string& text, const std::string& line) {
    int count = 0;
    for (const std::string& l : lines_of(text)) count += l == line ? 1 : 0;
    return count;
}

inline int count_containing(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The numbers of a row such as "  0.5  1.0  0.25," or "  0,  2,  3,  -1,".
inline std::vector<double> numbers_of(const std::string& row) {
    std::string spaced = row;
    for (char& c : spaced)
        if (c == ',') c = ' ';
    std::istringstream in(spaced);
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
}

}  // namespace tavo::scene_text
