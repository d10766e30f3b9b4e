#pragma once

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

/** One data file of the measurement report: a caption that says how the numbers were made
    (signal, level, rate, settings), a header and rows, written as CSV with the caption as its
    first line ("# ..."). Numbers are formatted with a fixed number of decimals, so that the files
    are the same on every run. */
struct Table
{
    std::string name; // the file name without ".csv"
    std::string caption;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    void add (std::vector<std::string> row) { rows.push_back (std::move (row)); }

    /** Writes `name`.csv into the folder; false if it could not be written. */
    bool writeInto (const juce::File& folder) const;
};

/** A number with this many decimals; "-inf" below -1000 (a residual of exactly zero, in dB). */
std::string fixed (double value, int decimals);
