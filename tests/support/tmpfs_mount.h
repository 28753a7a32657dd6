#pragma once

#include <QString>

namespace qen::test {

// A small tmpfs mounted at `at` for as long as the object lives, to run a
// command on a device of a chosen size; mounting needs root, so tests ask
// mounted() and say so when it failed.
class TmpfsMount {
public:
    TmpfsMount(const QString& at, qint64 kilobytes, int inodes = 0);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }

private:
    QString at_;
    bool mounted_ = false;
};

} // namespace qen::test
