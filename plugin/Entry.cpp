#include "plugin/Processor.h"

// The framework's plug-in wrappers create one processor per instance through this hook.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SaturationProcessor();
}
