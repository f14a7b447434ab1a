// Device: facts about the display the engine runs on.
#pragma once

namespace kivo {

class Device {
public:
    // Display density in dots per inch. The host sets it (the desktop has no real phone
    // density; `--dpi` chooses one); 160 until then.
    static int getDPI();
    static void setDPI(int dpi);
};

}  // namespace kivo
