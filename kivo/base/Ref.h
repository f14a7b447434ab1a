// Intrusive reference counting for engine objects.
//
// An object starts with a count of 0; the first RefPtr that takes it raises the count to 1, and
// the last one to let go deletes it. There is no autorelease pool: `T::create(...)` returns a
// RefPtr<T>, a parent node holds RefPtrs to its children, and game code "retains" an object by
// keeping a RefPtr. Raw pointers never own; because the count lives in the object, a raw pointer
// to a live object can always be turned back into an owning RefPtr.
#pragma once

#include <cstddef>
#include <utility>

namespace kivo {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++_referenceCount; }
    // Deletes the object when the count reaches 0.
    void release() {
        if (--_referenceCount == 0) delete this;
    }
    unsigned getReferenceCount() const { return _referenceCount; }

protected:
    Ref() = default;
    virtual ~Ref() = default;

private:
    unsigned _referenceCount = 0;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* object) : _object(object) {
        if (_object) _object->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other._object) {}
    RefPtr(RefPtr&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
    template <class U>
    RefPtr(RefPtr<U>&& other) noexcept : _object(other.detach()) {}
    ~RefPtr() {
        if (_object) _object->release();
    }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(_object, other._object);
        return *this;
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    T& operator*() const { return *_object; }
    // Implicit so that an owning handle can be passed where the engine takes a raw pointer
    // (`parent->addChild(Sprite::create(...))`); the callee retains what it keeps.
    operator T*() const { return _object; }
    explicit operator bool() const { return _object != nullptr; }

    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& other) noexcept { std::swap(_object, other._object); }
    // Gives up ownership without releasing; the caller takes over the count.
    T* detach() { return std::exchange(_object, nullptr); }

private:
    T* _object = nullptr;
};

template <class T, class U>
bool operator==(const RefPtr<T>& a, const RefPtr<U>& b) {
    return a.get() == b.get();
}
template <class T>
bool operator==(const RefPtr<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}

// The one way to construct an engine object: `auto node = makeRef<Node>();`
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace kivo
