#pragma once

/** Marks a function of the audio path as one that never blocks: no allocation, no lock, no I/O,
    no system call that can wait, in itself or in anything it calls. Under clang's
    RealtimeSanitizer (scripts/sanitize.sh realtime) every such call made while a marked function
    runs is reported; other builds see nothing. Goes after the parameter list (and noexcept),
    on the declaration and the definition alike. */
#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define KLEV_NONBLOCKING [[clang::nonblocking]]
#endif
#endif
#ifndef KLEV_NONBLOCKING
#define KLEV_NONBLOCKING
#endif
