#pragma once
// A pointer to an object or component that knows when its target has been destroyed.
//
// Plain pointers to scene objects dangle once the object is destroyed at the end of a frame; a Ref reads
// back as null instead. Making the first Ref to a target allocates its small life token; later ones share it.

#include <memory>

namespace rieles {

class LifeToken {
public:
    bool alive = true;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target, std::shared_ptr<const LifeToken> token) : target_(target), token_(std::move(token)) {}

    // The target, or nullptr once it has been destroyed (or when the Ref is empty).
    T* Get() const { return token_ && token_->alive ? target_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* other) const { return Get() == other; }

    template <typename U>
    Ref<U> StaticCast() const {
        return Ref<U>(static_cast<U*>(target_), token_);
    }

private:
    T* target_ = nullptr;
    std::shared_ptr<const LifeToken> token_;
};

// Base of everything that can hand out Refs to itself.
class RefTarget {
public:
    RefTarget() = default;
    RefTarget(const RefTarget&) : RefTarget() {}  // a copy has its own life
    RefTarget& operator=(const RefTarget&) { return *this; }
    ~RefTarget() { MarkDead(); }

protected:
    template <typename T>
    Ref<T> MakeRef(T* self) const {
        if (!token_) token_ = std::make_shared<LifeToken>();
        return Ref<T>(self, token_);
    }
    void MarkDead() const {
        if (token_) token_->alive = false;
    }

private:
    mutable std::shared_ptr<LifeToken> token_;
};

}  // namespace rieles
