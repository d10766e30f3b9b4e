/* The realtime sanitizer's entry points for the plug-in modules of a sanitizer build only
   (KLEV_RTSAN): Debian ships its runtime as a static library, which only executables can link.
   A module loaded by an instrumented executable binds to the executable's runtime; in any other
   host these do nothing. */
#define KLEV_RTSAN_STUB __attribute__ ((weak, visibility ("default")))

KLEV_RTSAN_STUB void __rtsan_ensure_initialized (void);
KLEV_RTSAN_STUB void __rtsan_realtime_enter (void);
KLEV_RTSAN_STUB void __rtsan_realtime_exit (void);
KLEV_RTSAN_STUB void __rtsan_disable (void);
KLEV_RTSAN_STUB void __rtsan_enable (void);
KLEV_RTSAN_STUB void __rtsan_notify_blocking_call (const char* name);

void __rtsan_ensure_initialized (void) {}
void __rtsan_realtime_enter (void) {}
void __rtsan_realtime_exit (void) {}
void __rtsan_disable (void) {}
void __rtsan_enable (void) {}
void __rtsan_notify_blocking_call (const char* name) { (void) name; }
