/*
 * Checks the YUMA almanac reader by writing almanacs to disk and reading them back. A test starts
 * from a record of valid texts, changes the fields it is about, has the record laid out as
 * labelled lines, joins these with the line ending it wants and passes the file to read_almanac.
 * Accepted files are judged by the slots, weeks and channels of the Constellation, refused ones by
 * the text of the InputError. Expected messages count lines in the written file, so they hold only
 * while a record keeps its layout of 15 lines. The files of all tests share one folder, which is
 * not cleared between them.
 */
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
    // The PRN in the header text stays 01 for all IDs built here. The satellite number comes from
    // the ID line, as the slots with PRN 7 and 3 in the file order test show.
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
    // An optional, so that a record without the line differs from one with a bad value. Its type
    // also keeps it out of reach of the pointer-to-string-member helpers below, which is why
    // channels have a helper of their own.
    std::optional<std::string> channel;  // Glonass: the 14th line instead of the blank one
    std::string af0_label = "Af0(s):";
};

// A labelled line with its value from column 29, as the YUMA files have it.
std::string labelled(std::string label, const std::string& value) {
    // Pads the label with blanks to 28 characters, which puts the value at column 29 whatever the
    // label's length. A label longer than 28 characters would be cut; the longest used here has
    // 25.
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

// Puts the terminator between the lines, and after the last one only when final_terminator is set.
// Without it the file ends on the last character of the last line, as a cut or hand-edited almanac
// may.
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
    // Returns the full path, which tests compare with the start of the error message. An existing
    // file of the same name is overwritten, and files stay after the test, so each case takes a
    // name of its own.
    std::string write_file(const std::string& name, const std::string& contents) {
        const std::filesystem::path folder = std::filesystem::path(TAVO_TEST_WORK_DIR) / "almanac";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / name).string();
        // Binary mode keeps "\n" and "\r\n" as given on every platform. The stream is a temporary,
        // closed at the end of this statement, so the contents are written out before a caller
        // opens the path.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // With blank_between set, the last record is followed by a blank line too, not only those in
    // between.
    std::string write_records(const std::string& name, const std::vector<YumaRecord>& records,
                              bool blank_between = true) {
        std::vector<std::string> lines;
        for (const YumaRecord& record : records)
            for (std::string& line : record_lines(record, blank_between)) lines.push_back(std::move(line));
        return write_file(name, join(lines, "\n", true));
    }
    // Starts from a new Constellation at each call, so no slot can hold a value of an earlier
    // read. Tests of what a second or a failed read leaves behind call read_almanac on their own
    // object instead.
    Constellation read(const std::string& path) {
        Constellation constellation;
        read_almanac(path, constellation);
        return constellation;
    }

};

// ID 7 is written before ID 3 and must stay in slot 0: slots follow the order of the file and are
// neither sorted nor indexed by ID.
TEST_F(AlmanacFile, RecordFieldsGoToTheirSlotInFileOrder) {
    YumaRecord first = record_with_id(7);
    first.health = "063";  // only columns 29 and 30 are read
    const Constellation c = read(write_records("order.txt", {first, record_with_id(3)}));
    ASSERT_EQ(c.satellite_count, 2);
    const AlmanacRecord& r = c.slots[0];
    EXPECT_EQ(r.prn, 7.0f);
    // Columns 29 and 30 of "063" hold "06", hence 6 and not 63.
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
    // The week is kept twice, as a real in the record and as an integer in almanac_weeks at the
    // same slot index. Both must agree.
    EXPECT_EQ(c.almanac_weeks[0], 38);
    EXPECT_EQ(c.slots[1].prn, 3.0f);
    EXPECT_FLOAT_EQ(c.slots[1].sqrt_semi_major_axis, 5003.5f);
    EXPECT_EQ(c.source, std::filesystem::path(TAVO_TEST_WORK_DIR) / "almanac" / "order.txt");
}

