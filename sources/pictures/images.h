// Whether this program draws PNG pictures. A program built without the Cairo
// headers keeps the same functions, draws nothing and says so once per run.
#pragma once

namespace tavo {

class TextOutput;

// False in a program built without the Cairo headers.
bool images_enabled();

// The one console line of a run whose program draws no image ("images are
// off ..."); writes nothing when images are on.
void announce_images_off(TextOutput& console);

}  // namespace tavo
