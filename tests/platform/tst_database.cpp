/*
 * Tests the database layer end to end: the query layer (`Database`, `Transaction`,
 * `DbRows`/`DbRow`), the raw `SqliteConnection` layer, and the `conv` helpers. Each slot builds
 * its own files in a `test::TestEnv` folder. `emptyDatabase` turns a zero-byte file into a
 * database with one `Data` table, and `leaveAJournal` reproduces a process stopped mid-transaction
 * by copying a file and its rollback journal. Data-driven slots pair a `_data` function, which
 * adds named rows, with the test body, which reads each row's columns through `QFETCH` and runs
 * once per row. File-size limits come from `test::FileSizeLimit` (soft, scoped) and
 * `test::UnderHardFileSizeLimit`, which runs a callback under the limit and returns its text.
 */
#include <QSqlDatabase>
#include <QTimeZone>
#include <QtTest>

#include "platform/database.h"
#include "platform/sqlite.h"
#include "support/readonlyfile.h"
#include "support/testenv.h"

using namespace hv;

namespace {

using test::errorOf;

// An empty file is an empty SQLite database.
Database emptyDatabase(const test::TestEnv& env, const QString& name = "t.db") {
    // `Database::open` refuses a missing path (see `refusesMissingFile`), so a zero-byte file is
    // created first for it to open.
    QFile f(env.path(name));
    f.open(QIODevice::WriteOnly);
    f.close();
    Database db = Database::open(env.path(name));
    // `ProjectID` is `NOCASE` so that `rowsAreCaseBlind` finds 'Plant' with `= 'PLANT'`.
    db.exec("CREATE TABLE Data (ID INTEGER PRIMARY KEY, ProjectID TEXT COLLATE NOCASE, TrainNumber INTEGER, "
            "DateTime TEXT, FeedFlow DOUBLE, Note TEXT, Flag INTEGER)");
    return db;
}

// Joins the row count and the largest `Note` into one string, so a single comparison checks both
// the number of rows and their content before and after a journal's playback.
const QString Signature = QStringLiteral("SELECT count(*) || ' ' || max(Note) FROM Data");

// The file at `path` and its journal as a program that stopped halfway through a change to
// every row left them: with the changed pages written to the file, or none yet. Returns the
// rows' signature before the change.
QString leaveAJournal(const test::TestEnv& env, const QString& path, bool written) {
    // Builds the change on a separate file so that `path` receives only copies: the file as it
    // was, or as it was mid-change, plus the journal.
    const QString writing = env.path("writing.db");
    {
        Database db = emptyDatabase(env, "writing.db");
        // 3000 notes of 200 hex characters each (`randomblob(100)` hexed) make a file of roughly
        // 600 KB, well above the 64 KiB margin the callers subtract for their limits.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Data (Note) SELECT hex(randomblob(100)) FROM n");
    }
    // Read through a fresh connection after the writer's scope closed, so the signature is that of
    // committed rows.
    const QString before = Database::open(writing).scalar(Signature).toString();
    // Copied before the change, so when `written` is false `path` keeps the unchanged pages while
    // the journal still records a transaction.
    QFile::copy(writing, path);
    SqliteConnection w(writing);
    // A two-page cache makes SQLite spill changed pages into the file before any commit, so the
    // file on disk already holds rewritten notes while the journal holds the originals.
    w.exec("PRAGMA cache_size = 2");
    // The transaction is left open; every copy below is taken while it is in progress, and `w`
    // goes out of scope only after them.
    w.begin();
    w.exec("UPDATE Data SET Note = hex(randomblob(100))");
    if (written) {
        // The old copy is removed first because `QFile::copy` does not overwrite an existing file.
        QFile::remove(path);
        QFile::copy(writing, path);
    }
    // A journal named `<path>-journal` beside `path` is what the next open finds and must play
    // back.
    QFile::copy(writing + "-journal", path + "-journal");
    return before;
}

} // namespace

