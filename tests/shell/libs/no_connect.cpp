// A library with the script entry point but without "Connect".
extern "C" __attribute__((visibility("default"))) void ExecScriptText2(const char*, void*, void*, void*, void*) {}
