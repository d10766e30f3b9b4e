/*
 * Formats numbers as fixed-decimal text and joins a table's string cells into one CSV text, built
 * whole in memory before the file is replaced.
 */
#include "tools/measure/Table.h"

#include <cmath>
#include <cstdio>

std::string fixed (double value, int decimals)
{
    if (value < -1000.0)
        return "-inf";
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    // At two decimals, -0.004 prints as "-0.00" and is returned as "0.00".
    std::string result (text);
    // A value that rounds to zero is written without its sign.
    if (result.front() == '-' && result.find_first_not_of ("-0.") == std::string::npos)
        result.erase (0, 1);
    return result;
}

bool Table::writeInto (const juce::File& folder) const
{
    const auto quoted = [] (const std::string& field)
    {
        if (field.find_first_of (",\"\n") == std::string::npos)
            return field;
        std::string text = "\"";
        // Quotes inside are doubled: a"b becomes "a""b".
        for (auto c : field)
            text += c == '"' ? std::string ("\"\"") : std::string (1, c);
        return text + "\"";
    };
    const auto join = [&quoted] (const std::vector<std::string>& fields)
    {
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i)
        {
            if (i > 0)
                line += ',';
            line += quoted (fields[i]);
        }
        return line + "\n";
    };
    // The caption bypasses the quoting, so it must hold no line break.
    std::string text = "# " + caption + "\n" + join (columns);
    for (const auto& row : rows)
        text += join (row);
    // UTF-8 without a byte order mark; the explicit "\n" replaces JUCE's default of CRLF.
    return folder.getChildFile (name + ".csv").replaceWithText (text, false, false, "\n");
}
