#include "scenario/almanac.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace tavo {
namespace {

// The values of one YUMA record as they are written in the file.
struct YumaRecord {
    std::string header = "******** Week 38 almanac for PRN-01 ********";
    std::string id = "01";
    std::string health = "000";
    std::string eccentricity = "0.9250164032E-002";
    std::string time_of_applicability = "503808.0000";
    std::string inclination = "0.9785563052";
    std::string rate = "-0.7771752296E-008";
    std::string sqrt_a = "5153.594238";
    std::string node = "-0.5806106047E+000";
    std::string perigee = "0.758720904";
    std::string mean_anomaly = "0.2779790776E+001";
    std::string af0 = "-0.2508163452E-003";
    std::string af1 = "-0.1091393642E-010";
    std::string week = "38";
    std::optional<std::string> channel;  // Glonass: the 14th line instead of the blank one
    std::string af0_label = "Af0(s):";
};

// A labelled line with its value from column 29, as the YUMA files have it.
std::string labelled(std::string label, const std::string& value) {
    label.resize(28, ' ');
    return label + value;
}

std::vector<std::string> record_lines(const YumaRecord& r, bool blank_after) {
    std::vector<std::string> lines{r.header,
                                   labelled("ID:", r.id),
                                   labelled("Health:", r.health),
                                   labelled("Eccentricity:", r.eccentricity),
                                   labelled("Time of Applicability(s):", r.time_of_applicability),
                                   labelled("Orbital Inclination(rad):", r.inclination),
                                   labelled("Rate of Right Ascen(r/s):", r.rate),
                                   labelled("SQRT(A)  (m 1/2):", r.sqrt_a),
                                   labelled("Right Ascen at Week(rad):", r.node),
                                   labelled("Argument of Perigee(rad):", r.perigee),
                                   labelled("Mean Anom(rad):", r.mean_anomaly),
                                   labelled(r.af0_label, r.af0),
                                   labelled("Af1(s/s):", r.af1),
                                   labelled("week:", r.week)};
    if (r.channel) lines.push_back(labelled("frequency channel:", *r.channel));
    else if (blank_after) lines.push_back("");
    return lines;
}

YumaRecord record_with_id(int id) {
    YumaRecord record;
    record.id = std::to_string(id);
    record.sqrt_a = std::to_string(5000 + id) + ".5";
    return record;
}

std::string join(const std::vector<std::string>& lines, std::string_view terminator, bool final_terminator) {
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        text += lines[k];
        if (k + 1 < lines.size() || final_terminator) text += terminator;
    }
    return text;
}

