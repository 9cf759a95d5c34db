// The console dialogue of option "-n": sections asked, shown back, confirmed,
// and written to data.txt, once all are, in the records that read_scenario reads.
#include "scenario/create_scenario.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/free_format.h"
#include "platform/layout.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"
#include "scenario/data_records.h"
#include "scenario/scenario_texts.h"
#include "scenario/scenario_toml.h"
#include "utilities/constants.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// Width of the date answers and of the other text answers.
constexpr std::size_t date_answer_width = 80;
// Answers padded to this width have a first character even when the line typed is blank, so the
// tests on element 0 of a text answer need no check for an empty string.
constexpr std::size_t answer_width = 50;
// Wide enough for "Other", the longest answer tested by its full text. A longer answer is cut
// before it is compared, so "others" reads as "other" and is taken.
constexpr std::size_t band_width = 5;
// Same width as the A10 fields in which the starting and ending days are shown back.
constexpr std::size_t day_name_width = 10;
// Same width as the A9 field that opens the map date record. "wednesday", with nine letters, fills
// it, and shorter names are blank padded.
constexpr std::size_t map_day_name_width = 9;



// The flux of both dialogues: within the span the ionosphere maps take, its
// bounds themselves refused.
bool flux_in_range(float flux) {
    // Both loops that use this put 0 in place of an answer that could not be read, and count on 0
    // falling outside the span so that the question comes again.
    return flux > static_cast<float>(flux_limit.used_low) && flux < static_cast<float>(flux_limit.used_high);
}

// ---- Console prompts and records shown back -------------------------------

const Layout first_question{R"~(/,/,"Creation of a data file",/,"Two possibilities : links or maps L or M ? ")~"};
const Layout links_introduction{
    R"~(/,/,"Creation of a data file for successive links",/,"This file is composed of 3 sections",/,/,)~"
    R"~(20X,"the transmitter (the satellite)",/,20X,"the receiver (the ground station)",/,)~"
    R"~(20X,"the simulation parameters",/,/,)~"
    R"~("at the end of each section creation it is possible to come back at the beginning of the section",/,)~"
    R"~("the result is stored in ",A," file inside the directory name specified")~"};
const Layout prompt{"A"};
const Layout two_line_prompt{"A,/,A"};

const Layout transmitter_title{
    R"~(/,/,"first section : transmitter characteristics",/,)~"
    R"~("satellite definition : gps, glonass, galileo, orbit_trajectory, navigation_file, sp3_file or tle_file")~"};
const Layout transmitter_heading{
    R"~(/,/,/,20X,"Transmitter characteristics session",/,20X,35("-"),/,/,/,20X,"satellite definition : ",A50)~"};
const Layout shown_almanac{R"~(20X,"yuma file name :   ",A200)~"};
const Layout shown_orbit_file{R"~(20X,A," name :   ",A200,/,20X,"satellites taken :   ",A)~"};
const Layout shown_transmitter{
    R"~(20X,"Power transmitted = ",F6.2,"Watts",/,20X,"frequency = ",E14.6," Hz",/,)~"
    R"~(20X,"atmospheric losses = ",F7.2," dB")~"};
const Layout transmitter_confirmation{R"~(/,"OK for the first section (Y or N) ?")~"};

const Layout receiver_title{R"~(/,/,"Second section : receiver characteristics")~"};
const Layout receiver_heading{R"~(/,/,/,20X,"Receiver characteristics section",/,20X,32("-"),/,/,/)~"};
const Layout shown_station_position{
    R"~("station position : latitude ",F9.4," degrees, longitude ",F9.4," degrees, altitude ",F9.1," m")~"};
const Layout receiver_confirmation{R"~(/,"OK for the second section (Y or N) ?")~"};

const Layout simulation_heading{R"~(/,/,/,20X,"Simulation parameters section",/,20X,29("-"),/,/,/)~"};
const Layout shown_days{
    R"~("the flux number is ",F6.2,/,"starting day ",A10,2(I2,2X),I4,/,"ending day ",A10,2(I2,2X),I4,/)~"};
const Layout simulation_confirmation{R"~(/,"OK for the third section (Y or N) ?")~"};

const Layout maps_heading{R"~(/,/,/,20X,"Maps section",/,20X,12("-"),/,/,/)~"};
const Layout shown_grid_axis{
    R"~(A,I4," degrees",I4," minutes",I4," seconds",/,"step",26X,I4," degrees",I4," minutes",I4," seconds",/,)~"
    R"~(I4,"points",/)~"};
const Layout shown_map_frequency{R"~("the frequency is ",F8.3," MHz")~"};
const Layout shown_map_flux{R"~("the flux number is ",F6.2)~"};
const Layout shown_map_date{R"~("the date is (day day_of_month, month, year)  ",A9,I2,2X,I2,2X,I4)~"};
const Layout shown_map_time{R"~("Universal time is (hours, minutes, seconds)  ",I2,2X,I2,2X,I2)~"};
const Layout maps_confirmation{R"~(/,"OK for the maps section (Y or N) ?")~"};

// ---- Records of data.txt ---------------------------------------------------

