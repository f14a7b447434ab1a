// Touch: one finger (or the mouse) from the moment it goes down until it lifts.
//
// Locations are in design points with the y axis up (what the scene graph uses); the
// `InView` variants are window pixels with the y axis down, as the host reported them.
#pragma once

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {

class Touch : public Ref {
public:
    static RefPtr<Touch> create(int id, const Vec2& location);

    int getId() const { return _id; }
    Vec2 getLocation() const { return _location; }
    Vec2 getPreviousLocation() const { return _previousLocation; }
    Vec2 getStartLocation() const { return _startLocation; }
    Vec2 getDelta() const { return _location - _previousLocation; }
    Vec2 getLocationInView() const;
    Vec2 getPreviousLocationInView() const;
    Vec2 getStartLocationInView() const;

    // Moves the touch: the current location becomes the previous one.
    void setTouchInfo(int id, const Vec2& location);

protected:
    Touch() = default;

private:
    int _id = 0;
    Vec2 _location;
    Vec2 _previousLocation;
    Vec2 _startLocation;
};

}  // namespace kivo
