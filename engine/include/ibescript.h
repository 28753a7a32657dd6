/* The script engine library's whole public surface: two entry points and
 * the callbacks they report through. Texts are NUL-terminated 8-bit strings
 * in the system's code page (UTF-8 on Linux, the ANSI code page on Windows).
 * On 32-bit Windows the entry points and the callbacks are stdcall, and the
 * library exports the plain names. Every callback returns 0 to go
 * on and 1 to stop the script; null callbacks are allowed and mean "go on".
 * Callbacks are called on the calling thread; no text handed to them shows a
 * password. See engine/README.md for the language and parameter strings.
 *
 * A callback must not throw: this is a C interface, and a C++ exception
 * cannot cross it on every platform (on 32-bit Windows the library and its
 * caller each carry their own unwinder, and the process ends). A C++ caller
 * catches inside its callback and answers 1. Where an exception let out anyway
 * does reach the library (Linux, 64-bit Windows), it counts as the answer 1
 * and goes no further: nothing but their results leaves the entry points. */
#ifndef IBESCRIPT_H
#define IBESCRIPT_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define IBES_CALL __stdcall
#else
#define IBES_CALL
#endif

#if defined(_WIN32)
#define IBES_EXPORT __declspec(dllexport)
#else
#define IBES_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t(IBES_CALL* IBESScriptErrorCallback)(const char* statement, const char* error);
typedef int32_t(IBES_CALL* IBESBeforeStatementCallback)(const char* statement, const char* text);
/* success is 1 when the statement succeeded; any other value means it failed. */
typedef int32_t(IBES_CALL* IBESAfterStatementCallback)(const char* statement, int32_t success);
typedef int32_t(IBES_CALL* IBESProgressCallback)(const char* message);
typedef int32_t(IBES_CALL* IBESConnectErrorCallback)(const char* message);

/* Runs a script; returns when it has ended or a callback has stopped it.
 * A script that does not parse gets one onError call and nothing runs.
 * onBefore and onAfter bracket each top-level block; onError reports each
 * failed statement (0: go on with the next statement, 1: stop), also a backup
 * or restore whose engine has stopped answering (no output line for ten
 * minutes). */
IBES_EXPORT void IBES_CALL ExecScriptText2(const char* script,
                                           IBESScriptErrorCallback onError,
                                           IBESBeforeStatementCallback onBefore,
                                           IBESAfterStatementCallback onAfter,
                                           IBESProgressCallback onProgress);

/* Attaches to a database to check the parameters; see engine/README.md for
 * the parameter string. Returns 1 when the attachment succeeded, 0 otherwise,
 * after reporting the failure through onError. */
IBES_EXPORT int32_t IBES_CALL Connect(const char* params, IBESConnectErrorCallback onError);

#ifdef __cplusplus
}
#endif

#endif
