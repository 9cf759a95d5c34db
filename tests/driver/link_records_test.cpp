// Link records, track files and the summary read back from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/link_records.h"
#include "driver/summary.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// std::getline drops the newline, so the strings compare without it. A file that cannot be opened
// gives an empty vector, not an error, so callers check the size first.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// Columns count from 1 and include both ends, as in a record layout: columns 7 to 12 are substr(6,
// 6). A first column beyond the end of the line throws std::out_of_range, while a last one beyond
// it only shortens the result.
std::string columns(const std::string& line, int first, int last) {
    return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

const LinkSighting sighting{7, 10.25f, 7.5f, 123.456f, 45.5f, -12.25f, 300.126f};
// The record prints these in another order than the members: -130.25, the last one here, comes
// straight after 12.345. The value 8.1 is in none of the checked columns.
const MeanEffects effects{12.345f, 1.9f, 8.1f, 0.75f, 0.123f, 2100012.5f, -2500.0f, -130.25f};

TEST(LinkRecords, ConstellationRecordColumns) {
    std::ostringstream text;
    TextOutput out(text);
    write_mean_effects_record(true, sighting, effects, out);
    // Without the closing newline the size is the record's width, checked against 195 below.
    const std::string line = text.str().substr(0, text.str().size() - 1);
    struct Field {
        int first, last;
        std::string value;
    };
    const Field fields[] = {
        {1, 4, "   7"},         {7, 12, " 10.25"},     {14, 19, "  7.50"},    {23, 29, " 123.46"},
        {35, 41, "  45.50"},    {47, 53, " -12.25"},   {64, 70, " 300.13"},   {81, 87, "  12.35"},
        {98, 104, "-130.25"},   {115, 121, "   0.75"}, {135, 145, "  2100012.5"},
        {153, 159, "*******"},  // a Doppler shift of kHz does not fit F7.2
        {170, 176, "   1.90"},  {189, 195, "   0.12"},
    };
    for (const Field& f : fields) EXPECT_EQ(columns(line, f.first, f.last), f.value) << f.first;
    EXPECT_EQ(line.size(), 195u);
}

// The -2500 Hz that fill the F7.2 column with asterisks fit here as -0.25E+04. The widths before
// that field in the layout below add up to 149, so it starts in column 150.
TEST(LinkRecords, LinkRecordWithoutPrnUsesExponentDoppler) {
    std::ostringstream text;
    TextOutput out(text);
    write_mean_effects_record(false, sighting, effects, out);
    const std::string line = text.str();
    EXPECT_EQ(columns(line, 1, 7), "  10.25");
    // 1X,F6.2,4X,F6.2,3X,F7.2,4X,F7.2,5X,F7.2,10X,F7.2,10X,F7.2,9X,F7.2,12X,F7.2,11X,F11.1,8X,E9.2
    EXPECT_EQ(columns(line, 150, 158), "-0.25E+04");
}

TEST(LinkRecords, ScintillationRecordsWithAndWithoutPrn) {
    ScintillationEffects scint;
    scint.s4 = 0.5f;
    scint.sigma_phi_rad = 0.25f;
    scint.coherence_length_m = 1234.0f;
    scint.loss_of_lock_probability = 0.125f;
    std::ostringstream with_prn, without_prn;
    TextOutput a(with_prn), b(without_prn);
    write_scintillation_record(true, sighting, scint, a);
    write_scintillation_record(false, sighting, scint, b);
    EXPECT_EQ(with_prn.str().substr(0, 4), "   7");
    EXPECT_EQ(without_prn.str().substr(0, 8), std::string(8, ' '));
    // Without a PRN eight blanks replace the four-column number, so the rest of the record lies
    // four columns further right; the offsets 4 and 8 line the two up.
    EXPECT_EQ(with_prn.str().substr(4), without_prn.str().substr(8)) << "the PRN field is the only difference";
    // I4,4X,F6.3,3X,F7.3,6X,4(F8.3,5X),1X,2(F5.2,5X): S4 in columns 84-88, the coherence length (km) F6.2.
    EXPECT_EQ(columns(with_prn.str(), 84, 88), " 0.50");
    EXPECT_NE(with_prn.str().find("  1.23"), std::string::npos);
}

// The name loses the station's trailing blanks, and its numbers carry no padding, although
// integer_to_text pads on the right with blanks.
TEST(LinkRecords, TrackFileNames) {
    const TrackNaming naming{"../scenarios/x/", "Toulouse   ", 5, 3, 2004};
    EXPECT_EQ(track_file_name(naming, 12, 1.57542e9f, "_mean_effects.txt"),
              "../scenarios/x/Toulouse_5_3_2004_prn_12_freq_1575_mean_effects.txt");
    EXPECT_EQ(integer_to_text(0), "0         ");
}

// A satellite of orbit files names its track files; a TLE name's blanks,
// brackets or separators cannot be in a file name (nor lead out of the folder).
TEST(LinkRecords, NamedTrackFileNames) {
    const TrackNaming naming{"../scenarios/x/", "Villafranca ", 19, 6, 2018};
    struct Case {
        const char* satellite;
        float frequency_hz;
        const char* name;
    };
    // Letters, digits, '-' and '_' stay, and each other character becomes one underscore: "../../"
    // gives six, after the one that follows "sat". The frequency is cut to whole MHz, not rounded:
    // 1227.6 gives 1227.
    const Case cases[] = {
        {"C05", 1.561098e9f, "../scenarios/x/Villafranca_19_6_2018_sat_C05_freq_1561_scintillations.txt"},
        {"ISS (ZARYA)", 1.57542e9f, "../scenarios/x/Villafranca_19_6_2018_sat_ISS__ZARYA__freq_1575_scintillations.txt"},
        {"../../a/b", 1.57542e9f, "../scenarios/x/Villafranca_19_6_2018_sat_______a_b_freq_1575_scintillations.txt"},
        {"NOAA-19_x", 1.2276e9f, "../scenarios/x/Villafranca_19_6_2018_sat_NOAA-19_x_freq_1227_scintillations.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(named_track_file_name(naming, c.satellite, c.frequency_hz, "_scintillations.txt"), c.name)
            << c.satellite;
}

TEST(LinkRecords, SummaryAveragesTrackRecordsAndStandsInForOverflow) {
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "link_records_summary";
    // Starts from an empty folder, so that no track file of an earlier run can supply the lines
    // counted below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const TrackNaming naming{folder.string() + "/", "Station", 1, 1, 2020};
    TrackFiles tracks;
    TrackSums sums;
    MeanEffects first = effects, second = effects;
    // With the first record's 12.345 the mean is 16.1725, the 16.17 looked for in the summary.
    second.tec_units = 20.0f;
    second.doppler_hz = 2000.0f;  // fits its column; the first (-2500 Hz) overflows
    for (const MeanEffects& e : {first, second}) {
        // The same key on both passes leads to the same file, which is why the titles are counted
        // once and the records twice. The sums get the effects themselves besides the result of
        // the write, since asterisks hold no number to average.
        TrackPair& pair = tracks.files_for(1, 7, 1.57542e9f, false, naming);
        add_mean_effects_record(write_mean_effects_record(true, sighting, e, pair.mean_effects), true, e,
                                sums[{1, 7, 1.57542e9f}]);
    }
    const std::string track_name = tracks.files_for(1, 7, 1.57542e9f, false, naming).mean_effects.name();
    // The comma operator flushes the files before lines_of reads them; otherwise buffered lines
    // could be missing. The parentheses keep the comma from starting another declarator.
    const std::vector<std::string> track = (tracks.flush_all(), lines_of(track_name));
    ASSERT_EQ(track.size(), 16u);  // 11 title lines, 3 header lines, 2 records
    // The degree sign is the single byte B0. A hex escape takes in all hex digits that follow it,
    // so the blanks before the 7 also end the escape.
    EXPECT_EQ(track[3], std::string(50, ' ') + "satellite track for PRN n\xB0   7");

    std::ostringstream text;
    TextOutput summary(text);
    write_results_summary({TransmitterKind::gps, {7, 9}}, sums, RecordSums{}, summary);
    const std::string result = text.str();
    // PRN 9 was never seen: one line, for PRN 7, with the means of both records.
    const std::string mean_line = "     7" + std::string(8, ' ') + " 16.17";
    ASSERT_NE(result.find(mean_line), std::string::npos) << result;
    // Cut from the start of the match, so that column 1 is the first column of the row. The
    // assertion above comes first because substr would throw on npos.
    const std::string line = result.substr(result.find(mean_line), 110);
    // 2X,I4,8X,F6.2,5X,F7.2,11X,F7.2,13X,F11.1,6X,F7.2: the Doppler mean is (-2500 + 2000) / 2.
    EXPECT_EQ(columns(line, 81, 87), "-250.00") << line;
    EXPECT_EQ(result.find("     9  "), std::string::npos);
}

}  // namespace
}  // namespace tavo
