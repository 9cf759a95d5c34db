// The campaign index: written as CSV, read back for a resumed campaign.
#include <gtest/gtest.h>

#include "campaign/campaign_files.h"
#include "campaign/campaign_index.h"
#include "platform/text_file.h"
#include "support/file_size_limit.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

// Checks a campaign's index both as exact text and as what is read back from it: written whole,
// added to record by record, cut short, stopped by a size limit, missing, or not an index at all.
// The tests work on index.csv in the folder that the fixture empties before each test, so none
// sees the file of another. AppendedIndex builds the file that three of them start from; its
// `entries` change along with the file, so that afterwards they are what reading it back must
// give.
class CampaignIndexTest : public testing::CampaignFolderTest {};

TEST_F(CampaignIndexTest, WritesEveryRunAndReadsBackStatusAndResults) {
    const std::string path = (folder_ / "index.csv").string();
    // Between them the runs have several results, none, a message and no message. The failed run's
    // message holds a comma and quotes, both of which mean something in CSV.
    const std::vector<IndexEntry> entries{
        {"20010319T040000_F120.00", {"2001-03-19T04:00:00", "120.00"}, RunStatus::complete,
         {"20010319T040000_F120.00/TEC map.txt", "20010319T040000_F120.00/history.txt"}, ""},
        {"20010319T040000_F180.00", {"2001-03-19T04:00:00", "180.00"}, RunStatus::failed, {},
         "data.txt, line 3: expected \"a number\", found x"},
        {"20010319T060000_F120.00", {"2001-03-19T06:00:00", "120.00"}, RunStatus::running, {}, ""},
    };
    write_campaign_index(path, {"ut", "flux"}, entries);
    // The run column counts from 1 in the order of the entries, and the swept parameters stand
    // between folder and status. A semicolon joins the results of one run. The second message is
    // put between quotes with its own quotes doubled, and the two commas after `failed` enclose
    // its empty results.
    EXPECT_EQ(testing::read_file(path),
              "run,folder,ut,flux,status,results,message\n"
              "1,20010319T040000_F120.00,2001-03-19T04:00:00,120.00,complete,"
              "20010319T040000_F120.00/TEC map.txt;20010319T040000_F120.00/history.txt,\n"
              "2,20010319T040000_F180.00,2001-03-19T04:00:00,180.00,failed,,"
              "\"data.txt, line 3: expected \"\"a number\"\", found x\"\n"
              "3,20010319T060000_F120.00,2001-03-19T06:00:00,120.00,running,,\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));

    // The map is keyed by folder name, not by run number.
    const std::map<std::string, IndexEntry> read = read_campaign_index(path);
    ASSERT_EQ(read.size(), 3u);
    for (const IndexEntry& entry : entries) {
        // Ends the test when the folder is absent, because at() on the next lines would throw.
        ASSERT_TRUE(read.contains(entry.folder)) << entry.folder;
        EXPECT_EQ(read.at(entry.folder).status, entry.status) << entry.folder;
        EXPECT_EQ(read.at(entry.folder).results, entry.results) << entry.folder;
    }
}

// Three runs, the first two started and ended since the index was written whole.
struct AppendedIndex {
    // F180 stays pending through both appends, so its only record is the one from the whole write.
    std::vector<IndexEntry> entries{
        {"F120", {"120.00"}, RunStatus::pending, {}, ""},
        {"F150", {"150.00"}, RunStatus::pending, {}, ""},
        {"F180", {"180.00"}, RunStatus::pending, {}, ""},
    };
    // Writes 3 records at once, then adds 2 as the runs start and 2 as they end: 7 records and a
    // header. The entries are changed before each append, since a record shows its entry as it is
    // at that moment.
    void write_and_append(const std::string& path) {
        write_campaign_index(path, {"flux"}, entries);
        entries[0].status = entries[1].status = RunStatus::running;
        // The last argument gives positions in `entries` from 0, while the file counts runs from
        // 1: {0, 1} adds records for runs 1 and 2.
        append_campaign_index(path, entries, {0, 1});
        entries[0] = {"F120", {"120.00"}, RunStatus::complete, {"F120/TEC map.txt", "F120/history.txt"}, ""};
        entries[1] = {"F150", {"150.00"}, RunStatus::failed, {"F150/console.txt"}, "data.txt, line 2: expected x"};
        // Records are added in the order of the positions given, so run 2 comes before run 1 here.
        // The file therefore ends with the complete record of F120, which the test of the cut
        // record relies on.
        append_campaign_index(path, entries, {1, 0});
    }
};

TEST_F(CampaignIndexTest, AddsARecordPerChangeAndReadsTheLastOfEachRun) {
    const std::string path = (folder_ / "index.csv").string();
    AppendedIndex index;
    index.write_and_append(path);
    EXPECT_EQ(testing::read_file(path),
              "run,folder,flux,status,results,message\n"
              "1,F120,120.00,pending,,\n"
              "2,F150,150.00,pending,,\n"
              "3,F180,180.00,pending,,\n"
              "1,F120,120.00,running,,\n"
              "2,F150,150.00,running,,\n"
              "2,F150,150.00,failed,F150/console.txt,\"data.txt, line 2: expected x\"\n"
              "1,F120,120.00,complete,F120/TEC map.txt;F120/history.txt,\n");
    // F120 now has three records, pending, running and complete. Three runs must come back, not
    // seven, each as its last record has it.
    const std::map<std::string, IndexEntry> read = read_campaign_index(path);
    ASSERT_EQ(read.size(), 3u);
    for (const IndexEntry& entry : index.entries) {
        ASSERT_TRUE(read.contains(entry.folder)) << entry.folder;
        EXPECT_EQ(read.at(entry.folder).status, entry.status) << entry.folder;
        EXPECT_EQ(read.at(entry.folder).results, entry.results) << entry.folder;
    }
    // Written whole again, the index holds one record per run.
    write_campaign_index(path, {"flux"}, index.entries);
    // The header and three records, down from eight lines.
    EXPECT_EQ(testing::read_lines(path).size(), 4u);
}

// A campaign killed while it adds a record leaves the record cut anywhere:
// read back, the run has its record before, or the one cut short when only
// its line break is missing.
TEST_F(CampaignIndexTest, PassesOverALastRecordCutShort) {
    const std::string path = (folder_ / "index.csv").string();
    AppendedIndex index;
    index.write_and_append(path);
    const std::string whole = testing::read_file(path);
    const std::string last = "1,F120,120.00,complete,F120/TEC map.txt;F120/history.txt,\n";
    // `before` is right only if the file ends with exactly this record, so the test stops here
    // otherwise.
    ASSERT_TRUE(whole.ends_with(last));
    const std::string before = whole.substr(0, whole.size() - last.size());
    // Goes from a single byte kept to everything but the line break; the uncut record is not among
    // the cuts.
    for (std::size_t cut = 1; cut < last.size(); ++cut) {
        write("index.csv", before + last.substr(0, cut));
        std::map<std::string, IndexEntry> read;
        try {
            read = read_campaign_index(path);
        } catch (const InputError& error) {
            // Goes on to the next cut, so that one test run reports each length that is refused.
            ADD_FAILURE() << "cut after " << cut << " bytes: " << error.what();
            continue;
        }
        ASSERT_EQ(read.size(), 3u) << "cut after " << cut << " bytes";
        // Without its line break the record still has all six fields and counts. One byte less
        // also loses the last comma, which leaves five fields, and F120 falls back to `running`
        // from its record before.
        const bool whole_record = cut == last.size() - 1;
        EXPECT_EQ(read.at("F120").status, whole_record ? RunStatus::complete : RunStatus::running)
            << "cut after " << cut << " bytes";
        // The record of F150 lies before the cut one and must not be affected by it.
        EXPECT_EQ(read.at("F150").status, RunStatus::failed) << "cut after " << cut << " bytes";
    }
}

// Records that do not fit under a file size limit fail with the file's name
// and reason, and leave the index as it was, with no record cut short.
TEST_F(CampaignIndexTest, AFailedAppendNamesTheFileAndLeavesTheIndexWhole) {
    const std::string path = (folder_ / "index.csv").string();
    AppendedIndex index;
    index.write_and_append(path);
    const std::string before = testing::read_file(path);
    // Makes the record of run 3 take 224 bytes: 23 up to the message, 200 for the message and the
    // line break. That is far more than the 40 bytes of room left below.
    index.entries[2].message = std::string(200, 'x');
    {
        // Room for part of the record only.
        const testing::FileSizeLimit limit(before.size() + 40);
        try {
            append_campaign_index(path, index.entries, {2});
            // Without this line the test would also pass if the append raised nothing.
            ADD_FAILURE() << "no failure raised";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), path + ": write failed (File too large)");
        }
    }
    EXPECT_EQ(testing::read_file(path), before);
}

