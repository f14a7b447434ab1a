#include "game/promo/Telopx.h"

#include <algorithm>

#include "game/platform/Nkosplugin.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"
#include "kivo/io/HttpClient.h"
#include "kivo/scene/Label.h"

using namespace kivo;

namespace {

// Byte offsets at which each UTF-8 character of `text` starts, and the text's size at the end.
std::vector<std::size_t> characterstarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes of UTF-8 have the form 10xxxxxx and are passed over. For "aé" (61 C3
        // A9) the result is 0, 1, 3: two characters and the end.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

// The text with each of its lines cut to its first character: a label's height is its line
// count times the font's line height, whatever the characters, so this measures as high as the
// whole text at any size for the cost of a few glyphs.
std::string lineshape(const std::string& text) {
    const std::vector<std::size_t> starts = characterstarts(text);
    std::string shape;
    bool linestart = true;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const std::string character = text.substr(starts[k], starts[k + 1] - starts[k]);
        if (character == "\n") {
            shape += character;
            linestart = true;
        } else if (linestart) {
            shape += character;
            linestart = false;
        }
    }
    return shape;
}

// True only when the tag was awaited. One occurrence is taken out, so each stored tag admits one
// answer.
bool removetag(std::vector<int>& pending, int tag) {
    auto found = std::find(pending.begin(), pending.end(), tag);
    if (found == pending.end()) return false;
    pending.erase(found);
    return true;
}

}  // namespace

RefPtr<Textwithmoredata> Textwithmoredata::create() { return RefPtr<Textwithmoredata>(new Textwithmoredata()); }

RefPtr<Telopx> Telopx::createWithDetails(const std::vector<Nkpromotextoftelopx>& texts, const Size& size,
                                         const Color4B& background) {
    RefPtr<Telopx> band(new Telopx());
    if (!band->initWithDetails(texts, size, background)) return {};
    return band;
}

bool Telopx::initWithDetails(const std::vector<Nkpromotextoftelopx>& texts, const Size& size,
                             const Color4B& background) {
    if (size.width <= 0 || size.height <= 0) return false;
    setColor(Color3B(background.r, background.g, background.b));
    setOpacity(background.a);
    setContentSize(size);
    // Flashing hides and shows the band; the lines go with it.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);

    Nkosplugin* platform = Nkosplugin::sharedInstance();
    for (const Nkpromotextoftelopx& entry : texts) {
        if (entry.text == "zucksnative") {
            _zuckspending.push_back(platform->getzucksnative(entry));
        } else if (entry.text == "imobilenative") {
            int tag = platform->getimobilenative(entry);
            if (tag != 0) _imobilepending.push_back(tag);
        } else {
            addtelop({entry, ""});
        }
    }
    if (!_zuckspending.empty() || !_imobilepending.empty()) {
        if (Nkpromoclientx* client = Nkpromoclientx::peekInstance()) {
            client->addListener(this);
            _listening = true;
        }
    }

    _touchlistener = EventListenerTouchOneByOne::create();
    _touchlistener->setSwallowTouches(true);
    // A band the document lays over a scene's controls leaves them their touches.
    _touchlistener->setBehindSceneGraph(true);
    _touchlistener->onTouchBegan = [this](Touch* touch, Event*) { return touchbegan(touch); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchlistener, this);
    return true;
}

Telopx::~Telopx() { stoplistening(); }

// Runs both when the band leaves and from the destructor; the flag makes the second call do
// nothing.
void Telopx::stoplistening() {
    if (!_listening) return;
    _listening = false;
    if (Nkpromoclientx* client = Nkpromoclientx::peekInstance()) client->removeListener(this);
}

