#pragma once

namespace tarnel {

// How deep lists and maps may hold one another. A checksum-valid frame could nest
// them until reading it runs out of stack; no value of this system comes near.
inline constexpr int kMaxValueDepth = 256;

// One level deeper while the value inside a list or map is read or written.
class ValueDepthScope {
public:
    explicit ValueDepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~ValueDepthScope() { --depth_; }
    ValueDepthScope(const ValueDepthScope&) = delete;
    ValueDepthScope& operator=(const ValueDepthScope&) = delete;

    bool tooDeep() const { return depth_ > kMaxValueDepth; }

private:
    int& depth_;
};

}  // namespace tarnel