TEST_F(AlmanacFile, LineEndingsAndFinalNewlineDoNotMatter) {
    // The last record gets no blank line, so the open variants end right on its week value.
    // Checking almanac_weeks[2] below then shows that a last line without a terminator is still
    // read, with and without the carriage returns of the others.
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
    // The week is kept as the file has it, modulo 1024: 377 stands for GPS week 1401 = 1024 + 377.
    // Turning it into the full week is not the reader's work.
    const Constellation y2006 = read(std::string(TAVO_SOURCE_DIR) + "/tests/scenario/yuma_week0377_2006.txt");
    ASSERT_EQ(y2006.satellite_count, 30);
    EXPECT_EQ(y2006.almanac_weeks[0], 377);
    EXPECT_FLOAT_EQ(y2006.slots[0].time_of_applicability, 319488.0f);
}

TEST_F(AlmanacFile, RecordsWithoutBlankLinesBetweenThemAreReadWhole) {
    // A record ends at the next header: no satellite is lost with the blank lines.
    const Constellation c = read(
        write_records("no_blank.txt", {record_with_id(1), record_with_id(2), record_with_id(3)}, false));
    ASSERT_EQ(c.satellite_count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c.slots[k].prn, static_cast<float>(k + 1));
        EXPECT_FLOAT_EQ(c.slots[k].mean_anomaly, 2.779790776f) << k;
        EXPECT_EQ(c.almanac_weeks[k], 38) << k;
    }
}

// With a channel there is no blank line left, so the second header follows the first record's
// channel directly. The channel goes to glonass_channels at the index of the record's slot.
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

// A label matches when the line begins with it, whatever follows: both "Af0" alone and "Af0 clock
// offset (s):" give af0. The value is still taken by column, which is why the padding must stay
// the same.
TEST_F(AlmanacFile, LabelsAreComparedOverTheirOwnLength) {
    YumaRecord plain_af0 = record_with_id(1);
    plain_af0.af0_label = "Af0";
    plain_af0.af0 = "0.5E-003";
    YumaRecord longer_af0 = record_with_id(2);
    longer_af0.af0_label = "Af0 clock offset (s):";
    longer_af0.af0 = "-0.25E-003";
    const Constellation c = read(write_records("labels.txt", {plain_af0, longer_af0}));
    ASSERT_EQ(c.satellite_count, 2);
    EXPECT_FLOAT_EQ(c.slots[0].af0, 0.5e-3f);
    EXPECT_FLOAT_EQ(c.slots[1].af0, -0.25e-3f);
}

// The first record's lines all come before any "**" line and are passed over without an error, so
// the satellite of ID 2 lands in slot 0. A bare "**" is enough as a header.
TEST_F(AlmanacFile, OnlyTwoLeadingAsterisksStartARecord) {
    YumaRecord single = record_with_id(1);
    single.header = "* Week 38 almanac for PRN-01";
    YumaRecord double_star = record_with_id(2);
    double_star.header = "**";
    const Constellation c = read(write_records("asterisks.txt", {single, double_star}));
    ASSERT_EQ(c.satellite_count, 1);
    EXPECT_EQ(c.slots[0].prn, 2.0f);
}

TEST_F(AlmanacFile, ThirtyOneRecordsFillTheSlotsAndAThirtySecondIsRefused) {
    std::vector<YumaRecord> records;
    for (int id = 1; id <= 31; ++id) records.push_back(record_with_id(id));
    const Constellation c = read(write_records("thirty_one.txt", records));
    EXPECT_EQ(c.satellite_count, 31);
    EXPECT_EQ(c.slots[30].prn, 31.0f);
    // The 32nd record is as well formed as the others, so the only ground for refusing the file is
    // the number of slots.
    records.push_back(record_with_id(32));
    const std::string path = write_records("thirty_two.txt", records);
    try {
        read(path);
        // Reached only when the read returns. Without it a reader that accepts the file would let
        // the test pass, as the checks sit in the catch block.
        ADD_FAILURE() << "no error for 32 records";
    } catch (const InputError& error) {
        // The 32nd header is the 466th line: 31 records of 15 lines before it.
        EXPECT_EQ(std::string(error.what()),
                  path + ", line 466: expected at most 31 records (the slots of a constellation), found record 32");
    }
}