class AlmanacFile : public ::testing::Test {
protected:
    std::string write_file(const std::string& name, const std::string& contents) {
        const std::filesystem::path folder = std::filesystem::path(TAVO_TEST_WORK_DIR) / "almanac";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::string write_records(const std::string& name, const std::vector<YumaRecord>& records,
                              bool blank_between = true) {
        std::vector<std::string> lines;
        for (const YumaRecord& record : records)
            for (std::string& line : record_lines(record, blank_between)) lines.push_back(std::move(line));
        return write_file(name, join(lines, "\n", true));
    }
    Constellation read(const std::string& path) {
        Constellation constellation;
        read_almanac(path, constellation, console_);
        return constellation;
    }

    std::ostringstream console_text_;
    TextOutput console_{console_text_};
};

TEST_F(AlmanacFile, RecordFieldsGoToTheirSlotInFileOrder) {
    YumaRecord first = record_with_id(7);
    first.health = "063";  // only columns 29 and 30 are read
    const Constellation c = read(write_records("order.txt", {first, record_with_id(3)}));
    ASSERT_EQ(c.satellite_count, 2);
    const AlmanacRecord& r = c.slots[0];
    EXPECT_EQ(r.prn, 7.0f);
    EXPECT_EQ(r.health, 6.0f);
    EXPECT_FLOAT_EQ(r.eccentricity, 0.9250164032e-2f);
    EXPECT_FLOAT_EQ(r.time_of_applicability, 503808.0f);
    EXPECT_FLOAT_EQ(r.inclination, 0.9785563052f);
    EXPECT_FLOAT_EQ(r.rate_of_right_ascension, -0.7771752296e-8f);
    EXPECT_FLOAT_EQ(r.sqrt_semi_major_axis, 5007.5f);
    EXPECT_FLOAT_EQ(r.right_ascension_at_week, -0.5806106047f);
    EXPECT_FLOAT_EQ(r.argument_of_perigee, 0.758720904f);
    EXPECT_FLOAT_EQ(r.mean_anomaly, 2.779790776f);
    EXPECT_FLOAT_EQ(r.af0, -0.2508163452e-3f);
    EXPECT_FLOAT_EQ(r.af1, -0.1091393642e-10f);
    EXPECT_EQ(r.week, 38.0f);
    EXPECT_EQ(c.almanac_weeks[0], 38);
    EXPECT_EQ(c.slots[1].prn, 3.0f);
    EXPECT_FLOAT_EQ(c.slots[1].sqrt_semi_major_axis, 5003.5f);
    EXPECT_EQ(c.source, std::filesystem::path(TAVO_TEST_WORK_DIR) / "almanac" / "order.txt");
}

TEST_F(AlmanacFile, LineEndingsAndFinalNewlineDoNotMatter) {
    const std::vector<std::string> lines = [] {
        std::vector<std::string> all;
        for (int id : {1, 2, 3})
            for (std::string& line : record_lines(record_with_id(id), id < 3)) all.push_back(std::move(line));
        return all;
    }();
    struct Variant {
        const char* name;
        const char* terminator;
        bool final_terminator;
    };
    for (const Variant& v : {Variant{"lf.txt", "\n", true}, Variant{"lf_open.txt", "\n", false},
                             Variant{"crlf.txt", "\r\n", true}, Variant{"crlf_open.txt", "\r\n", false}}) {
        SCOPED_TRACE(v.name);
        const Constellation c = read(write_file(v.name, join(lines, v.terminator, v.final_terminator)));
        ASSERT_EQ(c.satellite_count, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c.slots[k].prn, static_cast<float>(k + 1));
            EXPECT_EQ(c.almanac_weeks[k], 38);
            EXPECT_FLOAT_EQ(c.slots[k].sqrt_semi_major_axis, 5001.5f + static_cast<float>(k));
        }
    }
}

TEST_F(AlmanacFile, RealAlmanacs) {
    // The 2020 almanac has CRLF endings and no newline after its last line.
    const Constellation y2020 = read(std::string(TAVO_SOURCE_DIR) + "/scenarios/gps/almanac.txt");
    ASSERT_EQ(y2020.satellite_count, 31);
    EXPECT_EQ(y2020.slots[0].prn, 1.0f);
    EXPECT_EQ(y2020.slots[30].prn, 32.0f);  // PRN 18 is missing from this almanac
    EXPECT_FLOAT_EQ(y2020.slots[30].mean_anomaly, -0.5398672361f);
    EXPECT_EQ(y2020.almanac_weeks[30], 38);
    const Constellation y2006 = read(std::string(TAVO_SOURCE_DIR) + "/tests/scenario/yuma_week0377_2006.txt");
    ASSERT_EQ(y2006.satellite_count, 30);
    EXPECT_EQ(y2006.almanac_weeks[0], 377);
    EXPECT_FLOAT_EQ(y2006.slots[0].time_of_applicability, 319488.0f);
}

TEST_F(AlmanacFile, RecordWithoutBlankLineSwallowsTheNextHeader) {
    // The 14th line read for record 1 is the header of record 2, so record 2
    // is skipped line by line until the header of record 3.
    const Constellation c = read(
        write_records("no_blank.txt", {record_with_id(1), record_with_id(2), record_with_id(3)}, false));
    ASSERT_EQ(c.satellite_count, 2);
    EXPECT_EQ(c.slots[0].prn, 1.0f);
    EXPECT_EQ(c.slots[1].prn, 3.0f);
}

TEST_F(AlmanacFile, GlonassChannelLineTakesTheBlankLinesPlace) {
    YumaRecord first = record_with_id(1);
    first.channel = "-7";
    YumaRecord second = record_with_id(2);
    second.channel = "6";
    const Constellation c = read(write_records("glonass.txt", {first, second}));
    ASSERT_EQ(c.satellite_count, 2);
    EXPECT_EQ(c.glonass_channels[0], -7.0f);
    EXPECT_EQ(c.glonass_channels[1], 6.0f);
    EXPECT_EQ(c.slots[1].prn, 2.0f);
}

