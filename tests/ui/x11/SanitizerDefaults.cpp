// On an X display Qt's accessibility bridge starts a D-Bus thread in this process. The D-Bus
// library keeps some allocations until the process ends, and Qt, built without the thread
// sanitizer, shares data between that thread and the main thread in ways the sanitizer cannot
// see: the leak checker is told of the one, and the thread sanitizer looks only at the memory
// calls of instrumented code (the same options as the client gets on a display in the other
// window tests). A build without the sanitizers never calls these.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
