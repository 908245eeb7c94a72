#pragma once
// Four-point Lagrange interpolation over stored samples, for delays that fall between frames.
#include <emmintrin.h>

#include <cstddef>
#include <type_traits>

#include "engine/sample_types.h"

// The value at x of the cubic through points[0], points[stride], points[2 stride], points[3 stride]
// taken at 0, 1, 2, 3. Integer types give a whole number (truncated toward zero, not wrapped to the
// type), float gives what an f32 holds, double the value itself.
template <class Traits>
f64 cubicInterpolate(const typename Traits::Sample* points, size_t stride, f64 x) {
    typedef typename Traits::Sample S;
    const f64 p0 = points[0], p1 = points[stride], p2 = points[2 * stride], p3 = points[3 * stride];
    const f64 v = (x * (3.0 * (x - 3.0) * (p1 * (x - 2.0) - p2 * (x - 1.0)) + p3 * (x - 1.0) * (x - 2.0)) -
                   p0 * (x - 1.0) * (x - 2.0) * (x - 3.0)) /
                  6.0;
    if constexpr (std::is_integral<S>::value) return truncExact(v);
    else return (f64)(S)v;
}

// The same for two tracks side by side: points[k stride] and points[k stride + 1], each lane through
// the same operations as cubicInterpolate.
template <class Traits>
__m128d cubicInterpolatePair(const typename Traits::Sample* points, size_t stride, f64 x) {
    typedef typename Traits::Sample S;
    auto at = [&](size_t k) { return _mm_set_pd((f64)points[k * stride + 1], (f64)points[k * stride]); };
    const __m128d p0 = at(0), p1 = at(1), p2 = at(2), p3 = at(3), xx = _mm_set1_pd(x);
    const __m128d a = _mm_set1_pd(x - 3.0), b = _mm_set1_pd(x - 2.0), c = _mm_set1_pd(x - 1.0);
    const __m128d d = _mm_sub_pd(_mm_mul_pd(p1, b), _mm_mul_pd(p2, c));
    const __m128d f = _mm_mul_pd(_mm_set1_pd(3.0 * (x - 3.0)), d);
    const __m128d h = _mm_mul_pd(_mm_mul_pd(p3, c), b);
    const __m128d m = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(p0, c), b), a);
    const __m128d v = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(xx, _mm_add_pd(f, h)), m), _mm_set1_pd(6.0));
    if constexpr (std::is_integral<S>::value) {
        alignas(16) f64 lanes[2];
        _mm_store_pd(lanes, v);
        return _mm_set_pd(truncExact(lanes[1]), truncExact(lanes[0]));
    } else if constexpr (std::is_same<S, f32>::value) {
        return _mm_cvtps_pd(_mm_cvtpd_ps(v));
    } else {
        return v;
    }
}
