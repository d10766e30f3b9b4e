/*
 * Shrinks a square image by giving each output pixel the weighted mean of the source pixels under
 * it. The weights are worked out once for a single axis and used for both rows and columns, which
 * is why the source has to be square. Colours are multiplied by alpha before averaging and divided
 * by the averaged alpha afterwards.
 */
#include "tools/pictures/AreaDownscale.h"

#include <vector>

namespace
{
/** One output pixel's share of each source pixel along one axis: weights summing to 1. */
struct Span
{
    // Source index that weights[0] belongs to; weights[k] belongs to first + k.
    int first = 0;
    std::vector<double> weights;
};

std::vector<Span> spans (int sourceSize, int size)
{
    std::vector<Span> result (static_cast<size_t> (size));
    // Source pixels per output pixel. From 5 to 2 the step is 2.5: output 0 gets weights 0.4, 0.4,
    // 0.2 from pixel 0 on, and output 1 gets 0.2, 0.4, 0.4 from pixel 2 on, so both share pixel 2.
    const auto step = static_cast<double> (sourceSize) / size;
    for (int i = 0; i < size; ++i)
    {
        const auto start = i * step, end = (i + 1) * step;
        auto& span = result[static_cast<size_t> (i)];
        span.first = static_cast<int> (start);
        // The bound on sourceSize matters when rounding puts the last end slightly above it, which
        // would otherwise add a pixel outside the image.
        for (int s = span.first; s < sourceSize && s < end; ++s)
            span.weights.push_back ((std::min (end, s + 1.0) - std::max (start, static_cast<double> (s)))
                                    / step);
    }
    return result;
}
} // namespace

juce::Image areaDownscale (const juce::Image& source, int size)
{
    jassert (source.getWidth() == source.getHeight() && source.getWidth() >= size && size > 0);
    const auto sourceSize = source.getWidth();

    // Alpha-weighted colour and alpha, so averaging mixes only what is visible.
    std::vector<double> premultiplied (static_cast<size_t> (sourceSize * sourceSize * 4));
    for (int y = 0; y < sourceSize; ++y)
        for (int x = 0; x < sourceSize; ++x)
        {
            const auto colour = source.getPixelAt (x, y);
            const auto alpha = colour.getFloatAlpha();
            auto* p = &premultiplied[static_cast<size_t> ((y * sourceSize + x) * 4)];
            p[0] = colour.getFloatRed() * alpha;
            p[1] = colour.getFloatGreen() * alpha;
            p[2] = colour.getFloatBlue() * alpha;
            p[3] = alpha;
        }

    const auto axis = spans (sourceSize, size);
    juce::Image result (juce::Image::ARGB, size, size, true);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            double sum[4] = {};
            const auto& rows = axis[static_cast<size_t> (y)];
            const auto& columns = axis[static_cast<size_t> (x)];
            for (size_t j = 0; j < rows.weights.size(); ++j)
                for (size_t i = 0; i < columns.weights.size(); ++i)
                {
                    // The product of the two shares is the share of the area. In the 5 to 2 case
                    // the corner pixel counts 0.4 * 0.4 = 0.16 and the centre pixel 0.2 * 0.2 =
                    // 0.04.
                    const auto weight = rows.weights[j] * columns.weights[i];
                    const auto index = ((rows.first + static_cast<int> (j)) * sourceSize + columns.first
                                        + static_cast<int> (i))
                                       * 4;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += weight * premultiplied[static_cast<size_t> (index + c)];
                }
            const auto alpha = sum[3];
            // A fully transparent pixel has no colour to recover and would divide by zero; the
            // image was created cleared, so it stays transparent. Otherwise, half opaque red and
            // half transparent sums to red 0.5 and alpha 0.5, giving full red at half alpha.
            if (alpha <= 0.0)
                continue;
            result.setPixelAt (x,
                               y,
                               juce::Colour::fromFloatRGBA (static_cast<float> (sum[0] / alpha),
                                                            static_cast<float> (sum[1] / alpha),
                                                            static_cast<float> (sum[2] / alpha),
                                                            static_cast<float> (alpha)));
        }
    return result;
}
