// Telopx: a ticker band. Its lines scroll from right to left one at a time, in a loop, with a
// pause between them. Tapping the band while a line with a target passes opens that target.
//
// Lines come from the promotion document, and from native text adverts: a document line whose
// text is "zucksnative" or "imobilenative" is a placeholder whose target detail names the ad
// slot; the platform side is asked for an advert and the answer, relayed by the promotion
// client, joins the loop (a Zucks answer right after the line now scrolling). A line whose text
// is empty or whose speed is not positive (a failed advert, a document line lacking members) is
// left out: it would be a blank stretch, or never move.
#pragma once

#include <string>
#include <vector>

#include "game/promo/Nkpromoclientx.h"
#include "kivo/scene/Layer.h"

namespace kivo {
class EventListenerTouchOneByOne;
class Touch;
}  // namespace kivo

// One line of a band: its labels as children, its content size the text's.
class Textwithmoredata : public kivo::Node {
public:
    static kivo::RefPtr<Textwithmoredata> create();

    Nkpromonewtargetx target;
    std::string impurl;  // requested each time the line starts to scroll; empty: none
    float speed = 0;     // points per second

private:
    Textwithmoredata() = default;
};

class Telopx : public kivo::LayerColor, public Protocol_nkpromoclientx {
public:
    static constexpr const char* kFont = "fonts/rounded-x-mplus-2p-bold.ttf";
    // A label is cut into pieces narrower than this (points): one texture per piece stays small.
    static constexpr float kMaxlabelwidth = 1024;

    // Null when the size is empty.
    static kivo::RefPtr<Telopx> createWithDetails(const std::vector<Nkpromotextoftelopx>& texts, const kivo::Size& size,
                                                  const kivo::Color4B& background);

    void addtelop(const Teloptextwithimpurl& line);
    void flowindex(std::size_t index);
    // From the first line, when there is one; whatever was scrolling stops first.
    void starttelops();
    void start() { starttelops(); }
    // Every line stops and hides.
    void stop();
    void flashbriefly();
    // Fire and forget: the answer is ignored, a slow server costs no frame.
    static void attackimpressionurl(const std::string& url);

    void zucksnativerequestfinished(const Teloptextwithimpurl& line, int tag) override;
    void imobilenativerequestfinished(const Nkpromotextoftelopx& entry, int tag) override;

    // Seconds between a line leaving and the next one starting.
    float pause = 1.0f;
    // In scrolling order.
    const std::vector<kivo::RefPtr<Textwithmoredata>>& lines() const { return _lines; }
    Textwithmoredata* current() const { return _current; }
    const std::vector<int>& zuckspending() const { return _zuckspending; }
    const std::vector<int>& imobilepending() const { return _imobilepending; }

    void onEnter() override;
    void onExitTransitionDidStart() override;

protected:
    Telopx() = default;
    ~Telopx() override;

private:
    bool initWithDetails(const std::vector<Nkpromotextoftelopx>& texts, const kivo::Size& size,
                         const kivo::Color4B& background);
    bool touchbegan(kivo::Touch* touch);
    bool isshown() const;
    void stoplistening();

    std::vector<kivo::RefPtr<Textwithmoredata>> _lines;
    Textwithmoredata* _current = nullptr;  // one of _lines, or none
    std::vector<int> _zuckspending;
    std::vector<int> _imobilepending;
    bool _listening = false;
    // Between starttelops and stop, even while no line is there to scroll yet.
    bool _running = false;
    kivo::RefPtr<kivo::EventListenerTouchOneByOne> _touchlistener;
};
