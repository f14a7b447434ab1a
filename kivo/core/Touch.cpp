/*
 * Creates and moves touches, and converts their stored design points to window pixels through the
 * Director each time an InView getter is called.
 */
#include "kivo/core/Touch.h"

#include "kivo/core/Director.h"

namespace kivo {

RefPtr<Touch> Touch::create(int id, const Vec2& location) {
    RefPtr<Touch> touch(new Touch());
    touch->_id = id;
    // All three start equal, so getDelta() is zero until the first setTouchInfo().
    touch->_location = touch->_previousLocation = touch->_startLocation = location;
    return touch;
}

void Touch::setTouchInfo(int id, const Vec2& location) {
    _id = id;
    // Must run before _location is overwritten; _startLocation keeps its value.
    _previousLocation = _location;
    _location = location;
}

Vec2 Touch::getLocationInView() const { return Director::getInstance()->convertToUI(_location); }
Vec2 Touch::getPreviousLocationInView() const { return Director::getInstance()->convertToUI(_previousLocation); }
Vec2 Touch::getStartLocationInView() const { return Director::getInstance()->convertToUI(_startLocation); }

}  // namespace kivo
