#include "state/StateText.h"

#include <cstring>
#include <initializer_list>

namespace StateText
{
namespace
{
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHexDigit (char c) noexcept
{
    return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** The length of the complete reference that starts at text[0] == '&', or 0 when it is none.
    JUCE's parser steps past the end of the text on an unfinished hexadecimal reference, and
    searches the rest of the text for the ";" of any other name. */
size_t referenceLength (const char* text, size_t available) noexcept
{
    for (const auto* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
    {
        const auto length = std::strlen (entity);
        if (length <= available && std::memcmp (text, entity, length) == 0)
            return length;
    }

    if (available < 2 || text[1] != '#')
        return 0;
    size_t i = 2;
    const auto hex = i < available && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const auto firstDigit = i;
    while (i < available && (hex ? isHexDigit (text[i]) : isDigit (text[i])))
        ++i;
    const auto digits = i - firstDigit;
    if (digits == 0 || digits > (hex ? 8u : 12u) || i >= available || text[i] != ';')
        return 0;
    return i + 1;
}
} // namespace

bool isSafeToParse (const char* utf8, size_t sizeInBytes) noexcept
{
    if (utf8 == nullptr)
        return false;
    // Looks no further than one byte past the limit, however large a block the host hands over.
    const auto window = sizeInBytes < maximumBytes + 1 ? sizeInBytes : maximumBytes + 1;
    const auto* terminator = static_cast<const char*> (std::memchr (utf8, 0, window));
    const auto size = terminator != nullptr ? static_cast<size_t> (terminator - utf8) : window;
    if (size > maximumBytes)
        return false;

    int tags = 0, attributes = 0, references = 0, depth = 0;
    bool onlySpaceSoFar = true;
    // Inside a tag, from its "<" to its ">": which kind, and the last character that was not space
    // ("/" before the ">" closes the element at once).
    enum class Tag
    {
        none,
        start,
        end,
        declaration
    } tag = Tag::none;
    char lastInTag = '\0';
    char quote = '\0'; // inside a tag's quoted attribute value: its quote character
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = utf8[i];
        const auto next = i + 1 < size ? utf8[i + 1] : '\0';
        if (quote != '\0' && c != '<' && c != '&')
        {
            // A value may hold ">", "/" and "=" (JUCE escapes ">" when it writes, others may not).
            if (c == quote)
                quote = '\0';
            lastInTag = c;
            continue;
        }
        if (tag != Tag::none && (c == '"' || c == '\''))
            quote = c;
        else if (c == '<')
        {
            // A "<" before the open tag's ">" (in its attributes too, where XML forbids it).
            if (++tags > maximumTags || next == '!' || tag != Tag::none)
                return false;
            // JUCE's parser never returns from a processing instruction followed by text inside
            // an element ("<n><?x?>a"); ours hold "<?" only in the leading declaration.
            if (next == '?' && ! onlySpaceSoFar)
                return false;
            tag = next == '/' ? Tag::end : next == '?' ? Tag::declaration : Tag::start;
        }
        else if (c == '>' && tag != Tag::none)
        {
            if (tag == Tag::start && lastInTag != '/' && ++depth > maximumDepth)
                return false;
            if (tag == Tag::end && --depth < 0)
                return false;
            tag = Tag::none;
        }
        else if (c == '=')
        {
            if (++attributes > maximumAttributes)
                return false;
        }
        else if (c == '&')
        {
            const auto length = referenceLength (utf8 + i, size - i);
            if (++references > maximumReferences || length == 0)
                return false;
            i += length - 1;
        }
        onlySpaceSoFar = onlySpaceSoFar && isSpace (c);
        if (tag != Tag::none && ! isSpace (c))
            lastInTag = c;
    }
    return tag == Tag::none;
}
} // namespace StateText
