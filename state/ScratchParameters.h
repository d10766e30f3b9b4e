#pragma once

#include "klev/ParameterHolder.h"

/** The plug-in's eight parameters in a processor that does nothing else: what the preset code and
    the tools restore a state into, read values from or write a state from, with no engine behind
    it. Its parameter tree is the plug-in's own (the same layout and root tag), so a state written
    from here is the block the plug-in writes for the same values. Message thread. */
class ScratchParameters final : public klev::ParameterHolder
{
public:
    ScratchParameters();
};
