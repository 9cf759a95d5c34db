/*
 * Reports that pictures are drawn and leaves the console untouched.
 */
#include "pictures/images.h"

namespace tavo {

bool images_enabled() { return true; }

void announce_images_off(TextOutput&) {}

}  // namespace tavo
