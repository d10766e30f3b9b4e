#include "state/ScratchParameters.h"

#include "state/Parameters.h"
#include "state/StateBlock.h"

ScratchParameters::ScratchParameters()
    : parameters (*this, nullptr, StateBlock::rootTag, parameterLayout())
{
}
