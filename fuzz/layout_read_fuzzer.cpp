// Record reading of the layout engine: the first line of the input is the
// layout notation, the rest the records read with it, once failing on an
// unreadable field and once marking it.
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "fuzz/scratch_file.h"
#include "platform/layout.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    const std::string text = fuzzing::as_text(data, size);
    const std::size_t end_of_notation = std::min(text.find('\n'), text.size());
    std::optional<Layout> layout;
    try {
        layout.emplace(std::string_view(text).substr(0, end_of_notation));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    const std::string records = end_of_notation < text.size() ? text.substr(end_of_notation + 1) : std::string();
    for (const UnreadableField unreadable : {UnreadableField::error, UnreadableField::marked}) {
        TextInput input = TextInput::from_text("records", records);
        try {
            // Two passes over the layout, so that reading resumes at its reverted part.
            const std::size_t count = 2 * layout->data_items();
            const std::vector<ReadField> fields = layout->read(input, count, unreadable);
            if (fields.size() != count) fuzzing::broken("a read that gives another number of fields");
        } catch (const InputError&) {
        } catch (const std::logic_error&) {
            // A layout that cannot read (no data items in its reverted part).
        }
    }
    return 0;
}
