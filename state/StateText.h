#pragma once

#include <cstddef>

/** The cheap checks a state block's text passes before JUCE's XML parser sees it.

    JUCE's parser and the tree built from it cost more than linear time on some shapes (many
    attributes on one tag, values built from thousands of character references, entities defined
    in a DOCTYPE that expand each other), never return from others, and recurse once per nesting
    level. A host restores projects on its message thread, so a damaged or crafted project must not
    get that far. Every check here is one pass over the bytes, and refuses only shapes that no block
    this plug-in writes ever has: a saved block is about 400 bytes, with ten tags, eighteen
    attributes and no references, comments, CDATA or DOCTYPE. */
namespace StateText
{
constexpr size_t maximumBytes = 64 * 1024;
constexpr int maximumTags = 1024;      // "<" characters
constexpr int maximumAttributes = 512; // "=" characters: every attribute needs one
constexpr int maximumReferences = 256; // "&" characters: each must start a complete reference
constexpr int maximumDepth = 8;        // elements open at once; a saved block nests 2 deep

/** Whether UTF-8 text (up to its first zero byte, where a JUCE string ends) is small and plain
    enough to hand to the XML parser: at most maximumBytes, maximumTags, maximumAttributes and
    maximumReferences; no "<!" (DOCTYPE, comment, CDATA); "<?" only as one declaration at the very
    start; every "&" the start of a complete character reference ("&#65;", "&#x41;") or one of XML's
    five predefined entities; every tag closed by its ">" before the next "<" or the end (JUCE's
    parser rescans the rest of the text once per open element for an end tag that never closes);
    at most maximumDepth elements open at once. Linear in the size of the text. */
bool isSafeToParse (const char* utf8, size_t sizeInBytes) noexcept;
} // namespace StateText
