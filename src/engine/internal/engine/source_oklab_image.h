#pragma once

// The planar Oklab image the rendering engines read: the source's pixels once bled and
// converted (engine/source_planes.h), and each downsampling stage's result.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace facetry {

// A vector whose new elements are left unset instead of zeroed: for buffers that are then
// written whole, so that each page is touched once, by the loop that fills it.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using UninitializedVector = std::vector<T, UninitializedAllocator<T>>;

// Planar Oklab + alpha copy of an image. Planes are row-major and never changed once filled.
struct SourceOklabImage {
    UninitializedVector<float> L;
    UninitializedVector<float> A;
    UninitializedVector<float> B;
    UninitializedVector<float> Alpha;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

}  // namespace facetry