// The second read sets the count to 1 and overwrites slot 0, but slot 2 still holds ID 3 of the
// first file. Code going through the slots must therefore stop at satellite_count.
TEST_F(AlmanacFile, ReadRestartsFromTheFirstSlotAndKeepsTheRest) {
    Constellation c;
    read_almanac(write_records("three.txt", {record_with_id(1), record_with_id(2), record_with_id(3)}), c);
    read_almanac(write_records("one.txt", {record_with_id(9)}), c);
    EXPECT_EQ(c.satellite_count, 1);
    EXPECT_EQ(c.slots[0].prn, 9.0f);
    EXPECT_EQ(c.slots[2].prn, 3.0f);
}

TEST_F(AlmanacFile, MissingFileOrFolderIsRefusedByName) {
    Constellation c;
    // This read succeeds and leaves ID 4 in slot 0 for the last check. Writing the file also
    // creates the folder the paths below point into. No test may write a missing.txt there, since
    // the folder outlasts the test.
    read_almanac(write_records("kept.txt", {record_with_id(4)}), c);
    for (const std::string name : {"missing.txt", ""}) {
        const std::string path = std::string(TAVO_TEST_WORK_DIR) + "/almanac/" + name;
        try {
            read_almanac(path, c);
            ADD_FAILURE() << "no error for " << path;
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(name.empty() ? "it is a folder" : "missing.txt: cannot open"), std::string::npos)
                << message;
        }
    }
    EXPECT_EQ(c.slots[0].prn, 4.0f);  // the table read before stays
}