const Layout almanac_block{R"~(A,/,A200,/,/,/)~"};
const Layout galileo_block{R"~("#galileo",/,/,/)~"};
const Layout trajectory_block{R"~("#orbit_trajectory",/,A200,/,I1,/,/,/)~"};
// The third line holds the selected satellites as one text. It is written for an empty selection
// too, so the number of lines in the block does not depend on the answer.
const Layout orbit_file_block{R"~(A,/,A200,/,A,/,/,/)~"};
// An A field as wide as the name keeps blanks out of the record: two-character bands such as L1
// take this block, three-character ones such as E5a the next. A longer band name would need a
// block of its own.
const Layout band_block{R"~("#frequency",/,A2,/,/,/)~"};
const Layout three_letter_band_block{R"~("#frequency",/,A3,/,/,/)~"};
// The carrier is written in MHz while the section holds it in Hz, so the writer divides by 1e6 and
// apply_transmitter rounds the MHz value, not the Hz one.
const Layout other_band_block{R"~("#frequency",/,"Other",/,E14.6,/,/,/)~"};
const Layout power_block{R"~("#power_transmitted",/,F7.2,/,/,/)~"};
const Layout losses_block{R"~("#atmospheric_losses",/,F7.2,/,/,/)~"};

const Layout receiver_block{R"~("#receiver",/,I1,/,I1,/,A50,/,"static")~"};
const Layout receiver_mask{R"~("Standard Isotropic Pattern assumed",/,F4.1)~"};
// Used for lines of five values and of three: the output stops when the values run out.
const Layout receiver_values{R"~(5(E14.6,2X))~"};

const Layout flux_block{R"~(/,/,"#flux_number",/,F6.2)~"};
const Layout time_keyword{R"~(/,/,"#time")~"};
const Layout time_line{R"~(A,2X,2(I2,2X),I4,3(2X,I2))~"};
const Layout step_line{R"~(3(I2,2X))~"};
const Layout time_reference_block{R"~(/,/,A)~"};
const Layout scintillations_block{R"~(/,/,"#scintillations",/,/)~"};

const Layout maps_block{R"~(/,/,"#maps_coordinates")~"};
const Layout map_kind_line{"I1"};
const Layout map_frequency_block{R"~(/,/,"#maps_frequency",/,F9.3)~"};
const Layout map_flux_block{R"~(/,/,"#maps_flux_number",/,F6.2)~"};
const Layout map_date_block{R"~(/,/,"#date",/,A9,6(I4,2X))~"};

// The fields of those records that hold a real number.
const Layout recorded_real{"E14.6"};
// Shared by the power and the atmospheric losses, whose blocks both use F7.2. A change to either
// block must be matched here, or the dialogue's own run would differ from a run of its data.txt.
const Layout recorded_power{"F7.2"};
const Layout recorded_mask{"F4.1"};
const Layout recorded_flux{"F6.2"};

// A number as data.txt holds it: written with its field and read back as a run
// of the file reads it, so that the dialogue's own run uses the values of
// data.txt and not the more precise ones typed (a chip length of 293.0523 is
// written 0.293052E+03).
double as_recorded(const Layout& field, double value) {
    // With the F7.2 field, 0.456 becomes the text "   0.46" and comes back as 0.46. A blank field,
    // or one that does not parse as a number, gives the value as it was typed.
    const std::string text = field.format({value}).front();
    const std::size_t start = text.find_first_not_of(' ');
    double recorded = value;
    return start != std::string::npos && parse_real(trimmed(text.substr(start)), recorded) ? recorded : value;
}
float as_recorded_single(const Layout& field, float value) { return static_cast<float>(as_recorded(field, value)); }

// ---- The console -----------------------------------------------------------

// A scenario file the new one replaces, kept beside it as FILE.bak.
void keep_as_backup(const std::string& path) {
    // The error code keeps the existence test from throwing. A path that cannot be examined counts
    // as absent here, and nothing is renamed.
    std::error_code error;
    if (!std::filesystem::exists(native_path(path), error)) return;
    // The rename replaces an earlier .bak file, so one generation is kept. Callers do this before
    // they create the new file under the same name; the other order would move the new file away.
    std::filesystem::rename(native_path(path), native_path(path + ".bak"), error);
    // Without a folder in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // path is taken as the name.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (error) throw InputError(path + ": cannot keep it as " + name + ".bak (" + error.message() + ")");
}

// An answer that is not what its question asks for: refused, and the
// question asked again.
struct UnusableAnswer {
    // This type is not derived from InputError on purpose of control flow: usable() catches this
    // one and asks again, while an InputError such as the end of standard input passes through the
    // question loops and ends the dialogue.
    std::string why;
};

// Prompts out, answers in. Every answer is one line; a group of numbers may
// span lines, and what follows its last number on its last line is dropped.
class Dialogue {
public:
    // The input and the console are held by reference, so both must outlive the dialogue. The form
    // decides whether weekdays are checked against dates and which file name the messages give.
    Dialogue(std::istream& input, TextOutput& console, ScenarioForm form)
        : input_(input), console_(console), form_(form) {}

    TextOutput& console() { return console_; }
    // scenario.toml holds a date without its weekday: there the weekday
    // answered must be the date's.
    bool weekday_from_date() const { return form_ == ScenarioForm::toml; }
    std::string_view file_written() const { return scenario_file_name(form_); }
    void ask(std::string_view question) { console_.write(prompt, {question}); }
    void ask(std::string_view first_line, std::string_view second_line) {
        console_.write(two_line_prompt, {first_line, second_line});
    }

    // The next answer line as it was typed.
    std::string line(std::string_view expected) {
        // The prompt may still sit in the buffer of the output. It is flushed before the read
        // waits, or the user would face a silent console.
        console_.flush();
        std::string answer;
        // The end of the input raises InputError, not UnusableAnswer. Treated as a bad answer, it
        // would be refused and asked again without end, since no further line can come.
        if (!std::getline(input_, answer))
            throw InputError("standard input ended before the dialogue was complete (expected " +
                             std::string(expected) + "); " + std::string(file_written()) + " is not written");
        // Blank lines count as well, so the number quoted in a refusal is that of the line in the
        // input, which helps when the answers come from a prepared file.
        ++answers_;
        // An answer file with CR LF line ends leaves the CR at the end of the line, where it would
        // become part of a file name or of a word.
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
        return answer;
    }
    // A text answer of `width` characters: cut, or blank padded.
    std::string text(std::size_t width, std::string_view expected) { return fixed_text(line(expected), width); }

    bool confirmed() {
        // The answer is padded to one character, so a blank line gives a space. Anything but Y or
        // y counts as no, and until_confirmed then asks the whole section again.
        const char answer = text(1, "the confirmation (Y or N)")[0];
        return answer == 'Y' || answer == 'y';
    }

    // The word is parsed as a double and then narrowed to a float. The limits of the questions
    // that use this are therefore tested against the 32-bit value that the section keeps.
    float real(std::string_view expected) { return static_cast<float>(numbers<double>(1, expected, parse_real)[0]); }
    std::vector<int> integers(std::size_t count, std::string_view expected) {
        return numbers<int>(count, expected, parse_integer);
    }
    int integer(std::string_view expected) { return integers(1, expected)[0]; }

    // Six integers (day of month, month, year, hours, minutes, seconds)
    // from one date answer.
    std::array<int, 6> date_values(std::string_view text, std::string_view expected) const {
        // Works on a text already read and takes no line from the input, so it can run inside a
        // fault check and again after the answer is accepted. Words after the sixth are ignored;
        // with fewer than six, the refusal quotes the whole text.
        const std::vector<std::string> group = split_words(text);
        std::array<int, 6> values{};
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k >= group.size()) fail(expected, trimmed(text));
            if (!parse_integer(group[k], values[k])) fail(expected, group[k]);
        }
        return values;
    }

    // A value group of `count` words.
    std::vector<std::string> words(std::size_t count, std::string_view expected) {
        // Lines are read until the count is reached, and blank lines add nothing. For seven words,
        // the lines "48 51 0 2" and "21 0 35 9" give 48 51 0 2 21 0 35, and the 9 is dropped with
        // the rest of its line, so it cannot leak into the next question.
        std::vector<std::string> group;
        while (group.size() < count)
            for (std::string& word : split_words(line(expected)))
                if (group.size() < count) group.push_back(std::move(word));
        return group;
    }

    // Says why an answer cannot be used; the caller asks again.
    void refuse(std::string_view why) {
        console_.write_line(free_format_line({"this answer cannot be used:", why, "- please answer again"}));
    }

    // An answer that does not fit its question: raises UnusableAnswer, which
    // usable() turns into a refusal.
    [[noreturn]] void fail(std::string_view expected, std::string_view found) const {
        // The number is that of the last line read. For a group spread over several lines, the
        // word quoted may stand on an earlier line than the one numbered.
        throw UnusableAnswer{std::string(expected) + " (answer " + std::to_string(answers_) + " was \"" +
                             std::string(found) + "\")"};
    }

    // What `read` gives, or nothing when the answer it read was refused.
    template <typename Read>
    auto usable(Read read) -> std::optional<decltype(read())> {
        // The outer optional tells whether the answer could be read at all. When `read` itself
        // returns an optional, the result is nested, and callers must test the two levels
        // separately.
        try {
            return read();
        } catch (const UnusableAnswer& unusable) {
            refuse(unusable.why);
            return std::nullopt;
        }
    }

private:
    template <typename Number>
    std::vector<Number> numbers(std::size_t count, std::string_view expected,
                                bool (*parse)(std::string_view, Number&)) {
        // The whole group is collected before its first word is parsed. A bad word on the first
        // line is therefore refused after the remaining words have been typed, and the new attempt
        // starts from a fresh line.
        std::vector<Number> values(count);
        const std::vector<std::string> group = words(count, expected);
        for (std::size_t k = 0; k < count; ++k)
            if (!parse(group[k], values[k])) fail(expected, group[k]);
        return values;
    }

    std::istream& input_;
    TextOutput& console_;
    ScenarioForm form_;
    int answers_ = 0;  // answer lines read so far
};

// Answers are taken without regard to case.
std::string lower_case(std::string_view text) {
    // Going through unsigned char matters for accented letters: tolower is undefined for a
    // negative char value.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Asks with `ask` and reads with `read` until `fault` finds nothing wrong
// with the answer.
template <typename Ask, typename Read, typename Fault>
auto ask_until_usable(Dialogue& dialogue, Ask ask, Read read, Fault fault) {
    // One turn is ask, read, check. An answer that cannot be parsed and one that parses but breaks
    // a rule both print a refusal and lead back to `ask`, so a value returned from here has passed
    // `fault`, and callers rely on that when they dereference it.
    while (true) {
        ask();
        auto answer = dialogue.usable(read);
        if (!answer) continue;
        // The check runs under usable() too because some checks parse: the map date calls
        // date_values, which raises UnusableAnswer. An empty outer optional means the refusal has
        // been printed; an empty inner one means no fault was found.
        const auto why = dialogue.usable([&] { return fault(*answer); });
        if (!why) continue;
        if (!*why) return *answer;
        dialogue.refuse(**why);
    }
}

// Asks a section again from its first prompt until it is confirmed. Every
// pass starts from nothing, so a rejected pass leaves no flag behind.
template <typename AskSection>
auto until_confirmed(Dialogue& dialogue, const Layout& confirmation, AskSection ask_section) {
    // The confirmation comes after the section has shown its values back. Nothing has been written
    // to a scenario file by then, so a rejected section needs no undoing.
    while (true) {
        auto section = ask_section(dialogue);
        dialogue.console().write(confirmation, {});
        if (dialogue.confirmed()) return section;
    }
}

// data.txt holds a file name with its folder in 200 characters: a longer one
// is refused and asked again rather than cut. Returns the name as answered,
// trailing blanks removed.
std::string ask_file_name(Dialogue& dialogue, std::string_view question, std::string_view project_folder) {
    // The line is read uncut, since a cut name could name another file. With a project folder of
    // 30 characters, a name of 170 makes 200 and is taken; one of 171 makes 201 and is asked
    // again.
    while (true) {
        dialogue.ask(question);
        const std::string name(trimmed(dialogue.line("a file name")));
        const std::size_t length = trimmed(project_folder).size() + name.size();
        if (length <= file_name_width) return name;
        dialogue.console().write_line(
            free_format_line({"the file name with the project folder holds", static_cast<int>(length),
                              "characters, more than the 200 that data.txt keeps: give a shorter name"}));
    }
}

// Points of a trajectory file: complete groups of four numbers, each group
// starting on a new line; none in a missing file (created empty with data.txt).
int count_trajectory_points(const std::string& path) {
    // A missing file gives 0 points and is accepted: create_scenario makes the file empty later.
    // The count becomes the number of links of the run.
    if (!std::filesystem::exists(native_path(path))) return 0;
    TextInput file = TextInput::open(path);
    int points = 0;
    while (const std::optional<std::vector<std::string>> group = read_words_or_end(file, 4)) {
        for (const std::string& word : *group) {
            double value = 0;
            // The points are parsed here to check them, and the values are dropped. A bad word
            // raises InputError, which ask_transmitter turns into a refusal and a new question for
            // the name.
            if (!parse_real(word, value)) file.fail("four numbers of a trajectory point, found \"" + word + "\"");
        }
        ++points;
    }
    return points;
}

// ---- First section: the transmitter ---------------------------------------

struct TransmitterSection {
    std::string definition;  // the answer, 50 characters
    TransmitterKind kind = TransmitterKind::none;  // the dialogue offers no fixed point
    // Almanac or trajectory file with the project folder, as a text of 256
    // characters: an A200 field takes its first 200 (a shorter text would be
    // right-aligned in the field).
    std::string file_path = std::string(folder_text_width, ' ');
    // Kept beside file_path because the two serve different ends: this one goes into the records
    // without the folder, the other is the path used to open and to show the file.
    std::string file_name;        // almanac or trajectory file as answered: data.txt names it from its folder
    std::string trajectory_name;  // trajectory file as answered
    TrajectoryForm trajectory_form = TrajectoryForm::geographic;  // the dialogue offers the two position forms
    int trajectory_points = 0;
    OrbitFile orbit_file;  // a navigation, SP3 or TLE file, located, and the satellites taken from it
    float power_w = 0;
    std::string band_name;  // the band written to data.txt ("L1" .. "E6", "Other"), empty for none
    GlonassBand glonass_band = GlonassBand::none;
    // Stays 0 when a Glonass almanac is used with L1 or L2; glonass_band then says which band was
    // chosen. Code that needs a carrier must look at both fields.
    float frequency_hz = 0;
    float atmospheric_losses_db = 0;

    bool almanac() const { return kind == TransmitterKind::gps || kind == TransmitterKind::glonass; }
};

// The band named in any case ("e5a" is E5a), or "OTHER".
std::optional<std::string> band_answered(std::string answer) {
    // Applied to both sides of the comparison, because the band names themselves mix cases, as E5a
    // does. Raising the answer alone would leave such a name without a match.
    const auto upper = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    };
    // The answer comes blank padded to five characters, so "L1" arrives as "L1   " and would match
    // no name untrimmed.
    answer = std::string(trimmed(answer));
    if (upper(answer) == "OTHER") return "OTHER";
    // Returns the spelling of the list, not the one typed: "e5A" gives "E5a". That spelling is
    // what named_band looks up and what data.txt receives.
    for (std::string_view name : band_names())
        if (upper(answer) == upper(std::string(name))) return std::string(name);
    return std::nullopt;
}

// Reads section.kind to tell a Glonass constellation from the rest, so the kind must be set before
// this call.
void ask_band(Dialogue& dialogue, TransmitterSection& section) {
    // The dereference holds because the check refuses an empty optional, which is how
    // band_answered reports an unknown band.
    const std::string band = *ask_until_usable(
        dialogue,
        [&] { dialogue.ask("frequency : " + std::string(band_names_listed()) + " (in MHz in that case)"); },
        [&] { return band_answered(dialogue.text(band_width, "the frequency band")); },
        [](const std::optional<std::string>& answer) -> std::optional<std::string> {
            if (answer) return std::nullopt;
            return "a band " + std::string(band_names_listed());
        });
    if (band == "OTHER") {
        section.band_name = "Other";
        // The empty `ask` prints nothing, since the band question has already said that another
        // frequency is given in MHz. After a refusal, the refusal text is the prompt for the new
        // value.
        const float megahertz = ask_until_usable(
            dialogue, [] {}, [&] { return dialogue.real("the frequency (MHz)"); },
            [](float value) { return limit_fault(carrier_limit, value); });
        section.frequency_hz = megahertz * 1e6f;
        return;
    }
    if (const std::optional<NamedBand> named = named_band(band)) {
        section.band_name = named->name;
        // The carriers of a Glonass constellation in L1 and L2 depend on the satellite's frequency
        // channel, so no single frequency is stored. In its other bands, and for the other kinds
        // of transmitter, the named band's frequency is used as it stands.
        const bool glonass = section.kind == TransmitterKind::glonass;
        if (glonass && named->name == "L1") {
            section.glonass_band = GlonassBand::l1;
        } else if (glonass && named->name == "L2") {
            section.glonass_band = GlonassBand::l2;
        } else {
            section.frequency_hz = named->frequency_hz;
        }
        return;
    }
}

// Asks for the kind of orbit first, then for the file details of that kind, then for the power,
// band and losses that all kinds share, and shows them back. It changes nothing outside the
// section it returns.
TransmitterSection ask_transmitter(Dialogue& dialogue, std::string_view project_folder) {
    TransmitterSection section;
    section.definition = ask_until_usable(
        dialogue, [&] { dialogue.console().write(transmitter_title, {}); },
        [&] { return dialogue.text(answer_width, "the satellite definition"); },
        [](const std::string& answer) -> std::optional<std::string> {
            // The comparison is by prefix because the answer is padded to 50 characters. Text
            // after the keyword is therefore accepted, and the later branches must test by prefix
            // as well.
            const std::string lower = lower_case(answer);
            for (const char* known :
                 {"gps", "glonass", "galileo", "orbit_trajectory", "navigation_file", "sp3_file", "tle_file"})
                if (lower.starts_with(known)) return std::nullopt;
            return "gps, glonass, galileo, orbit_trajectory, navigation_file, sp3_file or tle_file";
        });
    const std::string definition = lower_case(section.definition);
    const std::string folder(trimmed(project_folder));
    if (definition.starts_with("gps") || definition.starts_with("glonass")) {
        section.kind = definition.starts_with("gps") ? TransmitterKind::gps : TransmitterKind::glonass;
        section.file_name = ask_file_name(dialogue, "yuma file name (located inside Project folder)", folder);
        // Padded to 256 characters so that the A200 field that shows it has more than it needs.
        // Code that opens the file must trim it, as the trajectory branch does.
        section.file_path = fixed_text(folder + section.file_name, folder_text_width);
    } else if (definition.starts_with("galileo")) {
        section.kind = TransmitterKind::galileo;
    } else if (definition.starts_with("orbit_trajectory")) {
        section.kind = TransmitterKind::trajectory;
        // A file whose points cannot be read is refused, and another name asked for.
        while (true) {
            // The path is rebuilt on each turn of the loop, so a refused file leaves nothing
            // behind once a readable or missing one is named.
            section.trajectory_name = ask_file_name(dialogue, free_format_line({"trajectory file name"}), folder);
            section.file_name = section.trajectory_name;
            section.file_path = fixed_text(folder + section.trajectory_name, folder_text_width);
            try {
                section.trajectory_points = count_trajectory_points(std::string(trimmed(section.file_path)));
                break;
            } catch (const InputError& error) {
                dialogue.refuse(error.what());
            }
        }
        // The number answered is used directly as the value of the enumeration, and
        // record_transmitter casts it back to the same 1 or 2. The check on the answer is what
        // keeps other values out of the cast.
        section.trajectory_form = static_cast<TrajectoryForm>(ask_until_usable(
            dialogue, [&] { dialogue.ask("earth centered + time coordinates (1) or latitude longitude altitude + time (2)"); },
            [&] { return dialogue.integer("the trajectory file form (1 or 2)"); },
            [](int form) -> std::optional<std::string> {
                if (form == 1 || form == 2) return std::nullopt;
                return "a form 1 or 2";
            }));
    } else {
        // The third kind needs no test: the definition has passed the list of seven keywords, and
        // the branches before have taken the other six.
        const OrbitFileKind kind = definition.starts_with("navigation_file") ? OrbitFileKind::navigation
                                   : definition.starts_with("sp3_file")      ? OrbitFileKind::precise
                                                                             : OrbitFileKind::two_line_elements;
        section.kind = TransmitterKind::orbit_files;
        const std::string noun(orbit_file_noun(kind));
        section.file_name = ask_file_name(dialogue, noun + " name (located inside Project folder)", folder);
        section.file_path = fixed_text(folder + section.file_name, folder_text_width);
        const std::string question =
            kind == OrbitFileKind::two_line_elements
                ? "satellites to take (catalogue numbers or names, a name of several words in double quotes; "
                  "a blank line for all)"
                : "systems or satellites to take (G, E, C, R, J, or satellites such as G05 E11; a blank line for all)";
        // The read gives an empty optional for a quote left open, which the check refuses; value()
        // is therefore filled here. A blank line gives an empty list, which stands for all
        // satellites and must not be confused with that failure.
        const std::vector<std::string> selection = ask_until_usable(
            dialogue, [&] { dialogue.ask(question); },
            [&] { return selection_words(dialogue.line("the satellites to take from the " + noun)); },
            [&](const std::optional<std::vector<std::string>>& words) -> std::optional<std::string> {
                const std::string expected = kind == OrbitFileKind::two_line_elements
                                                 ? "catalogue numbers or names"
                                                 : "system letters (G, E, C, R, J) or satellites (G05, E11)";
                if (!words) return expected + ", found a quote left open";
                if (const std::optional<std::string> fault = orbit_selection_fault(kind, *words))
                    return expected + ", found " + *fault;
                return std::nullopt;
            }).value();
        // Built after the selection is accepted, so the kind, the located file and the list belong
        // to one another. The list was checked against the rules of this kind.
        section.orbit_file = OrbitFile{kind, located_file(section.file_name, folder), selection};
    }
    section.power_w = ask_until_usable(
        dialogue, [&] { dialogue.ask("Power transmitted (W)"); }, [&] { return dialogue.real("the transmitted power (W)"); },
        [](float power) { return limit_fault(transmitted_power_limit, power); });
    // Placed after the branches that set section.kind, on which the choice between a Glonass band
    // and a fixed frequency depends.
    ask_band(dialogue, section);
    section.atmospheric_losses_db = ask_until_usable(
        dialogue, [&] { dialogue.ask("atmospheric_losses (typical 0.5 dB)"); },
        [&] { return dialogue.real("the atmospheric losses (dB)"); },
        [](float losses) { return limit_fault(atmospheric_losses_limit, losses); });

    TextOutput& console = dialogue.console();
    console.write(transmitter_heading, {section.definition});
    if (section.almanac()) console.write(shown_almanac, {section.file_path});
    if (section.kind == TransmitterKind::orbit_files) {
        const std::vector<std::string>& selection = section.orbit_file.selection;
        console.write(shown_orbit_file, {std::string(orbit_file_noun(section.orbit_file.kind)), section.file_path,
                                         selection.empty() ? std::string("all") : selection_line(selection)});
    }
    // These are the values as typed, before they are rounded to their data.txt fields. The
    // frequency shows as 0 for a Glonass almanac with L1 or L2.
    console.write(shown_transmitter, {section.power_w, section.frequency_hz, section.atmospheric_losses_db});
    return section;
}

// Writes the blocks in a fixed order: orbit, band, power, losses. The file name goes in without
// the project folder, padded so that the A200 field is filled from its left.
void record_transmitter(const TransmitterSection& section, TextOutput& data_file) {
    const std::string named = fixed_text(section.file_name, folder_text_width);
    switch (section.kind) {
    case TransmitterKind::gps: data_file.write(almanac_block, {"#gps", named}); break;
    case TransmitterKind::glonass: data_file.write(almanac_block, {"#glonass", named}); break;
    case TransmitterKind::galileo: data_file.write(galileo_block, {}); break;
    case TransmitterKind::trajectory:
        data_file.write(trajectory_block, {named, static_cast<int>(section.trajectory_form)});
        break;
    case TransmitterKind::orbit_files:
        data_file.write(orbit_file_block, {std::string(orbit_file_keyword(section.orbit_file.kind)), named,
                                           selection_line(section.orbit_file.selection)});
        break;
    case TransmitterKind::fixed_point:
    case TransmitterKind::none: break;
    }
    // "Other" has to be told apart before the test on the length of the name, as it is written
    // with a number and not as a band name.
    if (section.band_name == "Other") {
        data_file.write(other_band_block, {section.frequency_hz / 1e6f});
    } else if (!section.band_name.empty()) {
        data_file.write(section.band_name.size() == 2 ? band_block : three_letter_band_block, {section.band_name});
    }
    data_file.write(power_block, {section.power_w});
    data_file.write(losses_block, {section.atmospheric_losses_db});
}

// Fills the scenario as a run of the written data.txt would, so a change to a record above needs
// the matching change here. Values written with few digits pass through as_recorded_single for
// that reason.
void apply_transmitter(const TransmitterSection& section, CreatedScenario& created) {
    Scenario& s = created.scenario;
    s.transmitter_kind = section.kind;
    s.placement = Placement::position;
    if (is_constellation(section.kind)) s.link_capacity = constellation_slots;
    if (section.almanac()) s.almanac_file = section.file_path;
    if (section.kind == TransmitterKind::orbit_files) s.orbit_files = {section.orbit_file};
    if (section.kind == TransmitterKind::trajectory) {
        // A trajectory has one link per point of its file, so both the capacity and the count are
        // the number of points, 0 for a file that is still to be made.
        s.link_capacity = s.link_count = section.trajectory_points;
        created.trajectory_file = fixed_text(section.trajectory_name, folder_text_width);
        created.trajectory_form = section.trajectory_form;
    }
    s.glonass_band = section.glonass_band;
    // Rounded in MHz, the unit of the record, and then scaled to Hz. An answer of 1234.5678 MHz is
    // written 0.123457E+04, so the run uses 1234.57 MHz. A named band is recorded by its name and
    // loses no digits.
    s.frequency_hz = section.band_name == "Other"
                         ? as_recorded_single(recorded_real, section.frequency_hz / 1e6f) * 1e6f
                         : section.frequency_hz;
    s.frequency_step_hz = 0;
    // The one carrier of the dialogue, as the reader of its data.txt lists it.
    s.carriers.clear();
    // A Glonass band is listed with a frequency of 0 and the band itself, the same convention as
    // in the section. The name of another carrier is made from the rounded frequency, so this must
    // come after frequency_hz is set.
    if (!section.band_name.empty())
        s.carriers.push_back({section.band_name == "Other" ? other_carrier_name(s.frequency_hz) : section.band_name,
                              section.glonass_band == GlonassBand::none ? s.frequency_hz : 0.0f, section.glonass_band});
    // Watts to decibels relative to 1 W: 50 W gives 10 log10(50), about 16.99. The rounding to two
    // decimals is done on the watts, since those are what the record holds.
    s.transmitted_power_db = 10.0f * std::log10(as_recorded_single(recorded_power, section.power_w));
    s.atmospheric_losses_db = as_recorded_single(recorded_power, section.atmospheric_losses_db);
}

// ---- Second section: the receiver -----------------------------------------

struct ReceiverSection {
    std::string station_name;         // 50 characters
    std::array<int, 6> position{};    // latitude d, m, s, longitude d, m, s
    float altitude_m = 0;             // station altitude (m)
    Receiver receiver;

    float latitude_deg() const { return degrees_minutes_seconds(position[0], position[1], position[2]); }
    // A longitude west of Greenwich is moved into the positive turn: -75 degrees becomes 285. The
    // input check must use the angle before this step, and ask_receiver computes it separately for
    // that.
    float longitude_deg() const {
        const float longitude = degrees_minutes_seconds(position[3], position[4], position[5]);
        return longitude < 0 ? longitude + 360.0f : longitude;
    }
};

// Each value within the range data.txt's reader takes it in.
struct ReceiverQuestion {
    std::string_view prompt;
    // A pointer to the member lets one table drive both the questions and the rounding in
    // apply_receiver. The prompt also serves as the description of what was expected in a refusal.
    float Receiver::*field;
    const InputLimit* limit;
};
// The questions are asked in this order. A new entry is asked, checked and rounded by the loops,
// but record_receiver lists its fields by hand and needs the value added there too.
constexpr std::array<ReceiverQuestion, 11> receiver_questions{{
    {"mask elevation angle (degrees) (typical 5 degrees)", &Receiver::mask_angle, &mask_angle_limit},
    {"temperature degrees C (typical 20 degrees)", &Receiver::temperature_c, &receiver_temperature_limit},
    {"oscillator noise (rad) (typical 0.122 rad)", &Receiver::oscillator_noise, &oscillator_noise_limit},
    {"Loop natural frequency (Hz) (typical 3 Hz)", &Receiver::loop_natural_frequency_hz,
     &loop_natural_frequency_limit},
    {"insertion loss (dB) (typical 2.5 dB)", &Receiver::insertion_loss_db, &insertion_loss_limit},
    {"Chip length (typical 293.0523 m.)", &Receiver::chip_length_m, &chip_length_limit},
    {"Bandwidth DLL (typical 10 Hz)", &Receiver::bandwidth_dll_hz, &dll_bandwidth_limit},
    {"Correlator spacing (typical 0.1 chips)", &Receiver::correlator_spacing, &correlator_spacing_limit},
    {"Integration time (typical 0.01 s.)", &Receiver::integration_time_s, &integration_time_limit},
    {"Bandwidth PLL (typical 10 Hz)", &Receiver::bandwidth_pll_hz, &pll_bandwidth_limit},
    {"Loop order (typical 3)", &Receiver::loop_order, &loop_order_limit},
}};

std::optional<std::string> receiver_value_fault(const ReceiverQuestion& question, float value) {
    return limit_fault(*question.limit, value);
}

// The station name starts the result file names: one that could not be part
// of a file name is refused and asked again.
std::string ask_station_name(Dialogue& dialogue) {
    // Only the name is asked again on a fault, not the section. The check sees the padded,
    // possibly cut name, which is the text that is kept.
    while (true) {
        dialogue.ask("receiver name");
        std::string name = dialogue.text(station_name_width, "the receiver name");
        const std::optional<std::string> fault = station_name_fault(name);
        if (!fault) return name;
        dialogue.console().write_line(
            free_format_line({"the receiver name", *fault, "and cannot start a file name: give another name"}));
    }
}

ReceiverSection ask_receiver(Dialogue& dialogue) {
    ReceiverSection section;
    dialogue.console().write(receiver_title, {});
    section.station_name = ask_station_name(dialogue);
    const std::string expected = "the station position: six integers (degrees, minutes, seconds of latitude and longitude) "
                                 "and the altitude (m)";
    while (true) {
        dialogue.ask("latitude (deg min sec (integers)) , longitude (deg min sec (integers)) , altitude (metres (real))");
        // The six integers are stored in the section while they are parsed, so a refused answer
        // can leave some of them changed. The loop ends only after a full set has been parsed and
        // checked, which overwrites them.
        const std::optional<double> altitude = dialogue.usable([&] {
            const std::vector<std::string> position = dialogue.words(7, expected);
            for (std::size_t k = 0; k < section.position.size(); ++k)
                if (!parse_integer(position[k], section.position[k])) dialogue.fail(expected, position[k]);
            double altitude_m = 0;
            if (!parse_real(position[6], altitude_m)) dialogue.fail(expected, position[6]);
            return altitude_m;
        });
        if (!altitude) continue;
        section.altitude_m = static_cast<float>(*altitude);
        // The longitude as answered is what the limit is tested on. longitude_deg() would already
        // have added 360 to a negative value, and the message would quote a number the user did
        // not type.
        const float longitude = degrees_minutes_seconds(section.position[3], section.position[4], section.position[5]);
        std::optional<std::string> fault = limit_fault(latitude_limit, section.latitude_deg());
        if (!fault) fault = limit_fault(longitude_limit, longitude);
        // Runs only when the two angles are in range, so one fault is reported at a time. The
        // altitude is tested as a double, before the rounding to 32 bits.
        if (!fault) fault = limit_fault(station_altitude_limit, *altitude);
        if (!fault) break;
        dialogue.refuse(*fault);
    }
    for (const ReceiverQuestion& question : receiver_questions) {
        section.receiver.*question.field = ask_until_usable(
            dialogue, [&] { dialogue.ask(question.prompt); }, [&] { return dialogue.real(question.prompt); },
            [&](float value) { return receiver_value_fault(question, value); });
    }
    TextOutput& console = dialogue.console();
    console.write(receiver_heading, {});
    console.write(shown_station_position,
                  {section.latitude_deg(), section.longitude_deg(), section.altitude_m});
    write_station_records(section.station_name, section.receiver, console);
    return section;
}

// The receiver values carry no names in the file: their place in the lines tells them apart. The
// order and the number of values on each line must therefore stay as they are.
void record_receiver(const ReceiverSection& section, TextOutput& data_file) {
    data_file.write(receiver_block, {1, 1, section.station_name});
    data_file.write_lines(station_position_record(section.position, section.altitude_m));
    const Receiver& r = section.receiver;
    data_file.write(receiver_mask, {r.mask_angle});
    // The third value is a constant 0 that no question fills. It holds its place in the line so
    // that the loop natural frequency and the insertion loss stay fourth and fifth.
    data_file.write(receiver_values,
                    {r.temperature_c, r.oscillator_noise, 0.0f, r.loop_natural_frequency_hz, r.insertion_loss_db});
    data_file.write(receiver_values, {r.chip_length_m, r.bandwidth_dll_hz, r.correlator_spacing});
    data_file.write(receiver_values, {r.integration_time_s, r.bandwidth_pll_hz, r.loop_order});
}

void apply_receiver(const ReceiverSection& section, Scenario& s) {
    s.station_defined = true;
    s.station_count = 1;
    s.station_name = section.station_name;
    s.station_latitude = section.latitude_deg();
    s.station_longitude = section.longitude_deg();
    // Rounded in metres, as the record holds it, and converted to kilometres afterwards: 123.4 m
    // becomes 0.1234 km.
    s.station_altitude_km = static_cast<float>(as_recorded(recorded_real, section.altitude_m) / 1000.0);
    s.receiver = section.receiver;
    // The receiver is copied whole first, then each questioned value is replaced by its recorded
    // form. The mask angle has one decimal in its record, so 7.26 becomes 7.3; the others keep the
    // six digits of E14.6.
    for (const ReceiverQuestion& question : receiver_questions) {
        float& value = s.receiver.*question.field;
        value = as_recorded_single(question.field == &Receiver::mask_angle ? recorded_mask : recorded_real, value);
    }
}

// ---- Third section: the simulation ----------------------------------------

// One weekday answer and one date answer.
struct DayAndTime {
    // Serves the display only. The records take the name from weekday_index, so an answer in
    // capitals or with text after the name does not reach data.txt.
    std::string day_name;  // first ten characters of the weekday answer
    int weekday_index = 0;
    std::array<int, 6> values{};  // day of month, month, year, hours, minutes, seconds

    // The clock time as decimal hours: 14 30 0 gives 14.5.
    float clock_hours() const { return degrees_minutes_seconds(values[3], values[4], values[5]); }
    // The order turns round here: the answer has the day of the month first, CalendarDate the year
    // first.
    CalendarDate date() const { return {values[2], values[1], values[0]}; }
};

struct SimulationSection {
    float flux = 0;
    DayAndTime start, end;
    std::array<int, 3> step{};  // hours, minutes, seconds
    float time_step_hours = 0;
    int time_step_count = 0;
    TimeReference reference;
    bool scintillations = false;

    // Gathers the two ends of the run for the length test, the step count and the time reference,
    // so all three work from the same dates and hours.
    TimeSpan span() const {
        return {start.weekday_index, start.clock_hours(), end.clock_hours(), start.date(), end.date()};
    }
};

// A date not on the weekday answered, where the weekday follows from the date.
std::optional<std::string> weekday_fault(const Dialogue& dialogue, int weekday_index, const CalendarDate& date) {
    // With data.txt the weekday is a record of its own, so a weekday that disagrees with the date
    // is let through. The date must exist before this is called, as weekday_of is computed from
    // it.
    if (!dialogue.weekday_from_date() || weekday_of(date) == weekday_index) return std::nullopt;
    return "a date on the weekday answered, " + std::string(weekday_name(weekday_index)) +
           " (scenario.toml holds the date, its weekday follows from it), found a " +
           std::string(weekday_name(weekday_of(date)));
}

// A weekday name, then a date and a clock time that exist.
DayAndTime ask_day_and_time(Dialogue& dialogue, std::string_view day_question, std::string_view date_question) {
    DayAndTime day;
    const std::string day_answer = ask_until_usable(
        dialogue, [&] { dialogue.ask(day_question, "sunday monday tuesday wednesday thursday friday saturday"); },
        [&] { return dialogue.text(date_answer_width, "a weekday name"); },
        [](const std::string& answer) -> std::optional<std::string> {
            if (weekday_at_start(answer)) return std::nullopt;
            return "a weekday name (sunday .. saturday)";
        });
    day.day_name = day_answer.substr(0, day_name_width);
    // The dereference holds because the same test accepted this answer in the loop above.
    day.weekday_index = weekday_at_start(day_answer)->index;
    const std::string expected = "day of month, month, year, hours, minutes, seconds (six integers)";
    // The check first makes sure that the date and the clock time exist, and only then compares
    // the weekday. A refusal repeats the date question alone; the weekday already accepted stays.
    day.values = ask_until_usable(
        dialogue, [&] { dialogue.ask(date_question, "day of month, month, year, hours, minutes, seconds"); },
        [&] { return dialogue.date_values(dialogue.text(date_answer_width, expected), expected); },
        [&](const std::array<int, 6>& values) -> std::optional<std::string> {
            if (std::optional<std::string> fault = dated_values_fault(values)) return fault;
            return weekday_fault(dialogue, day.weekday_index, {values[2], values[1], values[0]});
        });
    return day;
}

SimulationSection ask_simulation(Dialogue& dialogue) {
    SimulationSection section;
    do {
        dialogue.ask("flux number between 65 and 193");
        // An answer that cannot be read has printed its refusal and counts as 0, which fails the
        // range test. A number outside the range brings the question back without a message.
        section.flux = dialogue.usable([&] { return dialogue.real("the solar flux F10.7"); }).value_or(0.0f);
    } while (!flux_in_range(section.flux));
    section.start = ask_day_and_time(dialogue, "starting day of simulation", "starting date and time of simulation (integers)");
    section.end = ask_day_and_time(dialogue, "last day of simulation", "ending date and time of simulation (integers)");
    // An end before the start, or a span beyond the longest, is asked again.
    while (!(section.span().length_hours() >= 0 &&
             section.span().length_hours() <= static_cast<float>(max_span_days * 24))) {
        // The start is kept and only the end is asked again. The condition is written as the
        // negation of a valid length, so a length that compares false both ways would be refused
        // as well.
        dialogue.refuse("an end not before the start, at most " + std::to_string(max_span_days) + " days later");
        section.end = ask_day_and_time(dialogue, "last day of simulation", "ending date and time of simulation (integers)");
    }
    // A step of zero would make the number of steps infinite.
    while (section.time_step_hours <= 0) {
        dialogue.ask("time step : hours , minutes, seconds");
        const std::optional<std::vector<int>> answer =
            dialogue.usable([&] { return dialogue.integers(3, "the time step (hours, minutes, seconds)"); });
        if (!answer) continue;
        const std::vector<int>& step = *answer;
        // Kept as integers for the record, next to the decimal hours used in the computation. The
        // hours decide whether the loop ends: 0 0 30 gives about 0.00833 and passes, 0 0 0 is
        // asked again.
        section.step = {step[0], step[1], step[2]};
        section.time_step_hours = degrees_minutes_seconds(step[0], step[1], step[2]);
        if (section.time_step_hours <= 0)
            dialogue.console().write_line(free_format_line({"the time step should be above 0"}));
    }
    // The added 1 counts the starting instant, and the cast drops the fraction. Two hours in steps
    // of 30 minutes give 4 + 1 = 5 instants, both ends included; in steps of 45 minutes 2.67 + 1
    // is cut to 3, the last at 1 h 30. A span of zero gives one.
    section.time_step_count = static_cast<int>(section.span().length_hours() / section.time_step_hours + 1.0f);
    const std::string unit = ask_until_usable(
        dialogue, [&] { dialogue.ask("time unit : tgps, UT, SLT (solar local time i.e. removing the longitude from UT)"); },
        [&] { return lower_case(dialogue.text(answer_width, "the time unit (tgps, UT or SLT)")); },
        [](const std::string& answer) -> std::optional<std::string> {
            if (answer.starts_with("tgps") || answer.starts_with("ut") || answer.starts_with("slt")) return std::nullopt;
            return "tgps, UT or SLT";
        });
    // One of the three flags is set, and record_simulation writes one keyword for it. The last
    // branch needs no test because the check let only the three units through.
    if (unit.starts_with("tgps")) {
        section.reference.gps_time = true;
    } else if (unit.starts_with("ut")) {
        section.reference.universal_time = true;
    } else {
        section.reference.solar_local_time = true;
    }
    dialogue.ask("scintillations calculation : (Y or N) ?");
    // Anything but Y or y, a blank line included, means no and is not asked again. The
    // confirmation at the end of the section is the chance to correct it.
    const char scintillations = dialogue.text(1, "the scintillations answer (Y or N)")[0];
    section.scintillations = scintillations == 'Y' || scintillations == 'y';

    TextOutput& console = dialogue.console();
    console.write(simulation_heading, {});
    console.write(shown_days, {section.flux, section.start.day_name, section.start.values[0], section.start.values[1],
                               section.start.values[2], section.end.day_name, section.end.values[0],
                               section.end.values[1], section.end.values[2]});
    write_time_span_records(section.reference, section.span(), section.time_step_hours, console);
    return section;
}

// The start and the end are written as two lines of the same layout, in that order, followed by
// the step. The keywords for the time unit and the scintillations carry no value: their presence
// is the setting.
void record_simulation(const SimulationSection& section, TextOutput& data_file) {
    data_file.write(flux_block, {section.flux});
    data_file.write(time_keyword, {});
    for (const DayAndTime* day : {&section.start, &section.end}) {
        const std::array<int, 6>& v = day->values;
        data_file.write(time_line, {weekday_name(day->weekday_index), v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    data_file.write(step_line, {section.step[0], section.step[1], section.step[2]});
    if (section.reference.gps_time) data_file.write(time_reference_block, {"#tgps"});
    if (section.reference.universal_time) data_file.write(time_reference_block, {"#UT"});
    if (section.reference.solar_local_time) data_file.write(time_reference_block, {"#SLT"});
    // Nothing is written for a no, so the absence of the keyword stands for it.
    if (section.scintillations) data_file.write(scintillations_block, {});
}

// The flux is rounded to its two recorded decimals, so 120.456 becomes 120.46; the step comes from
// integers and needs no rounding. The start and end hours are not set here: create_scenario passes
// them on through the time span.
void apply_simulation(const SimulationSection& section, Scenario& s) {
    s.flux = as_recorded_single(recorded_flux, section.flux);
    s.day_of_month = section.start.values[0];
    s.month = section.start.values[1];
    s.year = section.start.values[2];
    s.time_step_hours = section.time_step_hours;
    s.time_step_count = section.time_step_count;
    s.scintillations = section.scintillations;
}

// ---- The maps section ------------------------------------------------------

struct MapsSection {
    // The number is written to data.txt as it stands, and all_maps() compares with the same 3, so
    // the values must not be renumbered.
    int map_kind = 0;  // 2 TEC map, 3 TEC, phase and S4 maps
    std::array<int, 7> latitude{};   // start d, m, s, step d, m, s, count
    std::array<int, 7> longitude{};
    float frequency_mhz = 0;
    float flux = 0;
    std::string day_name = std::string(map_day_name_width, ' ');
    std::array<int, 6> date{};  // day of month, month, year, hours, minutes, seconds (universal time)

    bool all_maps() const { return map_kind == 3; }
    // The grid is the product of the two counts, held last in each axis: 21 latitudes and 41
    // longitudes make 861 points.
    int point_count() const { return latitude[6] * longitude[6]; }
};

// Asks and reads in one go, so its callers give ask_until_usable an empty question. Called as the
// read step, it prints the question again after a refusal.
std::array<int, 7> ask_grid_axis(Dialogue& dialogue, std::string_view axis) {
    dialogue.ask("map extent : " + std::string(axis) +
                 " mininimum (degrees minutes seconds), step (degrees minutes seconds) and number of steps (7 integers) ,");
    const std::vector<int> values =
        dialogue.integers(7, "the " + std::string(axis) + " start, step (degrees, minutes, seconds) and count");
    std::array<int, 7> axis_values{};
    std::copy(values.begin(), values.end(), axis_values.begin());
    return axis_values;
}

void show_grid_axis(std::string_view title, const std::array<int, 7>& a, TextOutput& console) {
    console.write(shown_grid_axis, {title, a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
}

MapsSection ask_maps(Dialogue& dialogue) {
    MapsSection section;
    const std::string kind = ask_until_usable(
        dialogue, [&] { dialogue.ask("only tec map (T) or all maps (s4) ?"); },
        [&] { return lower_case(dialogue.text(answer_width, "the map kind (T or s4)")); },
        [](const std::string& answer) -> std::optional<std::string> {
            // Looking at the first character is sound for a blank answer too, since the text is
            // padded to 50 characters.
            if (answer[0] == 't' || answer.starts_with("s4")) return std::nullopt;
            return "T or s4";
        });
    section.map_kind = kind[0] == 't' ? 2 : 3;
    section.latitude = ask_until_usable(
        dialogue, [] {}, [&] { return ask_grid_axis(dialogue, "latitude"); },
        [](const std::array<int, 7>& a) -> std::optional<std::string> {
            const float first = degrees_minutes_seconds(a[0], a[1], a[2]);
            // The points are evenly spaced, so testing the first and the last covers those
            // between. From 40 degrees with a step of 0 30 0 and 21 points, the last is 40 + 20 x
            // 0.5 = 50. The count less one is used because the first point lies at the start
            // itself.
            const float last = first + static_cast<float>(a[6] - 1) * degrees_minutes_seconds(a[3], a[4], a[5]);
            if (auto fault = limit_fault(map_points_limit, static_cast<double>(a[6]))) return fault;
            if (auto fault = limit_fault(latitude_limit, first)) return fault;
            return limit_fault(latitude_limit, last);
        });
    section.longitude = ask_until_usable(
        dialogue, [] {}, [&] { return ask_grid_axis(dialogue, "longitude"); },
        [](const std::array<int, 7>& a) -> std::optional<std::string> {
            // Same test as for the latitude, with the longitude's own limits. The count is checked
            // first, so its fault is the one reported when the extent is wrong as well.
            const float first = degrees_minutes_seconds(a[0], a[1], a[2]);
            const float last = first + static_cast<float>(a[6] - 1) * degrees_minutes_seconds(a[3], a[4], a[5]);
            if (auto fault = limit_fault(map_points_limit, static_cast<double>(a[6]))) return fault;
            if (auto fault = limit_fault(longitude_limit, first)) return fault;
            return limit_fault(longitude_limit, last);
        });
    section.frequency_mhz = ask_until_usable(
        dialogue, [&] { dialogue.ask("operationnal frequency (MHz) ?"); },
        [&] { return dialogue.real("the map frequency (MHz)"); },
        [](float megahertz) { return limit_fault(carrier_limit, megahertz); });
    dialogue.ask("flux number ?");
    do {
        section.flux = dialogue.usable([&] { return dialogue.real("the solar flux F10.7"); }).value_or(0.0f);
        dialogue.ask("flux number between 65 and 193");
    } while (!flux_in_range(section.flux));
    const std::string expected =
        "six integers after the weekday (day of month, month, year, hours, minutes, seconds)";
    // The answer is kept as text, and its check parses it in full: weekday, six integers, existing
    // date, matching weekday. The integers start right after the letters of the weekday, whose
    // length weekday_at_start gives.
    const std::string date = ask_until_usable(
        dialogue,
        [&] { dialogue.ask("date : day, day_of_month month year and UT (hours minutes seconds) (character*9 + 6 integers) ?"); },
        [&] { return dialogue.text(date_answer_width, "the map date"); },
        [&](const std::string& answer) -> std::optional<std::string> {
            const std::optional<Weekday> weekday = weekday_at_start(answer);
            if (!weekday) return std::string("a weekday name (sunday .. saturday) first");
            const std::array<int, 6> values =
                dialogue.date_values(std::string_view(answer).substr(weekday->name_length), expected);
            if (std::optional<std::string> fault = dated_values_fault(values)) return fault;
            return weekday_fault(dialogue, weekday->index, {values[2], values[1], values[0]});
        });
    // The accepted text is parsed a second time to get its values. This runs outside usable(),
    // where a failure would end the dialogue, and relies on the check having parsed the same text
    // in the same way.
    const Weekday weekday = *weekday_at_start(date);
    // Keeps the letters as typed, cut to the weekday name and padded to nine, because the record
    // has no blank between the name and the first number's field.
    section.day_name = fixed_text(std::string_view(date).substr(0, weekday.name_length), map_day_name_width);
    section.date = dialogue.date_values(std::string_view(date).substr(weekday.name_length), expected);

    TextOutput& console = dialogue.console();
    console.write(maps_heading, {});
    console.write_line(section.all_maps() ? "creation of TEC, phase and s4 maps" : "creation of a TEC map");
    show_grid_axis("initial point for the latitude", section.latitude, console);
    show_grid_axis("initial point for the longitude", section.longitude, console);
    console.write(shown_map_frequency, {section.frequency_mhz});
    console.write(shown_map_flux, {section.flux});
    const std::array<int, 6>& d = section.date;
    console.write(shown_map_date, {section.day_name, d[0], d[1], d[2]});
    console.write(shown_map_time, {d[3], d[4], d[5]});
    return section;
}

void record_maps(const MapsSection& section, TextOutput& data_file) {
    data_file.write(maps_block, {});
    data_file.write(map_kind_line, {section.map_kind});
    // Latitude first, then longitude. The two lines have no label, so this order alone tells them
    // apart.
    for (const std::array<int, 7>* axis : {&section.latitude, &section.longitude}) {
        const std::array<int, 7>& a = *axis;
        data_file.write_line(free_format_line({a[0], a[1], a[2], a[3], a[4], a[5], a[6]}));
    }
    data_file.write(map_frequency_block, {section.frequency_mhz});
    data_file.write(map_flux_block, {section.flux});
    const std::array<int, 6>& d = section.date;
    data_file.write(map_date_block, {section.day_name, d[0], d[1], d[2], d[3], d[4], d[5]});
}

// A map is treated as a single instant with one link per grid point. The frequency and the clock
// time are not stored here; create_scenario takes the frequency from the section for the echo.
void apply_maps(const MapsSection& section, Scenario& s) {
    s.time_step_count = 1;
    s.time_step_hours = 0;
    s.station_count = 1;
    s.link_count = section.point_count();
    s.scintillations = section.all_maps();
    s.flux = as_recorded_single(recorded_flux, section.flux);
    s.day_of_month = section.date[0];
    s.month = section.date[1];
    s.year = section.date[2];
}

}  // namespace

std::string_view scenario_file_name(ScenarioForm form) {
    return form == ScenarioForm::toml ? "scenario.toml" : "data.txt";
}

// Runs the whole dialogue, then writes the scenario file, then completes the scenario it returns.
// An input that ends early throws before the first file is touched, so the project keeps its old
// scenario.
CreatedScenario create_scenario(std::string_view project_folder, std::istream& answers, TextOutput& console,
                                ScenarioForm form) {
    Dialogue dialogue(answers, console, form);
    CreatedScenario created;
    Scenario& s = created.scenario;

    // What the echo and the time reference need at the end.
    TimeReference reference;
    TimeSpan span;
    float echo_frequency_hz = 0;
    bool maps_entered = false;

    // The sections accepted; data.txt receives them once the last one is.
    std::optional<TransmitterSection> transmitter;
    std::optional<ReceiverSection> receiver;
    std::optional<SimulationSection> simulation;
    std::optional<MapsSection> maps;

    // The first character is enough, in either case, so "links" and "L" are the same answer. A
    // blank line gives a space and is refused.
    const char run_kind = ask_until_usable(
        dialogue, [&] { console.write(first_question, {}); },
        [&] { return static_cast<char>(std::tolower(static_cast<unsigned char>(dialogue.text(answer_width, "links or maps (L or M)")[0]))); },
        [](char answer) -> std::optional<std::string> {
            if (answer == 'l' || answer == 'm') return std::nullopt;
            return "L or M";
        });
    if (run_kind == 'l') {
        console.write(links_introduction, {scenario_file_name(form)});
        transmitter = until_confirmed(dialogue, transmitter_confirmation,
                                      [&](Dialogue& d) { return ask_transmitter(d, project_folder); });
        apply_transmitter(*transmitter, created);
        // Taken after apply_transmitter, so the echo shows the rounded frequency that the run
        // uses. It is 0 for a Glonass almanac with L1 or L2.
        echo_frequency_hz = s.frequency_hz;

        receiver = until_confirmed(dialogue, receiver_confirmation, ask_receiver);
        apply_receiver(*receiver, s);

        simulation = until_confirmed(dialogue, simulation_confirmation, ask_simulation);
        apply_simulation(*simulation, s);
        reference = simulation->reference;
        // Copied out because the time reference is applied at the very end. A maps dialogue leaves
        // both the reference and the span at their defaults.
        span = simulation->span();
    } else {
        maps_entered = true;
        maps = until_confirmed(dialogue, maps_confirmation, ask_maps);
        apply_maps(*maps, s);
        echo_frequency_hz = maps->frequency_mhz * 1e6f;
    }

    // The scenario is complete: the scenario file it replaces (the run has
    // the user's agreement) is kept as data.txt.bak or scenario.toml.bak.
    const std::string folder(trimmed(project_folder));
    const std::string data_path = folder + "data.txt";
    // Shared by the two forms, so both start from the same records. The sections not entered are
    // empty and skipped: a links run writes three, a maps run one.
    const auto record_sections = [&](TextOutput& data_file) {
        if (transmitter) record_transmitter(*transmitter, data_file);
        if (receiver) record_receiver(*receiver, data_file);
        if (simulation) record_simulation(*simulation, data_file);
        if (maps) record_maps(*maps, data_file);
        data_file.flush();
    };
    // A trajectory file named but missing is made, empty, for the user to fill.
    const std::string trajectory_path =
        transmitter && transmitter->kind == TransmitterKind::trajectory ? std::string(trimmed(transmitter->file_path))
                                                                         : std::string();
    // Gives true only when it made the file, which tells the caller whether it may remove it
    // again. An existing file is left alone, because creating it anew would empty the user's
    // points.
    const auto make_trajectory_file = [&] {
        std::error_code missing;
        if (trajectory_path.empty() || std::filesystem::exists(native_path(trajectory_path), missing)) return false;
        TextOutput::create(trajectory_path).flush();
        return true;
    };
    if (form == ScenarioForm::data_txt) {
        keep_as_backup(data_path);
        {
            // The inner block ends the life of the output before the trajectory file is made, so
            // data.txt is complete by then.
            TextOutput data_file = TextOutput::create(data_path);
            record_sections(data_file);
        }
        make_trajectory_file();
    } else {
        // The records go through scenario.toml's writer, which reads the
        // trajectory file: it is made first. A data.txt beside the new file
        // would be a second, different scenario of the project.
        const bool trajectory_made = make_trajectory_file();
        const std::string toml_path = folder + std::string(scenario_file_name(form));
        // The records are kept in memory and converted from there. No scenario file is renamed or
        // written until the conversion has succeeded.
        std::ostringstream records;
        {
            TextOutput records_output(records, toml_path);
            record_sections(records_output);
        }
        std::string toml;
        try {
            toml = toml_text_of_records(folder, records.str(), toml_path);
        } catch (const InputError&) {
            std::error_code ignored;
            // Removes the file only if this call made it, so a failed conversion leaves the
            // project folder as it was. The error code is ignored to let the conversion's own
            // error reach the caller through the rethrow.
            if (trajectory_made) std::filesystem::remove(native_path(trajectory_path), ignored);
            throw;
        }
        // Both old files are moved aside once the new text is ready and before it is written.
        // Moving them earlier would leave the project without a scenario if the conversion failed.
        keep_as_backup(toml_path);
        keep_as_backup(data_path);
        TextOutput toml_file = TextOutput::create(toml_path);
        toml_file.write_text(toml);
        toml_file.flush();
    }

    // Must follow the apply functions, since it works on the scenario they filled, and come before
    // the echo, which is made from that scenario.
    apply_time_reference(reference, span, s);
    created.notes.add(NoteKind::input_echo, input_echo(s, reference, span, echo_frequency_hz, !maps_entered));
    return created;
}

}  // namespace tavo
