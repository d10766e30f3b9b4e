#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

/** What an LV2 host offers a plug-in. Hosts differ: some offer no bound on block lengths
    (lv2file), some pass the maximum block length as an integer atom of 8 bytes (Audacity), some
    offer no options at all (ffmpeg, mpv, GStreamer), and some no features whatever (ecasound). */
struct Lv2HostProfile
{
    const char* name = "URID map, options, bounded block lengths";
    bool uridMap = true;
    bool options = true;
    bool boundedBlockLength = true;
    int optionBytes = 4; // the maximum block length's atom:Int size
};

/** An LV2 host's features as a profile describes them: URID mapping (which the host's side of a
    test uses whether or not the plug-in is offered it), the options with a maximum block length,
    and bounded block lengths. */
class Lv2HostFeatures
{
public:
    explicit Lv2HostFeatures (bool boundedBlockLength = true)
        : Lv2HostFeatures (Lv2HostProfile{.boundedBlockLength = boundedBlockLength})
    {
    }

    explicit Lv2HostFeatures (const Lv2HostProfile& profile)
    {
        options[0].context = LV2_OPTIONS_INSTANCE;
        options[0].key = map (LV2_BUF_SIZE__maxBlockLength);
        options[0].size = (uint32_t) profile.optionBytes;
        options[0].type = map (LV2_ATOM__Int);
        options[0].value = &maxBlock;
        size_t count = 0;
        if (profile.uridMap)
            features[count++] = &mapFeatureEntry;
        if (profile.options)
            features[count++] = &optionsFeature;
        if (profile.boundedBlockLength)
            features[count++] = &boundedFeature;
        features[count] = nullptr;
    }

    LV2_URID map (const char* uri)
    {
        const auto found = std::find (uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return static_cast<LV2_URID> (found - uris.begin() + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    std::string unmap (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1] : std::string();
    }

    const LV2_Feature* const* list() const { return features; }
    LV2_URID_Map* mapFeature() { return &mapData; }

private:
    std::vector<std::string> uris;
    int64_t maxBlock = 512; // read as its first 4 bytes where the option says 4 (little-endian)
    LV2_URID_Map mapData{this, [] (LV2_URID_Map_Handle self, const char* uri) {
                             return static_cast<Lv2HostFeatures*> (self)->map (uri);
                         }};
    LV2_Options_Option options[2]{}; // the second one, all zero, ends the list
    LV2_Feature mapFeatureEntry{LV2_URID__map, &mapData};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[4]{};
};
