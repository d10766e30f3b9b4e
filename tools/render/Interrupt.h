#pragma once

/** Ctrl-C (SIGINT) and SIGTERM during a render. The handler only notes the signal; the render
    loops see it, stop, and unwind as after any failure, which removes their temporary files.
    Then the program ends with the signal itself, as an interrupted program should. */
namespace interrupt
{
/** Catches SIGINT and SIGTERM, except one that was ignored when the program started (a
    background job's Ctrl-C belongs to the foreground). */
void install();

/** The signal that arrived, or 0. */
int pending() noexcept;

/** Ends the program with the pending signal, as if it had never been caught. */
[[noreturn]] void dieOfPending();
} // namespace interrupt