// Each slot creates its own `TestEnv`, so slots share no files.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    // Tests run in a daylight-saving zone: stored dates are wall time, none is skipped on
    // the spring change, hours across it count as on the clock, and the clock still gives
    // the machine's own wall time.
    void datesAreWallTime() {
        test::TestEnv env;
        // Skips where the system has no zone database, since the last check converts through this
        // zone.
        const QTimeZone berlin("Europe/Berlin");
        if (!berlin.isValid()) QSKIP("no zone data");
        // 02:30 on 29 March 2020 does not exist in Berlin (clocks jump from 02:00 to 03:00); the
        // conversion must still give a valid value whose stored text is unchanged.
        const QDateTime gap = conv::toDateTime(QString("2020-03-29 02:30:00"));
        QVERIFY(gap.isValid());
        QCOMPARE(dbDateText(gap), QString("2020-03-29 02:30:00"));
        // From 1 January to 1 April 2020 is 31 + 29 + 31 = 91 days. An exact 91 × 86400 seconds
        // means the spring-forward hour is not subtracted.
        QCOMPARE(conv::toDateTime(QString("2020-01-01 00:00:00"))
                     .secsTo(conv::toDateTime(QString("2020-04-01 00:00:00"))),
                 qint64(91 * 24 * 3600));
        SystemInfo system;
        const QDateTime wall = QDateTime::currentDateTimeUtc().toTimeZone(berlin);
        // Strips the zone from Berlin's current wall time and allows five seconds' drift against
        // `SystemInfo::now()`.
        QVERIFY(qAbs(QDateTime(wall.date(), wall.time()).secsTo(system.now())) < 5);
    }
    void refusesMissingFile() {
        test::TestEnv env;
        const QString p = env.path("nothing.mdb");
        try {
            Database::open(p);
            QFAIL("opened a missing file");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), dberr::FileNotFound);
        }
        QVERIFY(!QFile::exists(p));
        // An empty path and a folder both give `FileNotFound`, the same number as a missing file.
        QCOMPARE(errorOf([] { Database::open(QString()); }), dberr::FileNotFound);
        QCOMPARE(errorOf([&] { Database::open(env.dir.path()); }), dberr::FileNotFound);
        // A folder in the database's place is named as one, by both connections.
        const QString folder = "'" + env.dir.path() + "' is a folder, not a database file.";
        // Runs the same check through the query layer's open and the raw connection's constructor.
        for (const auto& open : std::vector<std::function<void()>>{
                 [&] { Database::open(env.dir.path()); }, [&] { SqliteConnection c(env.dir.path()); }}) {
            try {
                open();
                QFAIL("opened a folder");
            } catch (const DbError& e) {
                QCOMPARE(e.description(), folder);
            }
        }
    }

    // A write stopped by the file-size limit names it, not only "disk I/O error", and once
    // the connection is closed no journal is left beside the file: the file alone is whole,
    // under a hard limit (as a shell sets it) below the file's own size too. The limit a journal
    // met is not named by the connection's next change, refused for another cause.
    void writePastTheFileSizeLimit_data() {
        QTest::addColumn<bool>("raw");
        QTest::addColumn<bool>("hard");
        // 10 pages spill during the inserts; 2000 pages hold the whole transaction, so the limit
        // is met only when committing writes it out.
        QTest::addColumn<int>("cachePages");   // a larger cache meets the limit only at the commit
        QTest::addColumn<int>("limitKiB");     // a hard limit of this size, met by one reading's save
        QTest::addColumn<bool>("thenBlocked"); // then a change a folder in its journal's place refuses
        // The first six rows cover both layers, a small or large cache, and a soft or hard limit,
        // all with the limit derived from the file's size.
        QTest::newRow("query layer") << false << false << 10 << 0 << false;
        QTest::newRow("raw connection") << true << false << 10 << 0 << false;
        QTest::newRow("query layer, at the commit") << false << false << 2000 << 0 << false;
        QTest::newRow("raw connection, at the commit") << true << false << 2000 << 0 << false;
        QTest::newRow("query layer, hard limit below the file") << false << true << 10 << 0 << false;
        QTest::newRow("raw connection, hard limit below the file") << true << true << 10 << 0 << false;
        // The journal meets the two lower limits, the file the third.
        for (const int kib : {1, 16, 64})
            for (const bool raw : {false, true})
                QTest::addRow("%s, a reading saved under %d KiB", raw ? "raw connection" : "query layer", kib)
                    << raw << true << 2000 << kib << false;
        // Both layers again at 1 KiB, this time also checking what the next change reports.
        for (const bool raw : {false, true})
            QTest::addRow("%s, a reading saved under 1 KiB, then its journal blocked",
                          raw ? "raw connection" : "query layer")
                << raw << true << 2000 << 1 << true;
    }
    void writePastTheFileSizeLimit() {
        QFETCH(bool, raw);
        QFETCH(bool, hard);
        QFETCH(int, cachePages);
        QFETCH(int, limitKiB);
        QFETCH(bool, thenBlocked);
        test::TestEnv env;
        {
            Database db = emptyDatabase(env);
            Transaction t(db);
            // The hard-limit runs store 400 rows (the first 4 characters long, the rest 1000), so
            // the file is large enough that its size minus 64 KiB is still a positive limit.
            for (int i = 0; i < (hard ? 400 : 1); ++i)
                db.exec("INSERT INTO Data (Note) VALUES (?)", {QString(i ? 1000 : 4, 'k')});
            t.commit();
        }
        QString path = env.path("t.db");
        QString insert = "INSERT INTO Data (Note) VALUES (?)";
        int rows = 2000;
        // With a KiB limit, the work moves to a copy of the program's template, and a single row
        // is inserted.
        if (limitKiB > 0) {
            // One reading into the program's blank database that holds a few, as data entry saves.
            path = env.path("db.hv3.mdb");
            QFile::copy(HEVRIN_TEMPLATE_DIR "/db.hv3.mdb", path);
            // The copied template may keep read-only permissions, which would make the failure a
            // refusal rather than the limit.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            Database::open(path).exec(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) INSERT INTO "
                "Data "
                "(TheDate, ProjectID, TrainNumber, Note1) SELECT i, 'P1', 1, hex(randomblob(50)) FROM n");
            insert = "INSERT INTO Data (TheDate, ProjectID, TrainNumber, Note1) VALUES ('0', 'P1', 1, ?)";
            rows = 1;
        }
        // The row count before the write, which must be unchanged after the failed transaction.
        const QString kept = Database::open(path).scalar("SELECT count(*) FROM Data").toString();
        const auto write = [&]() -> QString {
            QString then; // what the connection's next change said with its journal blocked
            // Puts a folder where the journal would go so the next change cannot create one. The
            // lambda records what that change says and then removes the folder, which `rmdir` can
            // do only while it is empty.
            const auto blocked = [&](const std::function<void()>& change) {
                if (!thenBlocked) return;
                QDir().mkdir(path + "-journal");
                try {
                    change();
                    then = "\nchanged with its journal blocked";
                } catch (const DbFailure& e) {
                    then = "\n" + e.description();
                }
                QDir().rmdir(path + "-journal");
            };
            try {
                if (raw) {
                    SqliteConnection db(path);
                    db.exec("PRAGMA cache_size = " + QString::number(cachePages));
                    try {
                        SqliteTransaction t(db);
                        SqliteStatement q(db, insert);
                        for (int i = 0; i < rows; ++i) {
                            // Each row is 1000 characters of one letter, cycling a to z; `reset`
                            // lets the same statement run again with the next binding.
                            q.bind(0, QString(1000, QChar('a' + i % 26)));
                            q.step();
                            q.reset();
                        }
                        t.commit();
                    } catch (const DbFailure&) {
                        // Tried inside the handler, while the connection that met the limit is
                        // still open, before the failure is rethrown to the outer catch.
                        blocked([&] {
                            SqliteTransaction next(db);
                            SqliteStatement q(db, insert);
                            q.bind(0, QStringLiteral("b"));
                            q.step();
                        });
                        throw;
                    }
                } else {
                    Database db = Database::open(path);
                    db.exec("PRAGMA cache_size = " + QString::number(cachePages));
                    try {
                        Transaction t(db);
                        for (int i = 0; i < rows; ++i)
                            db.exec(insert, {QString(1000, QChar('a' + i % 26))});
                        t.commit();
                    } catch (const DbFailure&) {
                        blocked([&] {
                            Transaction next(db);
                            db.exec(insert, {QStringLiteral("b")});
                        });
                        throw;
                    }
                }
                return QStringLiteral("wrote past the limit");
            } catch (const DbFailure& e) {
                // The first line is the failure; any second line is what the blocked change said.
                return e.description() + then;
            }
        };
        QString said;
        if (hard) {
            said = test::UnderHardFileSizeLimit(
                limitKiB > 0 ? limitKiB * 1024 : QFileInfo(path).size() - 64 * 1024, write);
        } else {
            // The soft limit leaves 200 KiB of room; 2000 rows of 1000 single-byte characters is
            // about 2 MB, so the write is sure to meet it.
            test::FileSizeLimit limit(QFileInfo(path).size() + 200 * 1024);
            said = write();
        }
        QVERIFY2(said.section('\n', 0, 0).contains("file-size limit of"), qPrintable(said));
        const QString next = said.section('\n', 1);
        // A blocked journal must report a plain "disk I/O error", not repeat the file-size limit
        // met earlier.
        QVERIFY2(thenBlocked ? next == "disk I/O error" : next.isEmpty(), qPrintable(said));
        // Neither a leftover journal nor a changed row count is allowed: the file on its own must
        // be whole.
        QVERIFY(!QFile::exists(path + "-journal"));
        Database db = Database::open(path);
        QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(db.scalar("SELECT count(*) FROM Data").toString(), kept);
    }

    // A journal an earlier stop left beside the file is played back at the open, by both
    // connections, wherever it can be: past a soft file-size limit, and under a hard one below
    // the file's size where the pages past it already hold what the journal holds. Elsewhere the
    // open names what keeps the journal: the limit, the read-only folder, the journal itself.
    void journalLeftByAnEarlierStop_data() {
        QTest::addColumn<bool>("raw");
        // The limit is set 64 KiB below the file's size.
        QTest::addColumn<QString>("limit"); // "soft" or "hard", 64 KiB below the file's size, or none
        QTest::addColumn<bool>("written");  // the changed pages reached the file before the stop
        QTest::addColumn<QString>("held");  // "folder" or "journal" made read-only, or none
        // May contain `%1`, which the test fills with `ReadOnlyFile::refusal()`.
        QTest::addColumn<QString>("said");  // none: opened with the change undone
        const QString soft = "soft", hard = "hard", folder = "folder", journal = "journal", none;
        const QString limitNamed =
            "cannot be played back: the file reached this process's file-size limit of";
        for (const bool raw : {false, true}) {
            const char* road = raw ? "raw connection" : "query layer";
            QTest::addRow("%s, soft limit", road) << raw << soft << true << none << none;
            // Pages past the limit were never rewritten, so playback needs no write beyond it and
            // the open succeeds.
            QTest::addRow("%s, hard limit, pages past it as journaled", road)
                << raw << hard << false << none << none;
            // Here the pages past the limit hold changed data, and the playback would have to
            // write there.
            QTest::addRow("%s, hard limit, pages past it changed", road)
                << raw << hard << true << none << limitNamed;
            QTest::addRow("%s, read-only folder", road)
                << raw << none << true << folder << "which is read-only (%1)";
            QTest::addRow("%s, journal read-only", road)
                << raw << none << true << journal << "cannot be written (%1;";
        }
    }
    void journalLeftByAnEarlierStop() {
        QFETCH(bool, raw);
        QFETCH(QString, limit);
        QFETCH(bool, written);
        QFETCH(QString, held);
        QFETCH(QString, said);
        test::TestEnv env;
        // A subfolder, so that it can be made read-only without affecting the test environment's
        // own folder.
        QVERIFY(QDir(env.dir.path()).mkpath("plant"));
        const QString path = env.path("plant/t.db");
        const QString before = leaveAJournal(env, path, written);
        std::optional<test::ReadOnlyFile> readOnly;
        if (!held.isEmpty()) {
            readOnly.emplace(held == "folder" ? env.path("plant") : path + "-journal");
            // Some file systems ignore permission changes; with nothing held, the expected refusal
            // would not occur.
            if (!readOnly->held()) QSKIP("the file system takes no read-only file");
            said = said.arg(readOnly->refusal());
        }
        const auto open = [&]() -> QString {
            try {
                // Both layers return the same "opened …" text, so one expectation serves both.
                if (!raw) return "opened " + Database::open(path).scalar(Signature).toString();
                SqliteConnection db(path);
                SqliteStatement q(db, Signature);
                q.step();
                return "opened " + q.value(0).toString();
            } catch (const DbError& e) {
                return e.description();
            }
        };
        // Measured before the open, from the file as `leaveAJournal` left it (about 600 KB), so
        // the limit stays positive.
        const qint64 below = QFileInfo(path).size() - 64 * 1024;
        QString out;
        if (limit == "hard") {
            out = test::UnderHardFileSizeLimit(below, open);
        } else if (limit == "soft") {
            // The soft limit lasts only for this scope.
            test::FileSizeLimit soft(below);
            out = open();
        } else {
            out = open();
        }
        // Permissions are restored before the checks, so the journal check and the folder's
        // cleanup see a writable folder.
        readOnly.reset();
        if (said.isEmpty()) {
            QCOMPARE(out, "opened " + before);
            QVERIFY(!QFile::exists(path + "-journal"));
        } else {
            // A refusal must name both the cause and the journal's path, and the journal must stay
            // in place for a later open.
            QVERIFY2(out.contains(said) && out.contains(path + "-journal"), qPrintable(out));
            QVERIFY(QFile::exists(path + "-journal"));
        }
    }

    void opensExistingFilesOnly() {
        test::TestEnv env;
        // SQLite itself is told not to create a file that is gone by the time it opens it.
        const QString missing = env.path("gone #1?.mdb");
        {
            // Qt's SQLite driver, opened directly on a URI, without the `Database` layer.
            QSqlDatabase h = QSqlDatabase::addDatabase("QSQLITE", "raw");
            h.setDatabaseName(sqliteUriOf(missing));
            h.setConnectOptions("QSQLITE_OPEN_URI");
            QVERIFY(!h.open());
        }
        // Called after `h` has left scope; Qt warns about removing a connection that is still in
        // use.
        QSqlDatabase::removeDatabase("raw");
        QVERIFY(!QFile::exists(missing));
        // Names a URI could misread still open the file meant, and only it.
        const QString name = "a b#c?d%20e ü.mdb";
        emptyDatabase(env, name).exec("INSERT INTO Data (ProjectID) VALUES ('x')");
        // Exactly one file is present: no file under a misread name and no leftover journal.
        QCOMPARE(QDir(env.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{name});
        QCOMPARE(Database::open(env.path(name)).scalar("SELECT ProjectID FROM Data").toString(),
                 QString("x"));
    }

    void commitReportsTheFirstFailure() {
        test::TestEnv env;
        Database db = emptyDatabase(env);
        // Four pages cannot hold even two 3000-character notes, so the inserts fail long before
        // 50.
        db.exec("PRAGMA max_page_count = 4");
        QString first;
        Transaction t(db);
        try {
            for (int i = 0; i < 50; ++i)
                db.exec("INSERT INTO Data (Note) VALUES (?)", {QString(3000, 'x')});
        } catch (const DbError& e) {
            first = e.description();
        }
        // SQLite's full-database message contains "full".
        QVERIFY2(first.contains("full"), qPrintable(first));
        try {
            t.commit();
            QFAIL("committed after a full disk");
        } catch (const DbError& e) {
            // The commit must report the insert's failure, not a failure of its own.
            QCOMPARE(e.description(), first);
        }
    }

    void refusesFileThatIsNotADatabase() {
        test::TestEnv env;
        const QString p = env.path("notes.mdb");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i)
            f.write("This is a text file, not a database.\n");
        f.close();
        QCOMPARE(errorOf([&] { Database::open(p); }), dberr::FileNotFound);
        QCOMPARE(QFileInfo(p).size(), qint64(100 * 37));
    }

    void errorNumbers() {
        test::TestEnv env;
        Database db = emptyDatabase(env);
        QCOMPARE(errorOf([&] { db.select("SELECT NoSuchName FROM Data"); }), dberr::ColumnNotFound);
        QCOMPARE(errorOf([&] { db.exec("ALTER TABLE Data ADD COLUMN FeedFlow DOUBLE"); }),
                 dberr::DuplicateColumn);
        QCOMPARE(errorOf([&] { db.select("SELECT * FROM NoSuchName"); }), dberr::TableNotFound);
        QCOMPARE(errorOf([&] { db.columns("NoSuchName"); }), dberr::TableNotFound);
        QCOMPARE(errorOf([&] { db.checkedColumn("Data", "NoSuchName"); }), dberr::ColumnNotFound);
        // Trims the name and ignores case, returning the column's stored spelling.
        QCOMPARE(db.checkedColumn("Data", " feedflow "), QString("FeedFlow"));

        const DbRows none = db.select("SELECT * FROM Data");
        QVERIFY(none.isEmpty());
        QCOMPARE(errorOf([&] { none.first(); }), dberr::NoCurrentRecord);
        QCOMPARE(errorOf([&] { none.last(); }), dberr::NoCurrentRecord);

        // An empty `QVariant` binds SQL NULL.
        db.exec("INSERT INTO Data (ProjectID, FeedFlow) VALUES (?, ?)", {"P", QVariant()});
        const DbRow row = db.select("SELECT * FROM Data").first();
        QVERIFY(row.isNull("FeedFlow"));
        // Converting NULL to a number or to text raises `InvalidNull` rather than returning 0 or
        // an empty string.
        QCOMPARE(errorOf([&] { row.toDouble("FeedFlow"); }), dberr::InvalidNull);
        QCOMPARE(errorOf([&] { row.toText("Note"); }), dberr::InvalidNull);
        QCOMPARE(errorOf([&] { row.value("NoSuchName"); }), dberr::ColumnNotFound);
        QCOMPARE(errorOf([&] { conv::toDouble(QString("abc")); }), dberr::TypeMismatch);
    }

    void rowsAreCaseBlind() {
        test::TestEnv env;
        Database db = emptyDatabase(env);
        db.exec("INSERT INTO Data (ProjectID, TrainNumber) VALUES (?, ?)", {"Plant", 2});
        const DbRows rows =
            db.select("SELECT projectid, TRAINNUMBER FROM Data WHERE ProjectID = ?", {"PLANT"});
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first().toText("ProjectID"), QString("Plant"));
        QCOMPARE(rows.first().toInt16("TrainNumber"), qint16(2));
        QVERIFY(rows.first().hasField("trainnumber"));
        QVERIFY(!rows.first().hasField("FeedFlow"));
    }

    void conversions() {
        // Halves round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and the trimmed " 7.5 "
        // gives 8.
        QCOMPARE(conv::toInt16(2.5), qint16(2));
        QCOMPARE(conv::toInt16(3.5), qint16(4));
        QCOMPARE(conv::toInt16(-2.5), qint16(-2));
        QCOMPARE(conv::toInt16(QString(" 7.5 ")), qint16(8));
        // 32767.4 rounds down into range. 32767.5 would round to 32768 and overflows; -32768.5
        // rounds to the even -32768; -32768.6 gives -32769 and overflows.
        QCOMPARE(conv::toInt16(32767.4), qint16(32767));
        QCOMPARE(conv::toInt16(-32768.5), qint16(-32768));
        QCOMPARE(errorOf([] { conv::toInt16(32767.5); }), dberr::Overflow);
        QCOMPARE(errorOf([] { conv::toInt16(-32768.6); }), dberr::Overflow);
        // 2147483646.5 rounds to the even 2147483646; 2147483647.5 would give 2147483648, one past
        // `qint32`; NaN also counts as overflow.
        QCOMPARE(conv::toInt32(2147483646.5), qint32(2147483646));
        QCOMPARE(errorOf([] { conv::toInt32(2147483647.5); }), dberr::Overflow);
        QCOMPARE(errorOf([] { conv::toInt32(qQNaN()); }), dberr::Overflow);
        // True is stored and read as -1 and false as 0, in conversions and in bound values alike.
        QVERIFY(conv::toBool(-1));
        QVERIFY(!conv::toBool(0));
        QCOMPARE(conv::toDouble(true), -1.0);
        QCOMPARE(toDbValue(true), QVariant(-1));
        QCOMPARE(toDbValue(false), QVariant(0));
    }

    void datesAreStoredAsText() {
        test::TestEnv env;
        Database db = emptyDatabase(env);
        const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
        // Rows get IDs 1 to 3 for offsets 20, 1 and 9, so ID 2 is 6 March.
        for (int d : {20, 1, 9})
            db.exec("INSERT INTO Data (DateTime) VALUES (?)", {t.addDays(d)});
        QCOMPARE(db.scalar("SELECT DateTime FROM Data WHERE ID = 2").toString(),
                 QString("2024-03-06 14:07:09"));
        QCOMPARE(db.scalar("SELECT typeof(DateTime) FROM Data WHERE ID = 2").toString(), QString("text"));
        // Stored text sorts and compares as dates.
        const DbRows later =
            db.select("SELECT * FROM Data WHERE DateTime >= ? ORDER BY DateTime", {t.addDays(5)});
        QCOMPARE(later.count(), 2);
        QCOMPARE(later.first().toDateTime("DateTime"), t.addDays(9));
        // A date without a time parses as midnight; free-form text gives an invalid value.
        QCOMPARE(parseDbDate("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QVERIFY(!parseDbDate("5 March").isValid());
    }

    void boundValuesAreStoredIntact() {
        test::TestEnv env;
        Database db = emptyDatabase(env);
        // Quotes, a statement separator and a comment marker, all of which must be stored as plain
        // text.
        const QString nasty = "it's \"quoted\"'); DROP TABLE Data; --";
        db.exec("INSERT INTO Data (ProjectID, Note, Flag) VALUES (?, ?, ?)", {nasty, "a;b,c", true});
        const DbRow r = db.select("SELECT * FROM Data WHERE ProjectID = ?", {nasty}).first();
        QCOMPARE(r.toText("ProjectID"), nasty);
        QCOMPARE(r.toText("Note"), QString("a;b,c"));
        // The bound `true` is stored as -1.
        QCOMPARE(r.value("Flag").toInt(), -1);
        QVERIFY(r.toBool("Flag"));
    }

    void transactionRollsBackUnlessCommitted() {
        test::TestEnv env;
        Database db = emptyDatabase(env);
        {
            // Leaving the scope without `commit` rolls back the 'gone' row.
            Transaction t(db);
            db.exec("INSERT INTO Data (ProjectID) VALUES ('gone')");
        }
        {
            Transaction t(db);
            db.exec("INSERT INTO Data (ProjectID) VALUES ('kept')");
            t.commit();
        }
        try {
            // The second insert throws, so `commit` is skipped and the transaction's destructor
            // rolls back 'half'.
            Transaction t(db);
            db.exec("INSERT INTO Data (ProjectID) VALUES ('half')");
            db.exec("INSERT INTO Data (NoSuchName) VALUES (1)");
            t.commit();
        } catch (const DbError&) {
        }
        const DbRows rows = db.select("SELECT ProjectID FROM Data");
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first().toText("ProjectID"), QString("kept"));
    }

    void preparedStatementsAndConnections() {
        test::TestEnv env;
        Database db = emptyDatabase(env);
        // Returns a handle used through `->` and released with `reset()`.
        auto ins = db.prepare("INSERT INTO Data (TrainNumber) VALUES (?)");
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(ins->exec({i}), 1);
        ins.reset();
        // A second connection to the same file sees the rows; closing one leaves the other working.
        Database other = Database::open(db.path());
        // 1 + 2 + 3 = 6.
        QCOMPARE(other.scalar("SELECT sum(TrainNumber) FROM Data").toInt(), 6);
        other.close();
        QVERIFY(!other.isOpen());
        // The first connection still counts three rows after the second is closed.
        QCOMPARE(db.scalar("SELECT count(*) FROM Data").toInt(), 3);
    }
};

// Builds `main` without a GUI application object.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
