/*
 * Checks line-by-line reading, plain and replacing output, path spelling, folder creation and the
 * process's CPU clock. Tests on real files work in a folder of their own, prepare and read back
 * raw bytes without the classes under test, and mostly compare whole error messages, so the
 * wording and the file name in them are part of what is fixed here. Write failures are provoked
 * with a file size limit, which is declared before the output so that it still holds while the
 * output is destroyed, and is lifted before the file is read back.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/file_size_limit.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;

// A fresh folder of its own for each test.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, as in text_file/MissingFilesAndFolders. Removing it first
        // matters for reruns: create_symlink fails if a link of that name is left over.
        folder = fs::path(TAVO_TEST_WORK_DIR) / "text_file" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Binary mode keeps "\r\n" as given. The temporary stream closes at the end of the statement,
    // so the bytes are in the file before the next step.
    void write_bytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    // A file that cannot be opened reads as "", just like an empty one, so tests of absence ask
    // fs::exists instead.
    std::string read_bytes(const std::string& name) const {
        std::ifstream file(folder / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    fs::path folder;
};

// The loop ends at an empty optional, not at an empty string, so blank lines are kept.
std::vector<std::string> all_lines(TextInput& input) {
    std::vector<std::string> lines;
    while (auto line = input.next_line()) lines.push_back(*line);
    return lines;
}

// Catches InputError alone; an exception of another type passes through and fails the test. An
// action that succeeds gives "no error", which matches none of the expected messages.
std::string error_of(const auto& action) {
    try {
        action();
    } catch (const InputError& error) {
        return error.what();
    }
    return "no error";
}

TEST_F(TextFileTest, LinesOfUnixAndCrlfFiles) {
    // One file lacks the final end of line and the other has it: both must give three lines, with
    // no fourth empty one and no "\r" left on the text.
    write_bytes("unix.txt", "first\n\nthird");
    write_bytes("dos.txt", "first\r\n\r\nthird\r\n");
    for (const char* name : {"unix.txt", "dos.txt"}) {
        TextInput input = TextInput::open(path(name));
        EXPECT_EQ(all_lines(input), (std::vector<std::string>{"first", "", "third"})) << name;
    }
}

TEST_F(TextFileTest, LineNumbersEndAndRewind) {
    write_bytes("data.txt", "a\nb\n");
    TextInput input = TextInput::open(path("data.txt"));
    EXPECT_EQ(input.name(), path("data.txt"));
    EXPECT_EQ(input.line_number(), 0);
    EXPECT_EQ(input.read_line("a"), "a");
    EXPECT_EQ(input.read_line("b"), "b");
    EXPECT_EQ(input.line_number(), 2);
    EXPECT_TRUE(input.at_end());
    EXPECT_FALSE(input.next_line().has_value());
    EXPECT_EQ(error_of([&] { input.read_line("the station block"); }),
              path("data.txt") + ", after line 2: end of file, expected the station block");
    input.rewind();
    EXPECT_EQ(input.line_number(), 0);
    EXPECT_EQ(input.read_line("a"), "a");
    EXPECT_EQ(error_of([&] { input.fail("a date"); }), path("data.txt") + ", line 1: expected a date");
}

TEST_F(TextFileTest, MissingFilesAndFolders) {
    const std::string missing = path("missing.txt");
    EXPECT_EQ(error_of([&] { TextInput::open(missing); }),
              missing + ": cannot open the file for reading (no such readable file)");
    EXPECT_EQ(error_of([&] { TextInput::open(folder.string()); }),
              folder.string() + ": cannot open the file for reading (it is a folder)");
    // Only a missing file is taken as empty, and it keeps its name for later messages; a folder in
    // its place is still an error.
    TextInput empty = TextInput::open_or_empty(missing);
    EXPECT_TRUE(empty.at_end());
    EXPECT_EQ(empty.name(), missing);
    EXPECT_EQ(error_of([&] { TextInput::open_or_empty(folder.string()); }),
              folder.string() + ": cannot open the file for reading (it is a folder)");
}

TEST(NativePath, BackslashesAndTrailingBlanks) {
    EXPECT_EQ(native_path("geophysical data\\igrf   "), "geophysical data/igrf");
    EXPECT_EQ(native_path("..\\scenarios\\demo\\"), "../scenarios/demo/");
    // The length is given because a string built from the literal alone would stop at the first
    // NUL: four letters and two NULs make 6. Trailing NULs are dropped as trailing blanks are.
    EXPECT_EQ(native_path(std::string("name\0\0", 6)), "name");
    EXPECT_EQ(native_path("   "), "");
}

TEST_F(TextFileTest, OutputReplacesTheFileAndWritesLayouts) {
    // Longer than the new contents, so a file overwritten without being truncated would show the
    // old tail.
    write_bytes("result.txt", "old contents that are longer than the new ones\n");
    {
        TextOutput output = TextOutput::create(path("result.txt"));
        EXPECT_EQ(output.name(), path("result.txt"));
        output.write_line("title");
        output.write_text("prompt: ");
        output.write_text("answer");
        // Ends the line that the two write_text calls built up, as write_text adds no end of line
        // itself.
        output.write_line("");
        // I3 sets 7 in three columns as "  7", the slash starts a new line, and F5.1 sets 2.5 in
        // five columns as "  2.5".
        output.write(Layout{"I3,/,F5.1"}, {7, 2.5});
        output.flush();
        // Read while the output is still open, so flush must have passed everything on; the same
        // check after the scope shows that closing adds nothing.
        EXPECT_EQ(read_bytes("result.txt"), "title\nprompt: answer\n  7\n  2.5\n");
    }
    EXPECT_EQ(read_bytes("result.txt"), "title\nprompt: answer\n  7\n  2.5\n");
}

TEST_F(TextFileTest, OutputThatCannotBeCreatedNamesTheFile) {
    const std::string inside_missing = path("no such folder/result.txt");
    EXPECT_EQ(error_of([&] { TextOutput::create(inside_missing); }),
              inside_missing + ": cannot create the file for writing");
}

// A link in the place of an output is not written through: its target keeps
// its contents, a dangling link's target is not created.
TEST_F(TextFileTest, OutputRefusesALinkInItsPlace) {
    write_bytes("outside.txt", "not the program's\n");
    fs::create_symlink(folder / "outside.txt", folder / "linked.txt");
    fs::create_symlink(folder / "nowhere.txt", folder / "dangling.txt");
    for (const char* name : {"linked.txt", "dangling.txt"}) {
        EXPECT_EQ(error_of([&] { TextOutput::create(path(name)); }),
                  path(name) + ": cannot create the file for writing (it is a symbolic link, which is not written "
                               "through: remove it)")
            << name;
    }
    EXPECT_EQ(read_bytes("outside.txt"), "not the program's\n");
    EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));
}

// An output that replaces its file: the file changes only once the output
// is put in place, and then whole; a link there is replaced, not followed.
TEST_F(TextFileTest, AReplacingOutputChangesTheFileOnlyWhenPutInPlace) {
    struct Case {
        const char* name;
        bool put_in_place;
        const char* target;  // what the file is before: "file", "link" or "dangling link"
    };
    write_bytes("outside.txt", "not the program's\n");
    for (const Case& c : {Case{"kept.txt", false, "file"}, Case{"replaced.txt", true, "file"},
                          Case{"link_kept.txt", false, "link"}, Case{"link_replaced.txt", true, "link"},
                          Case{"dangling_replaced.txt", true, "dangling link"}}) {
        SCOPED_TRACE(c.name);
        const std::string target = c.target;
        if (target == "file") write_bytes(c.name, "old\n");
        if (target == "link") fs::create_symlink(folder / "outside.txt", folder / c.name);
        if (target == "dangling link") fs::create_symlink(folder / "nowhere.txt", folder / c.name);
        // A dangling link has no contents to compare, so "" stands on both sides of the check
        // below.
        const std::string before = target == "dangling link" ? "" : read_bytes(c.name);
        {
            TextOutput output = TextOutput::create_replacing(path(c.name));
            EXPECT_EQ(output.name(), path(c.name));
            output.write_line("new");
            output.flush();
            // Even flushed text must not show under the final name yet.
            EXPECT_EQ(target == "dangling link" ? "" : read_bytes(c.name), before) << "changed before its end";
            if (c.put_in_place) output.put_in_place();
        }
        // Holds on both paths: the partial file has either taken the final name or been removed
        // with the abandoned output.
        EXPECT_FALSE(fs::exists(folder / (std::string(c.name) + ".partial")));
        if (c.put_in_place) {
            EXPECT_EQ(read_bytes(c.name), "new\n");
            // is_symlink looks at the entry itself, so this tells a real file in the link's place
            // from a link whose target was rewritten.
            EXPECT_FALSE(fs::is_symlink(folder / c.name));
        } else {
            EXPECT_EQ(read_bytes(c.name), before);
        }
    }
    EXPECT_EQ(read_bytes("outside.txt"), "not the program's\n");
    EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));
}

TEST_F(TextFileTest, AReplacingOutputThatFailsLeavesTheOldFileWhole) {
    // With its end of line the old file has 501 bytes, below the limit of 1000, while the new one
    // would need 100 lines of 31 bytes, 3100 in all.
    const std::string old_contents(500, 'o');
    write_bytes("index.csv", old_contents + "\n");
    std::string error;
    {
        const FileSizeLimit size_limit(1000);
        TextOutput output = TextOutput::create_replacing(path("index.csv"));
        // Buffering decides whether a write_line or put_in_place reports the failure, so both are
        // inside the action.
        error = error_of([&] {
            for (int k = 0; k < 100; ++k) output.write_line(std::string(30, 'n'));
            output.put_in_place();
        });
    }
    EXPECT_EQ(error, path("index.csv") + ": write failed (File too large)");
    EXPECT_EQ(read_bytes("index.csv"), old_contents + "\n");
    EXPECT_FALSE(fs::exists(folder / "index.csv.partial"));
}

// A new file that cannot take the old one's place (a folder stands there)
// is an error naming the file; nothing of the new file stays behind.
TEST_F(TextFileTest, AReplacingOutputThatCannotTakeThePlaceSaysSo) {
    fs::create_directory(folder / "index.csv");
    write_bytes("index.csv/inside.txt", "kept\n");
    std::string error;
    {
        TextOutput output = TextOutput::create_replacing(path("index.csv"));
        output.write_line("new");
        error = error_of([&] { output.put_in_place(); });
    }
    // Only the start is compared, as the reason in the parentheses comes from the system.
    EXPECT_TRUE(error.starts_with(path("index.csv") + ": cannot put the new file in place (")) << error;
    EXPECT_EQ(read_bytes("index.csv/inside.txt"), "kept\n");
    EXPECT_FALSE(fs::exists(folder / "index.csv.partial"));
}

TEST(TextOutputStream, ConsoleLinesAndFailedWrites) {
    std::ostringstream stream;
    TextOutput console(stream);
    EXPECT_EQ(console.name(), "standard output");
    console.write_lines(std::vector<std::string>{"one", "two"});
    EXPECT_EQ(stream.str(), "one\ntwo\n");
    // A stream marked bad refuses further output but carries no system reason, so the message has
    // none in parentheses.
    stream.setstate(std::ios::badbit);
    EXPECT_EQ(error_of([&] { console.write_line("lost"); }), "standard output: write failed");
}

TEST_F(TextFileTest, AFailedWriteNamesItsReasonAndTheFileKeepsItsWholeLines) {
    const std::string line(30, 'x');  // 31 bytes with its end of line
    const std::string failure = ": write failed (File too large)";
    // Limit 0 leaves room for nothing; 100 holds three lines (93 bytes) and part of a fourth; 31 *
    // 200 ends exactly on a line; 70001 holds 2258 lines (69998 bytes) and 3 bytes more. The 10000
    // lines written below need 310000 bytes, beyond each limit.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{31 * 200}, std::size_t{70001}}) {
        SCOPED_TRACE(limit);
        const std::string name = "limited_" + std::to_string(limit) + ".txt";
        std::string error;
        {
            const FileSizeLimit size_limit(limit);
            TextOutput output = TextOutput::create(path(name));
            error = error_of([&] {
                for (int k = 0; k < 10000; ++k) output.write_line(line);
                output.flush();
            });
            EXPECT_EQ(error_of([&] { output.write_line(line); }), error) << "the file stays failed";
        }
        EXPECT_EQ(error, path(name) + failure);
        std::string whole_lines;
        // Integer division drops the line that was cut, so the expected file ends with a whole
        // line.
        for (std::size_t k = 0; k < limit / (line.size() + 1); ++k) whole_lines += line + "\n";
        EXPECT_EQ(read_bytes(name), whole_lines);
    }
    // A full disk.
    TextOutput full = TextOutput::create("/dev/full");
    // Opening /dev/full succeeds and writing to it fails for lack of space. One short line stays
    // in the buffer, so the error comes with the flush.
    full.write_line(line);
    EXPECT_EQ(error_of([&] { full.flush(); }), "/dev/full: write failed (No space left on device)");
}

TEST_F(TextFileTest, FoldersAreMadeWithTheirParents) {
    make_folder(path("project\\results"));
    EXPECT_TRUE(fs::is_directory(folder / "project" / "results"));
    make_folder(path("project"));  // an existing folder is fine
    // A plain file cannot be the parent of a folder, so creating one inside it must fail.
    write_bytes("plain.txt", "x");
    EXPECT_NE(error_of([&] { make_folder(path("plain.txt/inside")); }).find("cannot create the folder"),
              std::string::npos);
}

TEST(ProcessCpuTime, GrowsWithWork) {
    const float start = process_cpu_seconds();
    EXPECT_GE(start, 0.0f);
    // volatile keeps the compiler from removing the loop, which stops as soon as the clock moves;
    // the bound on k ends it if the clock stands still.
    volatile double sink = 0;
    for (int k = 0; k < 20000000 && process_cpu_seconds() == start; ++k) sink = sink + k;
    EXPECT_GT(process_cpu_seconds(), start);
}

}  // namespace
}  // namespace tavo