// The disk fills while the index is rewritten: the index of the runs before
// stays whole (a resumed campaign reads it) and the write names the index.
TEST_F(CampaignIndexTest, AFailedWriteLeavesThePreviousIndexWhole) {
    const std::string path = (folder_ / "index.csv").string();
    // The folder names must differ, as the index is read back by folder: three entries under one
    // name would count as one run.
    const auto entries_of = [](int count, RunStatus status) {
        std::vector<IndexEntry> entries;
        for (int k = 0; k < count; ++k)
            entries.push_back({"run_" + std::to_string(k), {std::to_string(k)}, status,
                               {"run_" + std::to_string(k) + "/history.txt"}, ""});
        return entries;
    };
    write_campaign_index(path, {"flux"}, entries_of(3, RunStatus::complete));
    const std::string previous = testing::read_file(path);
    // Stays empty if the write raises nothing, and the comparison after the block then fails.
    std::string error;
    {
        // The 200 bytes of room hold only a few of the 1000 records, so the write fails part of
        // the way through.
        const testing::FileSizeLimit size_limit(previous.size() + 200);
        try {
            write_campaign_index(path, {"flux"}, entries_of(1000, RunStatus::pending));
        } catch (const InputError& failure) {
            error = failure.what();
        }
    }
    // The message must name the index itself, not the file ending in .partial.
    EXPECT_EQ(error, path + ": write failed (File too large)");
    EXPECT_EQ(testing::read_file(path), previous);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    EXPECT_EQ(read_campaign_index(path).size(), 3u);
}