TEST_F(AlmanacFile, LabelsAreComparedOverTheirOwnLength) {
    YumaRecord plain_af0 = record_with_id(1);
    plain_af0.af0_label = "Af0";
    plain_af0.af0 = "0.5E-003";
    YumaRecord longer_af0 = record_with_id(2);
    longer_af0.af0_label = "Af0 clock offset (s):";
    longer_af0.af0 = "-0.25E-003";
    YumaRecord lower_case = record_with_id(3);
    lower_case.af0_label = "af0(s):";  // case sensitive: ignored
    const Constellation c = read(write_records("labels.txt", {plain_af0, longer_af0, lower_case}));
    ASSERT_EQ(c.satellite_count, 3);
    EXPECT_FLOAT_EQ(c.slots[0].af0, 0.5e-3f);
    EXPECT_FLOAT_EQ(c.slots[1].af0, -0.25e-3f);
    EXPECT_EQ(c.slots[2].af0, 0.0f);
}

TEST_F(AlmanacFile, OnlyTwoLeadingAsterisksStartARecord) {
    YumaRecord single = record_with_id(1);
    single.header = "* Week 38 almanac for PRN-01";
    YumaRecord double_star = record_with_id(2);
    double_star.header = "**";
    const Constellation c = read(write_records("asterisks.txt", {single, double_star}));
    ASSERT_EQ(c.satellite_count, 1);
    EXPECT_EQ(c.slots[0].prn, 2.0f);
}

TEST_F(AlmanacFile, RecordsAfterThe31stAreIgnoredWithOneWarning) {
    std::vector<YumaRecord> records;
    for (int id = 1; id <= 33; ++id) records.push_back(record_with_id(id));
    const Constellation c = read(write_records("thirty_three.txt", records));
    EXPECT_EQ(c.satellite_count, 31);
    EXPECT_EQ(c.slots[30].prn, 31.0f);
    const std::string console = console_text_.str();
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1);
    EXPECT_NE(console.find("thirty_three.txt"), std::string::npos);
}

TEST_F(AlmanacFile, ReadRestartsFromTheFirstSlotAndKeepsTheRest) {
    Constellation c;
    read_almanac(write_records("three.txt", {record_with_id(1), record_with_id(2), record_with_id(3)}), c,
                 console_);
    read_almanac(write_records("one.txt", {record_with_id(9)}), c, console_);
    EXPECT_EQ(c.satellite_count, 1);
    EXPECT_EQ(c.slots[0].prn, 9.0f);
    EXPECT_EQ(c.slots[2].prn, 3.0f);
}

TEST_F(AlmanacFile, MissingFileOrFolderIsRefusedByName) {
    Constellation c;
    read_almanac(write_records("kept.txt", {record_with_id(4)}), c, console_);
    for (const std::string name : {"missing.txt", ""}) {
        const std::string path = std::string(TAVO_TEST_WORK_DIR) + "/almanac/" + name;
        try {
            read_almanac(path, c, console_);
            ADD_FAILURE() << "no error for " << path;
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(name.empty() ? "it is a folder" : "missing.txt: cannot open"), std::string::npos)
                << message;
        }
    }
    EXPECT_EQ(c.slots[0].prn, 4.0f);  // the table read before stays
}

TEST_F(AlmanacFile, EndOfFileInsideARecordKeepsTheFieldsNotRead) {
    Constellation c;
    c.slots[0].week = 1000.0f;
    std::vector<std::string> lines = record_lines(record_with_id(5), true);
    lines.resize(6);  // header to the time of applicability
    read_almanac(write_file("cut.txt", join(lines, "\n", false)), c, console_);
    EXPECT_EQ(c.satellite_count, 1);
    EXPECT_EQ(c.slots[0].prn, 5.0f);
    EXPECT_FLOAT_EQ(c.slots[0].time_of_applicability, 503808.0f);
    EXPECT_EQ(c.slots[0].week, 1000.0f);
}

