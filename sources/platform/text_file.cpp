#include "platform/text_file.h"

#include <filesystem>
#include <sstream>

namespace tavo {

namespace {

// A UTF-8 byte-order mark (some editors start a file with one) is not part
// of the first line.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    std::size_t start = text.starts_with(byte_order_mark) ? byte_order_mark.size() : 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Reads a regular file whole; a folder or an unreadable file gives nothing.
std::optional<std::string> read_file(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return std::move(contents).str();
}

}  // namespace

std::string native_path(std::string_view path) {
    std::string result(path);
    while (!result.empty() && (result.back() == ' ' || result.back() == '\0')) result.pop_back();
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

TextInput TextInput::open(std::string_view path) {
    const std::string name = native_path(path);
    auto contents = read_file(name);
    if (!contents) {
        std::error_code error;
        const bool folder = std::filesystem::is_directory(name, error);
        throw InputError(name + ": cannot open the file for reading (" +
                         (folder ? "it is a folder" : "no such readable file") + ")");
    }
    return TextInput(name, split_lines(*contents));
}

TextInput TextInput::open_or_empty(std::string_view path) {
    const std::string name = native_path(path);
    std::error_code error;
    if (!std::filesystem::exists(name, error)) return TextInput(name, {});
    return open(name);
}

TextInput TextInput::from_text(std::string name, std::string_view text) {
    return TextInput(std::move(name), split_lines(text));
}

std::optional<std::string> TextInput::next_line() {
    if (at_end()) return std::nullopt;
    return lines_[next_++];
}

std::string TextInput::read_line(std::string_view expected) {
    if (at_end()) {
        throw InputError(name_ + ", after line " + std::to_string(lines_.size()) +
                         ": end of file, expected " + std::string(expected));
    }
    return lines_[next_++];
}

std::string TextInput::where() const { return name_ + ", line " + std::to_string(line_number()); }

void TextInput::fail(std::string_view expected) const {
    throw InputError(where() + ": expected " + std::string(expected));
}

TextOutput TextOutput::create(std::string_view path) {
    const std::string name = native_path(path);
    auto file = std::make_unique<std::ofstream>(name, std::ios::binary | std::ios::trunc);
    if (!*file) throw InputError(name + ": cannot create the file for writing");
    return TextOutput(name, std::move(file));
}

namespace {
class DiscardingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};
}  // namespace

TextOutput TextOutput::discarding(std::string name) {
    auto buffer = std::make_unique<DiscardingBuffer>();
    auto stream = std::make_unique<std::ostream>(buffer.get());
    TextOutput output(std::move(name), std::move(stream));
    output.discarded_ = std::move(buffer);
    return output;
}

void TextOutput::write_line(std::string_view line) {
    *stream_ << line << '\n';
    check();
}

void TextOutput::write_text(std::string_view text) {
    *stream_ << text;
    check();
}

void TextOutput::write_lines(std::span<const std::string> lines) {
    for (const std::string& line : lines) *stream_ << line << '\n';
    check();
}

void TextOutput::flush() {
    stream_->flush();
    check();
}

void TextOutput::check() const {
    if (!*stream_) throw InputError(name_ + ": write failed");
}

}  // namespace tavo
