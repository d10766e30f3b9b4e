#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

/** The smallest set of LV2 host features the plug-in asks for: URID mapping, the options with a
    maximum block length, and (unless a test leaves it out, as simple hosts do) bounded block
    lengths. */
class Lv2HostFeatures
{
public:
    explicit Lv2HostFeatures (bool boundedBlockLength = true)
    {
        options[0].context = LV2_OPTIONS_INSTANCE;
        options[0].key = map (LV2_BUF_SIZE__maxBlockLength);
        options[0].size = sizeof (int32_t);
        options[0].type = map (LV2_ATOM__Int);
        options[0].value = &maxBlock;
        if (! boundedBlockLength)
            features[2] = nullptr;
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
    int32_t maxBlockLength() const { return maxBlock; }

private:
    std::vector<std::string> uris;
    int32_t maxBlock = 512;
    LV2_URID_Map mapData{this, [] (LV2_URID_Map_Handle self, const char* uri) {
                             return static_cast<Lv2HostFeatures*> (self)->map (uri);
                         }};
    LV2_Options_Option options[2]{}; // the second one, all zero, ends the list
    LV2_Feature mapFeatureEntry{LV2_URID__map, &mapData};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[4]{&mapFeatureEntry, &optionsFeature, &boundedFeature, nullptr};
};
