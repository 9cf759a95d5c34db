// Text files that may be gzip-compressed (navigation and orbit files are
// published as .gz): read whole, decompressed when they are.
#pragma once

#include <string_view>

#include "platform/text_file.h"

namespace tavo {

// Reads a plain or gzip-compressed text file; raises InputError naming the
// file when it cannot be opened or its compressed data are damaged.
TextInput read_text_maybe_gzip(std::string_view path);

}  // namespace tavo
