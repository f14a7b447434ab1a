/*
 * Keeps one density value for the whole process, stored as given.
 */
#include "kivo/io/Device.h"

namespace kivo {

namespace {
int displayDpi = 160;
}

int Device::getDPI() { return displayDpi; }
void Device::setDPI(int dpi) { displayDpi = dpi; }

}  // namespace kivo