TEST_F(AlmanacFile, BadValueNamesTheFileTheLineAndTheLabel) {
    struct Case {
        const char* name;
        YumaRecord record;
        const char* label;
        const char* line;
    };
    YumaRecord text_value = record_with_id(1);
    text_value.eccentricity = "0.9x2E-002";
    YumaRecord real_id = record_with_id(1);
    real_id.id = "1.5";
    YumaRecord blank_week = record_with_id(1);
    blank_week.week = "";
    YumaRecord overflow = record_with_id(1);
    overflow.sqrt_a = "1.0E+300";
    // Integers held as reals and turned back into integers must survive the trip.
    const auto changed = [](std::string YumaRecord::*field, const std::string& value) {
        YumaRecord record = record_with_id(1);
        record.*field = value;
        return record;
    };
    const auto with_channel = [](const std::string& value) {
        YumaRecord record = record_with_id(1);
        record.channel = value;
        return record;
    };
    for (const Case& c : {Case{"text.txt", text_value, "\"Eccentricity\"", "line 19"},
                          Case{"real_id.txt", real_id, "\"ID\"", "line 17"},
                          Case{"blank_week.txt", blank_week, "\"week\"", "line 29"},
                          Case{"overflow.txt", overflow, "\"SQRT(A)\"", "line 23"},
                          Case{"largest_id.txt", changed(&YumaRecord::id, "2147483647"), "\"ID\"", "line 17"},
                          Case{"id_beyond_a_real.txt", changed(&YumaRecord::id, "16777217"), "\"ID\"", "line 17"},
                          Case{"negative_id.txt", changed(&YumaRecord::id, "-16777217"), "\"ID\"", "line 17"},
                          Case{"long_week.txt", changed(&YumaRecord::week, "2147483647"), "\"week\"", "line 29"},
                          Case{"huge_channel.txt", with_channel("1e30"), "\"frequency channel\"", "line 30"},
                          Case{"channel_above.txt", with_channel("25"), "\"frequency channel\"", "line 30"},
                          Case{"channel_below.txt", with_channel("-8"), "\"frequency channel\"", "line 30"},
                          Case{"half_channel.txt", with_channel("0.5"), "\"frequency channel\"", "line 30"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = write_records(c.name, {record_with_id(2), c.record});
        try {
            read(path);
            ADD_FAILURE() << "no error raised";
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.name), std::string::npos) << message;
            EXPECT_NE(message.find(c.label), std::string::npos) << message;
            EXPECT_NE(message.find(c.line), std::string::npos) << message;
        }
    }
}

TEST_F(AlmanacFile, WholeNumbersAtTheirLimitsAreKept) {
    YumaRecord largest = record_with_id(16777216);
    largest.week = "-16777216";
    largest.channel = "24";
    YumaRecord lowest = record_with_id(3);
    lowest.channel = "-7.0";
    const Constellation c = read(write_records("limits.txt", {largest, lowest}));
    ASSERT_EQ(c.satellite_count, 2);
    EXPECT_EQ(c.slots[0].prn, 16777216.0f);
    EXPECT_EQ(c.almanac_weeks[0], -16777216);
    EXPECT_EQ(c.glonass_channels[0], 24.0f);
    EXPECT_EQ(c.glonass_channels[1], -7.0f);
}

TEST_F(AlmanacFile, RepeatedIdIsRefusedNamingBothRecords) {
    struct Case {
        const char* name;
        std::vector<int> ids;
        const char* message;  // after the file name
    };
    for (const Case& c : {Case{"second_repeats_first.txt", {5, 5}, ", line 17: expected an ID that no other record "
                                                                    "holds (record 2 repeats the ID 5 of record 1)"},
                          Case{"third_repeats_first.txt", {1, 2, 1}, ", line 32: expected an ID that no other record "
                                                                      "holds (record 3 repeats the ID 1 of record 1)"},
                          Case{"fourth_repeats_third.txt", {1, 2, 3, 3},
                               ", line 47: expected an ID that no other record holds (record 4 repeats the ID 3 of "
                               "record 3)"}}) {
        SCOPED_TRACE(c.name);
        std::vector<YumaRecord> records;
        for (const int id : c.ids) records.push_back(record_with_id(id));
        const std::string path = write_records(c.name, records);
        try {
            read(path);
            ADD_FAILURE() << "no error raised";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), path + c.message);
        }
    }
    // A slot of ID 0 is skipped by the orbit computation: zeros may repeat.
    EXPECT_EQ(read(write_records("zeros.txt", {record_with_id(0), record_with_id(0), record_with_id(4)})).satellite_count,
              3);
}

}  // namespace
}  // namespace tavo
