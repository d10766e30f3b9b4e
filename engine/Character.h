#pragma once

/** The saturation characters, as indices of the "type" choice. */
enum class Character
{
    tape = 0,
    tube = 1,
    transistor = 2,
    fuzz = 3
};