TEST_F(CampaignIndexTest, AMissingIndexHoldsNoRun) {
    // A first campaign has no index yet: the reader gives an empty map and raises no error.
    EXPECT_TRUE(read_campaign_index((folder_ / "index.csv").string()).empty());
}

TEST_F(CampaignIndexTest, RefusesAFileThatIsNotAnIndex) {
    struct Case {
        const char* what;
        std::string text, message;
    };
    // An index without swept parameters, so a record has 5 fields here.
    const std::string header = "run,folder,status,results,message\n";
    for (const Case& c : std::vector<Case>{
             {"another CSV", "a,b,c\n1,2,3\n", "line 1: expected the header of a campaign index, with the column \"folder\""},
             {"a field short", header + "1,f,complete,\n", "line 2: expected a record of 5 fields"},
             {"an unknown status", header + "1,f,done,,\n", "line 2: expected a status"},
             {"a quote not closed", header + "1,f,failed,,\"message\n", "line 2: expected a record of 5 fields"},
             // Only the last line of the file can be an append cut short.
             {"a record cut short before the last", header + "1,f,comp\n1,f,complete,,", "line 2: expected a record"},
         }) {
        const std::string path = write("index.csv", c.text);
        try {
            read_campaign_index(path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const InputError& error) {
            // Looks for a part of the message only, since the path of the index, which differs per
            // test folder, may stand in it too.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace tavo
