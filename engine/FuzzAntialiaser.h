#pragma once

#include <vector>

/** "Fuzz" with first-order antiderivative anti-aliasing: each output sample is the curve's mean
    over the straight step from the previous input to this one, (F(x1) - F(x0)) / (x1 - x0), with F
    the curve's antiderivative. Averaging over the step removes most of what the curve makes above
    the oversampled rate's half, at the cost of a half-sample delay and a gentle high cut at that
    rate (a box filter one sample wide), both negligible at 16x.

    F has no closed form; it is tabulated once in double precision (values and slopes every 1/256,
    cubic Hermite in between; beyond +-8 the curve is flat to double precision). One instance per
    channel: it remembers the previous input. Real-time safe once prepared. */
class FuzzAntialiaser
{
public:
    /** Builds the shared table (allocates once per process). */
    static void tabulate();

    /** Sizes the scratch for blocks of up to maxSamples (allocates) and forgets the previous
        input. */
    void prepare (int maxSamples);

    /** Forgets the previous input: the next sample starts a new step from where it is. */
    void reset() noexcept { primed = false; }

    /** Replaces each sample u by the averaged curve at x = g u, with g ramping linearly from
        gStart towards gEnd over the block, as the plain curves do. Blocks longer than prepared
        are left alone (the engine never sends one). */
    void process (float* samples, int numSamples, float gStart, float gEnd) noexcept;

    /** The fuzz curve and its antiderivative (F(0) = 0), in double precision. */
    static double curve (double x) noexcept;
    static double antiderivative (double x) noexcept;

private:
    // The previous block's last driven sample, then this block's; their antiderivatives, slopes.
    std::vector<double> steps, values, slopes;
    double previousX = 0.0;
    bool primed = false;
};
