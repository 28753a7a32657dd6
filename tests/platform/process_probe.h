#pragma once

// What the child process tests ask of the system about a process.
int currentProcessId();
// False once the process has ended (a zombie no one reaps counts as ended).
bool processRunning(int pid);
