// What the fuzzers share: the check that fails a run, and a scratch file for
// those that feed a reader through the file system.
#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// A broken promise: the fuzzer reports the input that broke it.
inline void require(bool ok) {
    if (!ok)
        std::abort();
}

// Made once per run under /tmp, removed when the run ends.
inline QString scratchFile(const char* tag) {
    static const QString path = [tag] {
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/velk-fuzz-%s-XXXXXX", tag);
        int fd = mkstemp(name);
        if (fd < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        close(fd);
        static char toRemove[sizeof name];
        std::memcpy(toRemove, name, sizeof name);
        std::atexit([] { unlink(toRemove); });
        return QString::fromLocal8Bit(name);
    }();
    return path;
}
