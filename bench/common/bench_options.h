#pragma once

#include <QStringList>

namespace qen::bench {

// The arguments after the program's name, read before the application
// object exists (a bench enters its scratch folders first, see
// enterScratch).
QStringList argumentsOf(int argc, char** argv);

// With --help or -h anywhere among the arguments: prints `usage` (the
// options, one a line) and ends the process, having done nothing else.
void answerHelp(int argc, char** argv, const char* usage);

// An argument the bench cannot take: says why, then the usage, and ends the
// process with status 2.
[[noreturn]] void refuseArguments(const char* bench, const QString& why, const char* usage);

} // namespace qen::bench
