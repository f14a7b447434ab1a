// The records of the promotion document: colours, positions, targets, pictures, buttons,
// cycling buttons, ticker lines and bands, and the screen that groups them.
//
// They are plain values read once from the document (Nkpromodocument) and copied into the
// nodes built from them (NkpromoKivo2dxtools, Telopx). Pictures are shared textures of the
// promotion client's own texture cache.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/platform/Nkosplugin.h"
#include "kivo/base/Color.h"
#include "kivo/base/Ref.h"
#include "kivo/render/Texture2D.h"

// Components 0 to 1. The default is opaque black: a colour that misses any component reads as
// this whatever the others say.
class Nkpromocolorx {
public:
    float r = 0, g = 0, b = 0, a = 1;

    // Each component times 255, fraction dropped; values outside 0..1 are held to it.
    kivo::Color4B tobytes() const;
};

// Which point of the screen area (w x h) the offset (x, y) is measured from.
enum class Nkrelationx : int {
    Nkrelationx_bottomleft = 4,
    Nkrelationx_topleft = 6,
    Nkrelationx_centre = 9,
    Nkrelationx_bottomright = 10,
    Nkrelationx_topright = 16,
};

class Nkpromopositioningx {
public:
    double x = 0, y = 0;  // design points
    Nkrelationx relation = Nkrelationx::Nkrelationx_centre;
};

class Nkpromonewtargetx {
public:
    enum Nktargettype : int {
        Nktargettype_none = 0,
        Nktargettype_nkapps = 1,
        Nktargettype_url = 2,
        Nktargettype_app = 3,
        Nktargettype_imobilenative = 4,
    };

    Nktargettype kind = Nktargettype_none;
    std::string _detail;
    bool openoutside = false;

    const std::string& detail() const { return _detail; }
    Nktargettype nktargettype() const { return kind; }

    // Hands the target to the platform side: the maker's apps, an address, a store page or a
    // tap on a native advert. An address that isOpenableAddress refuses opens nothing.
    void open() const;

    // The document comes from the network, so only web and store addresses may leave the game:
    // http, https or market, nothing but visible ASCII, at most 2,048 bytes.
    static bool isOpenableAddress(const std::string& address);
    // The same for the addresses the game itself requests: http and https only.
    static bool isWebAddress(const std::string& address);
    // The request tag a native-advert target carries in its detail: the number it starts with,
    // truncated; 0 when none fits an int.
    static int advertisingtag(const std::string& detail);
};

class Nkpromoimagex {
public:
    kivo::RefPtr<kivo::Texture2D> texture;  // none when the document lacks the picture
    Nkpromopositioningx positioning;
    bool blink = false;
};

class Nkpromobuttonx {
public:
    kivo::RefPtr<kivo::Texture2D> off;  // normal
    kivo::RefPtr<kivo::Texture2D> on;   // pressed
    Nkpromopositioningx positioning;
    Nkpromonewtargetx target;

    void setName(const std::string& name) { _name = name; }
    const std::string& name() const { return _name; }

private:
    std::string _name;
};

class Nkpromocyclebuttonx {
public:
    float frametime = 5.0f;  // seconds each button shows
    std::vector<Nkpromobuttonx> buttons;

    void setName(const std::string& name) { _name = name; }
    const std::string& name() const { return _name; }

private:
    std::string _name;
};

// One ticker line.
class Nkpromotextoftelopx {
public:
    // 1: the line joins the band right after the line now scrolling; 0: at the end.
    int placement = 0;
    std::string text;
    float speed = 0;  // points per second; 0 when the document gave none
    Nkpromonewtargetx target;
    Nkpromocolorx colour;
};

// A ticker line with the address requested each time it starts to scroll (empty: none).
struct Teloptextwithimpurl {
    Nkpromotextoftelopx text;
    std::string impurl;
};

// One ticker band.
class Nkpromotelopx {
public:
    Nkpromopositioningx positioning;
    int h = 0;  // band height, points
    std::vector<Nkpromotextoftelopx> texts;
    Nkpromocolorx bgcolor;
    bool random = true;
};

class Nkpromoscreenx {
public:
    std::vector<Nkpromobuttonx> buttons;
    // Slot number -> the ad set offered there.
    std::map<int, Nkadset> adratios;
    std::vector<Nkpromocyclebuttonx> cyclebuttons;
    std::vector<Nkpromoimagex> images;
    std::vector<Nkpromotelopx> telops;
};