void Telopx::addtelop(const Teloptextwithimpurl& line) {
    const Nkpromotextoftelopx& entry = line.text;
    if (entry.text.empty() || !(entry.speed > 0)) return;
    const float height = getContentSize().height;

    // The largest whole font size whose line fits the band's height, tried on the line's shape
    // (lineshape): a long line of many different characters laid out at every size tried would
    // hold the frame for seconds.
    const std::string shape = lineshape(entry.text);
    RefPtr<Label> probe;
    for (int size = static_cast<int>(height); size >= 1; --size) {
        probe = Label::createWithTTF(shape, kFont, static_cast<float>(size));
        if (!probe) return;
        if (probe->getContentSize().height <= height) break;
    }
    if (!probe || probe->getContentSize().height > height) return;
    const float fontsize = probe->getFontSize();
    RefPtr<Label> whole = Label::createWithTTF(entry.text, kFont, fontsize);
    if (!whole) return;

    RefPtr<Textwithmoredata> node = Textwithmoredata::create();
    node->target = entry.target;
    node->impurl = line.impurl;
    node->speed = entry.speed;
    node->setContentSize(whole->getContentSize());
    node->setCascadeOpacityEnabled(true);
    node->setPosition(getContentSize().width, (height - whole->getContentSize().height) / 2);
    node->setVisible(false);

    // Pieces under kMaxlabelwidth, left to right: take the rest, halve the characters taken
    // until the piece is narrow enough (a single character always is).
    const std::vector<std::size_t> starts = characterstarts(entry.text);
    const std::size_t characters = starts.size() - 1;
    float x = 0;
    for (std::size_t first = 0; first < characters;) {
        std::size_t taken = characters - first;
        RefPtr<Label> piece;
        while (true) {
            piece = Label::createWithTTF(entry.text.substr(starts[first], starts[first + taken] - starts[first]), kFont,
                                         fontsize);
            if (!piece || piece->getContentSize().width < kMaxlabelwidth || taken == 1) break;
            taken /= 2;
        }
        if (!piece) return;
        piece->setAnchorPoint(Vec2(0, 0));
        piece->setTextColor(entry.colour.tobytes());
        piece->setPosition(x, 0);
        x += piece->getContentSize().width;
        node->addChild(piece);
        first += taken;
    }

    addChild(node);
    auto after = std::find_if(_lines.begin(), _lines.end(), [this](const auto& l) { return l.get() == _current; });
    if (entry.placement == 1 && after != _lines.end()) {
        _lines.insert(after + 1, node);
    } else {
        _lines.push_back(node);
    }
    // A band that runs with nothing to show (all its lines were adverts still on their way)
    // starts with the first line that arrives.
    if (_running && !_current) flowindex(0);
}

void Telopx::flowindex(std::size_t index) {
    if (_lines.empty()) return;
    // Also closes the loop: after index 2 of three lines, 3 becomes 0.
    if (index >= _lines.size()) index = 0;
    Textwithmoredata* line = _lines[index].get();
    _current = line;
    const float y = line->getPositionY();
    const float width = line->getContentSize().width;
    line->setPosition(getContentSize().width, y);
    line->setVisible(true);
    if (!line->impurl.empty()) attackimpressionurl(line->impurl);
    // The path runs from x = band width to x = -line width: a band of 320 and a text of 480 make
    // 800 points, 8 seconds at speed 100.
    const float distance = getContentSize().width + width;
    line->runAction(Sequence::create(MoveTo::create(distance / line->speed, Vec2(-width, y)), DelayTime::create(pause),
                                     Hide::create(), CallFunc::create([this, index] { flowindex(index + 1); })));
}

void Telopx::starttelops() {
    // Without this, a line still under way would later call flowindex too, and two chains would
    // run at once.
    stop();
    _running = true;
    flowindex(0);
}

void Telopx::stop() {
    for (const auto& line : _lines) {
        line->stopAllActions();
        line->setVisible(false);
    }
    _current = nullptr;
    _running = false;
}

void Telopx::flashbriefly() {
    // A fresh action for each step. The five waits hide the band three times within half a second
    // and end with it shown.
    auto wait = [] { return DelayTime::create(0.1f); };
    runAction(Sequence::create(Hide::create(), wait(), Show::create(), wait(), Hide::create(), wait(), Show::create(),
                               wait(), Hide::create(), wait(), Show::create()));
}

void Telopx::attackimpressionurl(const std::string& url) {
    if (!Nkpromonewtargetx::isWebAddress(url)) return;
    // An impression server is someone else's: short limits, and nothing of the answer is read.
    HttpRequestOptions options{.connectTimeoutSeconds = 5, .totalTimeoutSeconds = 10, .maxBodyBytes = 64u << 10};
    HttpClient::getInstance()->get(
        url, "impression", [](const HttpResponse&) {}, options);
}

bool Telopx::isshown() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

bool Telopx::touchbegan(Touch* touch) {
    const Rect area(Vec2::ZERO, getContentSize());
    // A touch on a hidden band, the hidden moments of a flash included, is refused and so not
    // swallowed.
    if (!isshown() || !area.containsPoint(convertToNodeSpace(touch->getLocation()))) return false;
    if (_current && _current->target.nktargettype() != Nkpromonewtargetx::Nktargettype_none) {
        Nksound::pon();
        _current->target.open();
        flashbriefly();
    } else {
        Nksound::cancel();
    }
    return true;
}

void Telopx::zucksnativerequestfinished(const Teloptextwithimpurl& line, int tag) {
    if (removetag(_zuckspending, tag)) addtelop(line);
}

void Telopx::imobilenativerequestfinished(const Nkpromotextoftelopx& entry, int tag) {
    if (!removetag(_imobilepending, tag)) return;
    Nkpromotextoftelopx line = entry;
    // Placement 0 sends the advert to the end of the loop, whatever the entry asked for.
    line.placement = 0;
    addtelop({line, ""});
}

void Telopx::onEnter() {
    LayerColor::onEnter();
    starttelops();
}

void Telopx::onExitTransitionDidStart() {
    stoplistening();
    LayerColor::onExitTransitionDidStart();
}
