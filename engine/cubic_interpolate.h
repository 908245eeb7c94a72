#pragma once
// Four-point Lagrange interpolation over stored samples, for delays that fall between frames.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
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

// Two samples side by side as f64.
inline __m128d samplePair(const i16* at) {
    i32 both;
    memcpy(&both, at, 4);
    const __m128i v = _mm_cvtsi32_si128(both);
    return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
inline __m128d samplePair(const i32* at) { return _mm_cvtepi32_pd(_mm_loadl_epi64((const __m128i*)at)); }
inline __m128d samplePair(const f32* at) { return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)at))); }
inline __m128d samplePair(const f64* at) { return _mm_loadu_pd(at); }

// The same for two tracks side by side: points[k stride] and points[k stride + 1], each lane through
// the same operations as cubicInterpolate.
template <class Traits>
__m128d cubicInterpolatePair(const typename Traits::Sample* points, size_t stride, f64 x) {
    typedef typename Traits::Sample S;
    const __m128d p0 = samplePair(points), p1 = samplePair(points + stride), p2 = samplePair(points + 2 * stride);
    const __m128d p3 = samplePair(points + 3 * stride), xx = _mm_set1_pd(x);
    const __m128d a = _mm_set1_pd(x - 3.0), b = _mm_set1_pd(x - 2.0), c = _mm_set1_pd(x - 1.0);
    const __m128d d = _mm_sub_pd(_mm_mul_pd(p1, b), _mm_mul_pd(p2, c));
    const __m128d f = _mm_mul_pd(_mm_set1_pd(3.0 * (x - 3.0)), d);
    const __m128d h = _mm_mul_pd(_mm_mul_pd(p3, c), b);
    const __m128d m = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(p0, c), b), a);
    const __m128d v = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(xx, _mm_add_pd(f, h)), m), _mm_set1_pd(6.0));
    if constexpr (std::is_integral<S>::value) {
        // Toward zero; sample values as 32-bit integers.
        const __m128d limit = _mm_set1_pd(2147483648.0);
        const __m128d inside = _mm_cmplt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), v), limit);
        if (_mm_movemask_pd(inside) == 3) return _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
        alignas(16) f64 lanes[2];
        _mm_store_pd(lanes, v);
        return _mm_set_pd(truncExact(lanes[1]), truncExact(lanes[0]));
    } else if constexpr (std::is_same<S, f32>::value) {
        return _mm_cvtps_pd(_mm_cvtpd_ps(v));
    } else {
        return v;
    }
}
