/*
 * Reads text files whole into lines and writes text through a buffer, turning failures into
 * InputError with the file's name. Input is split once, when it is opened, and then handed out
 * line by line. Output goes either to an OutputFile or to a stream: put passes the text on without
 * looking at the result, and check afterwards raises whatever error has been recorded. A replacing
 * output is written under a second name and takes its final name only in put_in_place, so its
 * writer must end with that call.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    // A final newline adds no empty line, while blank lines inside the text are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        // Files with CR LF line ends read the same as those with LF alone.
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
    // An empty file sets the fail state of contents, not of file, so it comes back as an empty
    // string and not as nullopt.
    if (file.bad()) return std::nullopt;
    return std::move(contents).str();
}

}  // namespace

// A file written through a buffer of its own: a write that fails knows its
// reason and how much of the buffer reached the file, so that the file can be
// cut back to its last whole line instead of ending inside a record.
class OutputFile {
public:
    // Gives null on failure and leaves errno as open set it; the callers read it for their
    // messages, so no other system call may come in between.
    static std::unique_ptr<OutputFile> create(const std::string& path) {
        // A link in the place of the file is not written through (nor its
        // target created, should it dangle).
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor < 0) return nullptr;
        return std::unique_ptr<OutputFile>(new OutputFile(descriptor));
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A destructor cannot report a failed write, so a caller that must know the outcome calls
    // flush or put_in_place first.
    ~OutputFile() {
        write_buffer();
        ::close(descriptor_);
    }

    void append(std::string_view text) {
        // After the first failure further text is dropped, so nothing lands behind the point where
        // the file was cut.
        if (error_ != 0) return;
        buffer_.append(text);
        // The capacity is a threshold and not a limit: a longer text is taken whole and then
        // written out at once.
        if (buffer_.size() >= buffer_capacity) write_buffer();
    }
    void write_buffer() {
        if (error_ != 0 || buffer_.empty()) return;
        std::size_t written = 0;
        while (written < buffer_.size()) {
            const ssize_t count = ::write(descriptor_, buffer_.data() + written, buffer_.size() - written);
            // A signal interrupted the call before anything was written; the same bytes are tried
            // again.
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                // A count of 0 sets no errno, so it is recorded as a full disk; error_ must not
                // stay 0 here.
                fail(written, count < 0 ? errno : ENOSPC);
                return;
            }
            // write may take only part of the bytes, so the loop goes on from where it stopped.
            written += static_cast<std::size_t>(count);
        }
        size_ += static_cast<off_t>(written);
        buffer_.clear();
    }
    int error() const { return error_; }
    // Writes the buffer and syncs the file to the disk.
    void sync() {
        write_buffer();
        if (error_ == 0 && ::fsync(descriptor_) != 0) error_ = errno;
    }

private:
    static constexpr std::size_t buffer_capacity = 1 << 16;

    explicit OutputFile(int descriptor) : descriptor_(descriptor) {}

    // Only the first `written` bytes of the buffer reached the file.
    void fail(std::size_t written, int error) {
        error_ = error;
        // With size_ at 65536, 10 bytes written and the last newline among them at index 6, 7
        // bytes are kept and the file is cut to 65543.
        const std::size_t last_line_end = std::string_view(buffer_.data(), written).rfind('\n');
        const off_t whole_lines = last_line_end == std::string_view::npos ? 0 : static_cast<off_t>(last_line_end + 1);
        if (::ftruncate(descriptor_, size_ + whole_lines) == 0) size_ += whole_lines;
        buffer_.clear();
    }

    int descriptor_;
    std::string buffer_;
    off_t size_ = 0;  // bytes in the file
    int error_ = 0;   // errno of the first write that failed
};

// Only trailing blanks and null characters go, as in names padded to a fixed width; blanks inside
// stay. "data\ccir  " becomes "data/ccir".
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
        // Asked only to word the message: read_file gives nothing for a folder and for an
        // unreadable file alike.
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
    // Only a missing file reads as empty; one that exists but cannot be read still raises the
    // error of open.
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
        // All lines are used up here, so their count is the number of the last line read.
        throw InputError(name_ + ", after line " + std::to_string(lines_.size()) +
                         ": end of file, expected " + std::string(expected));
    }
    return lines_[next_++];
}

std::string TextInput::where() const { return name_ + ", line " + std::to_string(line_number()); }

void TextInput::fail(std::string_view expected) const {
    throw InputError(where() + ": expected " + std::string(expected));
}

TextOutput::TextOutput(std::string name, std::unique_ptr<OutputFile> file)
    : name_(std::move(name)), file_(std::move(file)) {}
// Only the address is kept: the stream must outlive this output.
TextOutput::TextOutput(std::ostream& stream, std::string name) : name_(std::move(name)), stream_(&stream) {}
TextOutput::TextOutput(TextOutput&&) noexcept = default;
TextOutput& TextOutput::operator=(TextOutput&&) noexcept = default;
TextOutput::~TextOutput() {
    // A moved-from output has no file_ any more, so it returns here and does not delete the
    // partial file that its successor is still writing.
    if (partial_.empty() || !file_) return;
    // Never put in place: the file it would have replaced stays as it was.
    file_.reset();
    ::unlink(partial_.c_str());
}

TextOutput TextOutput::create(std::string_view path) {
    const std::string name = native_path(path);
    std::unique_ptr<OutputFile> file = OutputFile::create(name);
    if (!file && errno == ELOOP)
        throw InputError(name + ": cannot create the file for writing (it is a symbolic link, which is not written "
                                "through: remove it)");
    if (!file) throw InputError(name + ": cannot create the file for writing");
    return TextOutput(name, std::move(file));
}

TextOutput TextOutput::create_replacing(std::string_view path) {
    const std::string name = native_path(path);
    // The partial file lies in the same folder as the final one, which lets rename swap it in as a
    // single step.
    const std::string partial = name + ".partial";
    // A partial file left by a process that ended before its rename is
    // replaced, not followed, should it be a link.
    ::unlink(partial.c_str());
    std::unique_ptr<OutputFile> file = OutputFile::create(partial);
    if (!file) throw InputError(partial + ": cannot create the file for writing (" + std::strerror(errno) + ")");
    TextOutput output(name, std::move(file));
    // Set only once the file exists, so the destructor removes nothing but a partial file made
    // here.
    output.partial_ = partial;
    return output;
}

void TextOutput::put_in_place() {
    if (partial_.empty() || !file_) throw std::logic_error(name_ + ": not an output that replaces its file");
    // The contents must be on the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file. If check throws, partial_ is still set and the destructor
    // removes the partial file.
    file_->sync();
    check();
    // Closes the file. Nothing may be written to this output afterwards, as put would find neither
    // a file nor a stream.
    file_.reset();
    const std::string partial = std::move(partial_);
    partial_.clear();
    if (::rename(partial.c_str(), name_.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int error = errno;
        ::unlink(partial.c_str());
        throw InputError(name_ + ": cannot put the new file in place (" + std::strerror(error) + ")");
    }
    // The rename is an entry in the folder, so the folder is synced too; a bare file name has no
    // parent and means ".".
    const std::string folder = std::filesystem::path(name_).parent_path().string();
    sync_folder(folder.empty() ? "." : folder);
}

namespace {
class DiscardingBuffer : public std::streambuf {
protected:
    // Returning end-of-file would signal a failed write and make check throw, so any other value
    // is returned.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};
}  // namespace

TextOutput TextOutput::discarding(std::string name) {
    auto buffer = std::make_unique<DiscardingBuffer>();
    auto stream = std::make_unique<std::ostream>(buffer.get());
    TextOutput output(*stream, std::move(name));
    // Buffer and stream live on the heap, so the stream's address stays valid when the output is
    // moved.
    output.discarded_ = std::move(buffer);
    output.discarding_stream_ = std::move(stream);
    return output;
}

void TextOutput::put(std::string_view text) {
    if (file_) file_->append(text);
    else *stream_ << text;
}

void TextOutput::write_line(std::string_view line) {
    put(line);
    put("\n");
    check();
}

void TextOutput::write_text(std::string_view text) {
    put(text);
    check();
}

// Checked once after the whole batch; lines put after a failure are dropped by append.
void TextOutput::write_lines(std::span<const std::string> lines) {
    for (const std::string& line : lines) {
        put(line);
        put("\n");
    }
    check();
}

// For a file this hands the buffer to the system but does not force it to the disk; put_in_place
// does that.
void TextOutput::flush() {
    if (file_) file_->write_buffer();
    else stream_->flush();
    check();
}

void sync_file(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Takes errno from whichever of open and fsync failed, before close can change it.
    const int error = descriptor < 0 ? errno : ::fsync(descriptor) == 0 ? 0 : errno;
    if (descriptor >= 0) ::close(descriptor);
    if (error != 0) throw InputError(path + ": write failed (" + std::strerror(error) + ")");
}

void sync_folder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) throw InputError(folder + ": cannot open the folder to sync it (" + std::strerror(errno) + ")");
    const int result = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder (EINVAL); their renames are as durable as they get.
    if (result != 0 && error != EINVAL)
        throw InputError(folder + ": write failed (" + std::strerror(error) + ")");
}

// A file's error stays recorded, so each later call throws again. As text is buffered, it may
// surface some lines after the one that could not be stored.
void TextOutput::check() const {
    if (file_ && file_->error() != 0)
        throw InputError(name_ + ": write failed (" + std::strerror(file_->error()) + ")");
    if (stream_ && !*stream_) throw InputError(name_ + ": write failed");
}

}  // namespace tavo
