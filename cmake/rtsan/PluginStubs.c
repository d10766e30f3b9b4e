/* The realtime sanitizer's entry points for the plug-in modules of a sanitizer build only
   (KLEV_RTSAN): Debian ships its runtime as a static library, which only executables can link.
   A module loaded by an instrumented executable binds to the executable's runtime; in any other
   host these do nothing. */
__attribute__ ((weak, visibility ("default"))) void __rtsan_ensure_initialized (void) {}
__attribute__ ((weak, visibility ("default"))) void __rtsan_realtime_enter (void) {}
__attribute__ ((weak, visibility ("default"))) void __rtsan_realtime_exit (void) {}
__attribute__ ((weak, visibility ("default"))) void __rtsan_disable (void) {}
__attribute__ ((weak, visibility ("default"))) void __rtsan_enable (void) {}
__attribute__ ((weak, visibility ("default"))) void __rtsan_notify_blocking_call (const char* name) { (void) name; }
