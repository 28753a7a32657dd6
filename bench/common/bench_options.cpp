#include "bench_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qen::bench {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

void answerHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::exit(0);
        }
    }
}

void refuseArguments(const char* bench, const QString& why, const char* usage)
{
    std::fprintf(stderr, "%s: %s\n%s", bench, qPrintable(why), usage);
    std::exit(2);
}

} // namespace qen::bench
