#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define KLEV_FLOAT_LANES_SSE2 1
#include <emmintrin.h>
#else
#define KLEV_FLOAT_LANES_SSE2 0
#endif

/** Four floats worked on together: one SSE register on x86-64, four plain floats elsewhere.

    Only what the recursive filters need: IEEE add, subtract and multiply lane by lane (exactly
    the arithmetic of the same scalar operations, so lanes reproduce scalar code bit for bit), lane
    selection and a few moves between lanes. No fused multiply-add, on purpose. */
struct FloatLanes
{
#if KLEV_FLOAT_LANES_SSE2
    __m128 v;

    static FloatLanes broadcast (float x) noexcept
    {
        return {_mm_set1_ps (x)};
    }
    static FloatLanes of (float l0, float l1, float l2, float l3) noexcept
    {
        return {_mm_setr_ps (l0, l1, l2, l3)};
    }
    static FloatLanes load (const float* p) noexcept
    {
        return {_mm_loadu_ps (p)};
    }
    void store (float* p) const noexcept
    {
        _mm_storeu_ps (p, v);
    }

    /** [p0, p1, q0, q1] */
    static FloatLanes loadPairs (const float* p, const float* q) noexcept
    {
        // __m64 may alias anything, so these casts are safe for float data.
        const auto low = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p));
        return {_mm_loadh_pi (low, reinterpret_cast<const __m64*> (q))};
    }
    /** Lanes 0 and 1 to p, lanes 2 and 3 to q. */
    void storePairs (float* p, float* q) const noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (p), v);
        _mm_storeh_pi (reinterpret_cast<__m64*> (q), v);
    }
    /** Lane 0 to p, lane 2 to q. */
    void storeEvenLanes (float* p, float* q) const noexcept
    {
        _mm_store_ss (p, v);
        _mm_store_ss (q, _mm_movehl_ps (v, v));
    }

    /** [l0, l0, l2, l2] */
    FloatLanes evenLanesDoubled() const noexcept
    {
        return {_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0))};
    }
    /** [l1, l1, l3, l3] */
    FloatLanes oddLanesDoubled() const noexcept
    {
        return {_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1))};
    }
    /** [a0, b0, a2, b2] */
    static FloatLanes evenLanesOf (FloatLanes a, FloatLanes b) noexcept
    {
        const auto ab = _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)); // a0 a2 b0 b2
        return {_mm_shuffle_ps (ab, ab, _MM_SHUFFLE (3, 1, 2, 0))};
    }
    /** [a0, a1, b0, b1] */
    static FloatLanes lowHalvesOf (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_movelh_ps (a.v, b.v)};
    }
    /** [a2, a3, b2, b3] */
    static FloatLanes highHalvesOf (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_movehl_ps (b.v, a.v)};
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_add_ps (a.v, b.v)};
    }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_sub_ps (a.v, b.v)};
    }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_mul_ps (a.v, b.v)};
    }

    /** Lanes where use is set come from a, the others from b. */
    static FloatLanes select (FloatLanes use, FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_or_ps (_mm_and_ps (use.v, a.v), _mm_andnot_ps (use.v, b.v))};
    }
    /** A selection mask from four flags. */
    static FloatLanes mask (bool l0, bool l1, bool l2, bool l3) noexcept
    {
        const auto m = [] (bool b) { return b ? -1 : 0; };
        return {_mm_castsi128_ps (_mm_setr_epi32 (m (l0), m (l1), m (l2), m (l3)))};
    }
#else
    float v[4];

    static FloatLanes broadcast (float x) noexcept
    {
        return {{x, x, x, x}};
    }
    static FloatLanes of (float l0, float l1, float l2, float l3) noexcept
    {
        return {{l0, l1, l2, l3}};
    }
    static FloatLanes load (const float* p) noexcept
    {
        return {{p[0], p[1], p[2], p[3]}};
    }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }
    static FloatLanes loadPairs (const float* p, const float* q) noexcept
    {
        return {{p[0], p[1], q[0], q[1]}};
    }
    void storePairs (float* p, float* q) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
        q[0] = v[2];
        q[1] = v[3];
    }
    void storeEvenLanes (float* p, float* q) const noexcept
    {
        *p = v[0];
        *q = v[2];
    }
    FloatLanes evenLanesDoubled() const noexcept
    {
        return {{v[0], v[0], v[2], v[2]}};
    }
    FloatLanes oddLanesDoubled() const noexcept
    {
        return {{v[1], v[1], v[3], v[3]}};
    }
    static FloatLanes evenLanesOf (FloatLanes a, FloatLanes b) noexcept
    {
        return {{a.v[0], b.v[0], a.v[2], b.v[2]}};
    }
    static FloatLanes lowHalvesOf (FloatLanes a, FloatLanes b) noexcept
    {
        return {{a.v[0], a.v[1], b.v[0], b.v[1]}};
    }
    static FloatLanes highHalvesOf (FloatLanes a, FloatLanes b) noexcept
    {
        return {{a.v[2], a.v[3], b.v[2], b.v[3]}};
    }

    template <typename Op>
    static FloatLanes lanewise (FloatLanes a, FloatLanes b, Op op) noexcept
    {
        FloatLanes r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }
    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x + y; });
    }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x - y; });
    }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept
    {
        return lanewise (a, b, [] (float x, float y) { return x * y; });
    }
    static FloatLanes select (FloatLanes use, FloatLanes a, FloatLanes b) noexcept
    {
        FloatLanes r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = std::bit_cast<std::uint32_t> (use.v[i]) != 0 ? a.v[i] : b.v[i];
        return r;
    }
    static FloatLanes mask (bool l0, bool l1, bool l2, bool l3) noexcept
    {
        const auto m = [] (bool b) { return std::bit_cast<float> (b ? 0xffffffffu : 0u); };
        return {{m (l0), m (l1), m (l2), m (l3)}};
    }
#endif
};
