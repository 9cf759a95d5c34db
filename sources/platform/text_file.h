// Text files that name themselves in errors.
//
// Every input or output failure is raised as an InputError whose message names
// the file, the line and what was expected; the program's entry point reports
// it once and ends with a non-zero status after flushing what was written.
#pragma once

#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layout.h"

namespace tavo {

class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Maps the folder separators of a composed path ("geophysical data\igrf") to
// this platform's and removes trailing blanks.
std::string native_path(std::string_view path);

// A text file read line by line. The whole file is held in memory; a final
// carriage return of each line (CRLF files) is removed.
class TextInput {
public:
    // Opens the file or raises "cannot open".
    static TextInput open(std::string_view path);
    // A missing file reads as an empty one.
    static TextInput open_or_empty(std::string_view path);
    // Reads from text held in memory (tests, standard input).
    static TextInput from_text(std::string name, std::string_view text);

    const std::string& name() const { return name_; }
    // Number of the line last read (1 for the first line, 0 before any).
    int line_number() const { return static_cast<int>(next_); }
    bool at_end() const { return next_ >= lines_.size(); }

    // The next line, or nothing at the end of the file.
    std::optional<std::string> next_line();
    // The next line without reading it (nothing at the end of the file).
    const std::string* peek_line() const { return at_end() ? nullptr : &lines_[next_]; }
    // The next line; at the end of the file raises "end of file, expected ...".
    std::string read_line(std::string_view expected);
    void rewind() { next_ = 0; }

    // The file and the current line, as messages name them ("data.txt, line 4").
    std::string where() const;
    // Raises an InputError naming this file and the current line.
    [[noreturn]] void fail(std::string_view expected) const;

private:
    TextInput(std::string name, std::vector<std::string> lines)
        : name_(std::move(name)), lines_(std::move(lines)) {}

    std::string name_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

class OutputFile;

// A text file written line by line (created or overwritten), or a stream such
// as the console. A write that fails (a full disk) raises "write failed" with
// its reason; the file then ends with the last line written whole.
class TextOutput {
public:
    // Creates or overwrites the file; raises "cannot create" on failure.
    static TextOutput create(std::string_view path);
    // Writes beside the file (its name with ".partial" after it); the file
    // itself changes only when put_in_place succeeds, and is never touched
    // when the output is left without it (the partial file is removed).
    static TextOutput create_replacing(std::string_view path);
    // Takes every line and keeps none: the outputs of a process that shares
    // a run's work but does not write its files.
    static TextOutput discarding(std::string name);
    explicit TextOutput(std::ostream& stream, std::string name = "standard output");

    TextOutput(TextOutput&&) noexcept;
    TextOutput& operator=(TextOutput&&) noexcept;
    // Writes what is still buffered; a failure then only cuts the file back
    // to its last whole line.
    ~TextOutput();

    const std::string& name() const { return name_; }

    void write_line(std::string_view line);
    // Text without ending the line (a prompt, a line kept open).
    void write_text(std::string_view text);
    void write_lines(std::span<const std::string> lines);
    void write(const Layout& layout, std::initializer_list<FieldValue> values) {
        write_lines(layout.format(values));
    }
    void write(const Layout& layout, std::span<const FieldValue> values) {
        write_lines(layout.format(values));
    }
    // Writes what is buffered into the file (or the stream).
    void flush();
    // Of an output from create_replacing: the new contents are flushed and
    // synced to the disk, renamed over the file (a link there is replaced,
    // never followed) and the folder synced, so that after a crash the file
    // holds the old contents or the new ones, whole. A write that fails
    // raises "write failed", a rename that fails "cannot put the new file in
    // place"; the file is then as it was.
    void put_in_place();

private:
    TextOutput(std::string name, std::unique_ptr<OutputFile> file);
    void put(std::string_view text);
    void check() const;

    std::string name_;
    std::unique_ptr<OutputFile> file_;  // a file, or
    std::string partial_;               // the file written, when it replaces name_ once complete
    std::ostream* stream_ = nullptr;    // a stream
    std::unique_ptr<std::streambuf> discarded_;        // the buffer of a discarding output
    std::unique_ptr<std::ostream> discarding_stream_;  // and its stream
};

// Syncs a file's contents to the disk; raises "PATH: write failed (REASON)".
void sync_file(const std::string& path);

// Syncs the entries of a folder (a file renamed or removed in it) to the disk.
void sync_folder(const std::string& folder);

}  // namespace tavo
