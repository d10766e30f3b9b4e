/*
 * Uses StateBlock's root tag, without which StateBlock::read would refuse the blocks.
 */
#include "state/ScratchParameters.h"

#include "state/Parameters.h"
#include "state/StateBlock.h"

ScratchParameters::ScratchParameters()
    : klev::ParameterHolder (StateBlock::rootTag, parameterLayout())
{
}