// Each defect of the hostile almanacs that gave runs without satellites, or
// satellites in wrong places, is refused naming the file, the line and the field.
TEST_F(AlmanacFile, DefectiveAlmanacsAreRefusedNamingTheLineAndTheField) {
    struct Case {
        const char* name;
        std::string contents;
        std::string message;  // after the file's path
    };
    // The same layout as write_records, but returned as text, so that single lines can be altered
    // or removed before the file is written.
    const auto text_of = [](const std::vector<YumaRecord>& records, bool blank_between = true) {
        std::vector<std::string> lines;
        for (const YumaRecord& record : records)
            for (std::string& line : record_lines(record, blank_between)) lines.push_back(std::move(line));
        return join(lines, "\n", true);
    };
    const auto changed = [](std::string YumaRecord::*field, const std::string& value) {
        YumaRecord record = record_with_id(2);
        record.*field = value;
        return record;
    };
    const YumaRecord first = record_with_id(1);
    std::vector<std::string> cut_lines = record_lines(record_with_id(5), true);
    // The first label missing after the cut is "Rate of Right Ascen". A missing line has no number
    // of its own, so the message gives that of the record's header.
    cut_lines.resize(6);  // header to the inclination
    std::string headers_only;
    // A million headers without fields must be refused for the missing ID of record 1, not for the
    // number of records. A record is thus checked before the 32nd header is reached.
    for (int k = 0; k < 1000000; ++k) headers_only += "**\n";
    YumaRecord misspelt = record_with_id(2);
    misspelt.sqrt_a = "5153.594238";
    std::string misspelt_text = text_of({first, misspelt});
    // rfind picks the label of the second record. The new one has the same length, so the value
    // keeps its column and only the case of one letter is at fault.
    misspelt_text.replace(misspelt_text.rfind("SQRT(A)"), 7, "SQRT(a)");
    std::string without_mean_anomaly = text_of({first, record_with_id(2)});
    // Removes the whole line, from the label of record 2 up to and including its newline, so that
    // no blank or broken line is left to be refused first.
    without_mean_anomaly.erase(without_mean_anomaly.rfind("Mean Anom"),
                               without_mean_anomaly.find('\n', without_mean_anomaly.rfind("Mean Anom")) + 1 -
                                   without_mean_anomaly.rfind("Mean Anom"));
    std::string without_header = text_of({first, record_with_id(2)});
    without_header.erase(without_header.find("******** Week 38", 10),
                         without_header.find('\n', without_header.find("******** Week 38", 10)) + 1 -
                             without_header.find("******** Week 38", 10));
    YumaRecord lower_case = record_with_id(2);
    lower_case.af0_label = "af0(s):";
    // Each message is the start of what follows the path, and may stop early. The binary case
    // gives its length of 11, because a string built from the literal alone would end at the first
    // NUL. The opening "**" in the first two cases puts the bad line inside a record; before any
    // header, lines are passed over.
    const std::vector<Case> cases{
        {"binary.txt", "**\n" + std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\n", 11),
         ", line 2: expected a text file (this line holds a NUL byte: the almanac is a binary file?)"},
        {"garbage.txt", "**\n\x89PNG\x1a\x0b\n", ", line 2: expected a labelled line of an almanac record (ID, Health,"},
        {"million_headers.txt", headers_only,
         ", line 1: expected a line \"ID\" in record 1, which holds none"},
        {"empty.txt", "no record here\n",
         ": the almanac holds no satellite record (a \"**\" header line and its labelled lines): no link to compute"},
        {"misspelt_label.txt", misspelt_text,
         ", line 23: expected a labelled line of an almanac record (ID, Health, Eccentricity, Time of Applicability, "
         "Orbital Inclination, Rate of Right Ascen, SQRT(A), Right Ascen at, Argument of Perigee, Mean Anom, Af0, "
         "Af1, week, frequency channel), found \"SQRT(a)  (m 1/2):           5153.594238\""},
        {"lower_case_label.txt", text_of({first, lower_case}), ", line 27: expected a labelled line"},
        {"missing_mean_anomaly.txt", without_mean_anomaly,
         ", line 16: expected a line \"Mean Anom\" in record 2, which holds none"},
        {"cut_at_the_end.txt", join(cut_lines, "\n", false),
         ", line 1: expected a line \"Rate of Right Ascen\" in record 1, which holds none"},
        {"missing_header.txt", without_header,
         ", line 16: expected each label once in a record, found a second \"ID\" in record 1 of line 1 (is its header "
         "line \"**\" missing?)"},
        // Orbits inside the Earth or beyond it, and open ones.
        {"semi_major_axis_2000_m.txt", text_of({first, changed(&YumaRecord::sqrt_a, "44.72136")}),
         ", line 23: expected the square root of a semi-major axis from 6371.2 km (the Earth's surface) to 1e6 km in "
         "columns 28 to 46 for the label \"SQRT(A)\", found \"44.72136\""},
        {"semi_major_axis_0.txt", text_of({first, changed(&YumaRecord::sqrt_a, "0.0")}),
         ", line 23: expected the square root of a semi-major axis"},
        {"semi_major_axis_1e19.txt", text_of({first, changed(&YumaRecord::sqrt_a, "3.16227766E+009")}),
         ", line 23: expected the square root of a semi-major axis"},
        {"eccentricity_1.txt", text_of({first, changed(&YumaRecord::eccentricity, "1.0")}),
         ", line 19: expected an eccentricity from 0 to below 1 in columns 28 to 46 for the label \"Eccentricity\", "
         "found \"1.0\""},
        {"eccentricity_negative.txt", text_of({first, changed(&YumaRecord::eccentricity, "-0.01")}),
         ", line 19: expected an eccentricity from 0 to below 1"},
        // a = 5153.594238^2 m = 26559.5 km; (1 - 0.8) a = 5311.9 km, inside the Earth.
        {"perigee_inside_the_earth.txt", text_of({first, [&] {
             YumaRecord record = changed(&YumaRecord::eccentricity, "0.8");
             // ID 2 alone would give 5002.5, and with it a perigee at 0.2 * 25025.0 = 5005.0 km
             // instead of the 5311.9 km expected in the message.
             record.sqrt_a = "5153.594238";
             return record;
         }()}),
         ", line 19: expected an orbit whose perigee is above the Earth (6371.2 km from its centre), found a perigee "
         "at 5311.9"},
        {"time_beyond_the_week.txt", text_of({first, changed(&YumaRecord::time_of_applicability, "1.0E+7")}),
         ", line 20: expected a time of the week from 0 to 604800 s"},
        {"inclination_negative.txt", text_of({first, changed(&YumaRecord::inclination, "-0.5")}),
         ", line 21: expected an inclination from 0 to pi rad"},
        {"node_drift_1.txt", text_of({first, changed(&YumaRecord::rate, "1.0")}),
         ", line 22: expected a drift of the node of at most 1e-5 rad/s in magnitude"},
        {"mean_anomaly_1e30.txt", text_of({first, changed(&YumaRecord::mean_anomaly, "1E30")}),
         ", line 26: expected an angle from -2 pi to 2 pi rad"},
        {"clock_offset_an_hour.txt", text_of({first, changed(&YumaRecord::af0, "3600")}),
         ", line 27: expected a clock offset of at most 1 s in magnitude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_file(c.name, c.contents);
        try {
            read(path);
            ADD_FAILURE() << "no error raised";
        } catch (const InputError& error) {
            const std::string message = error.what();
            // rfind from position 0 can match only at the very start, so this tests that the
            // message begins with the path and the expected text.
            EXPECT_EQ(message.rfind(path + c.message, 0), 0u) << message;
        }
    }
}

TEST_F(AlmanacFile, BadValueNamesTheFileTheLineAndTheLabel) {
    struct Case {
        const char* name;
        YumaRecord record;
        const char* label;
        const char* line;
    };
    YumaRecord text_value = record_with_id(1);
    // Begins like a number but does not end as one: reading just the leading 0.9 and going on
    // would hide the error.
    text_value.eccentricity = "0.9x2E-002";
    YumaRecord real_id = record_with_id(1);
    real_id.id = "1.5";
    YumaRecord blank_week = record_with_id(1);
    blank_week.week = "";
    YumaRecord overflow = record_with_id(1);
    // Fits a 64-bit real but not a 32-bit one, whose largest value is about 3.4e38.
    overflow.sqrt_a = "1.0E+300";
    // Integers held as reals and turned back into integers must survive the trip.
    const auto changed = [](std::string YumaRecord::*field, const std::string& value) {
        // Changing the ID only here keeps sqrt_a at 5001.5. Building the record from the large ID
        // would overflow the int sum 5000 + id for 2147483647.
        YumaRecord record = record_with_id(1);
        record.*field = value;
        return record;
    };
    const auto with_channel = [](const std::string& value) {
        YumaRecord record = record_with_id(1);
        record.channel = value;
        return record;
    };
    // A 32-bit real holds whole numbers without gaps only up to 2^24 = 16777216: 16777217 would
    // become 16777216, another satellite's ID, and 2147483647 would become 2147483648, which no
    // longer fits an int. Channels must be whole and from -7 to 24, so 25, -8 and 0.5 are refused.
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
        // The bad record comes second, after a valid one of ID 2, so the message must count lines
        // through the whole file and not within the record.
        const std::string path = write_records(c.name, {record_with_id(2), c.record});
        try {
            read(path);
            ADD_FAILURE() << "no error raised";
        } catch (const InputError& error) {
            const std::string message = error.what();
            // Only the file name, the label and the line are required here; the wording around
            // them may change without breaking this test.
            EXPECT_NE(message.find(c.name), std::string::npos) << message;
            EXPECT_NE(message.find(c.label), std::string::npos) << message;
            EXPECT_NE(message.find(c.line), std::string::npos) << message;
        }
    }
}

// The accepted side of the limits above: 16777216 and -16777216 are exact as 32-bit reals, and 24
// and -7 are the outermost channels. "-7.0" is taken as well, since it is the value that must be
// whole, not its spelling.
TEST_F(AlmanacFile, WholeNumbersAtTheirLimitsAreKept) {
    YumaRecord largest = record_with_id(16777216);
    // The root derived from this ID would be 16782216.5, far beyond the largest orbit accepted,
    // and the file would be refused for that instead.
    largest.sqrt_a = "5153.594238";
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
    // The line is that of the repeating ID, 15 (n - 1) + 2 for record n: 17, 32 and 47 for the
    // records 2, 3 and 4. The pairs include records that are not neighbours, so comparing with the
    // previous record alone would not do.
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
