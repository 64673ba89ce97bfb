/*
 * Gives each test a program of its own, with its settings, stores and database under a fresh
 * folder in a writable temporary place. It also limits the size of files written, either in this
 * process until FileSizeLimit is destroyed, or in a forked child that runs some work under a hard
 * limit and sends back the text that work returns.
 */
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hv::test {

namespace {

// The system's temporary folder, or, where this user cannot write there (a TMPDIR another user
// owns), the first shared one that can be written.
QString writableTempFolder() {
    const auto writable = [](const QString& folder) {
        const QFileInfo f(folder);
        // Execute permission is needed as well as write to make entries in the folder.
        return f.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
    };
    for (const QString& folder :
         {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")})
        if (writable(folder)) return folder;
    // When none can be written, the system's folder is still used, so that the failure shows
    // there.
    return QDir::tempPath();
}

} // namespace

TestEnv::TestEnv() : dir(writableTempFolder() + "/" + QCoreApplication::applicationName() + "-XXXXXX") {
    UseWallClockTime();
    QDir(dir.path()).mkpath("program");
    QDir(dir.path()).mkpath("user");
    system.programDir = dir.filePath("program");
    system.perUserDir = dir.filePath("user");
    store = std::make_unique<UserStore>(dir.filePath("userstore.ini"));
    program = std::make_unique<Program>(prompts, system, *store);
    program->AppDataFolder = dir.path();
    program->IniFilePath = dir.filePath("hevrin.ini");
    program->ProjectDatabasePath = dir.filePath("db.hv3.mdb");
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    // Only the soft limit is changed, so the destructor can set it back.
    previous_ = qint64(r.rlim_cur);
    r.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = rlim_t(previous_);
    setrlimit(RLIMIT_FSIZE, &r);
}

QString UnderHardFileSizeLimit(qint64 bytes, const std::function<QString()>& work) {
    int ends[2];
    if (::pipe(ends) != 0) return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits both: the hard one cannot be raised again, which is why this runs
        // in a child.
        const rlimit r{rlim_t(bytes), rlim_t(bytes)};
        QByteArray said = ::setrlimit(RLIMIT_FSIZE, &r) == 0 ? work().toUtf8() : "setrlimit failed";
        // Loops because a pipe write may take only part of the text.
        for (qsizetype done = 0; done < said.size();) {
            const ssize_t n = ::write(ends[1], said.constData() + done, size_t(said.size() - done));
            if (n <= 0) break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    QByteArray said;
    char buf[4096];
    // Reads until the child closes its end; skipped when the fork failed.
    for (ssize_t n; child > 0 && (n = ::read(ends[0], buf, sizeof buf)) > 0;)
        said.append(buf, n);
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return QStringLiteral("no child");
    // A child killed by a signal is reported by its status, not by what it wrote.
    if (!WIFEXITED(status)) return QStringLiteral("child ended with status %1").arg(status);
    return QString::fromUtf8(said);
}

} // namespace hv::test
