/*
 * Tests the message list kept by the Meldungen singleton and its flushing into TAROLOG_LOG.TXT in
 * the work directory. Info lines get a "*Info* : " prefix, timed lines a "dd.mm, hh:mm:ss > "
 * prefix, and error lines are kept as given but set the error flag. Flushing appends the held
 * lines to the log as Windows-1252 with CRLF endings and empties the list.
 */
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/workdir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MeldungenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorkDir::set(dir.path());
        // Leftover lines from earlier tests are flushed into this directory's log first, and only
        // then is the log removed, so no test sees another's lines.
        Meldungen::instance().flush();
        QFile::remove(log());
        Meldungen::instance().clearErrorFlag();
    }
    void TearDown() override { Meldungen::instance().flush(); }
    QString log() const { return QDir(dir.path()).filePath("TAROLOG_LOG.TXT"); }
    QByteArray logBytes() const
    {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(MeldungenTest, LineFormsAndErrorFlag)
{
    auto& m = Meldungen::instance();
    MeldungInfo("Verbunden.");
    MeldungZeit(QStringLiteral("LIMITS.INI für @_ANL1 neu eingelesen."));
    EXPECT_FALSE(m.errorFlag());
    MeldungFehler(QStringLiteral("Echtdaten : Checksumme falsch !"));
    EXPECT_TRUE(m.errorFlag());
    ASSERT_EQ(m.lines().size(), 3);
    EXPECT_EQ(m.lines()[0], QStringLiteral("*Info* : Verbunden."));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d, \\d\\d:\\d\\d:\\d\\d > LIMITS\\.INI für @_ANL1 neu eingelesen\\.$"))
                    .match(m.lines()[1])
                    .hasMatch())
        << m.lines()[1].toStdString();
    EXPECT_EQ(m.lines()[2], QStringLiteral("Echtdaten : Checksumme falsch !"));
}

TEST_F(MeldungenTest, FlushAppendsWindows1252WithCrLf)
{
    {
        QFile f(log());
        f.open(QIODevice::WriteOnly);
        f.write("alte Zeile\r\n");
    }
    MeldungFehler(QStringLiteral("Größe"));
    MeldungFehler(QStringLiteral("zwei"));
    Meldungen::instance().flush();
    EXPECT_TRUE(Meldungen::instance().lines().isEmpty());
    // ö is the byte F6 and ß the byte DF in Windows-1252; the "e" sits in its own literal because
    // a hex escape would otherwise take it in as a further digit.
    EXPECT_EQ(logBytes(), QByteArray("alte Zeile\r\nGr\xF6\xDF" "e\r\nzwei\r\n"));
}

TEST_F(MeldungenTest, FlushOfEmptyListLeavesNoFile)
{
    Meldungen::instance().flush();
    EXPECT_FALSE(QFile::exists(log()));
}

// Holding 200 lines is allowed; the next non-error line first moves all 200 into the log, in their
// order, and is then the only line held.
TEST_F(MeldungenTest, TwoHundredFirstLineMovesTheOthersToTheLog)
{
    for (int i = 1; i <= 200; ++i)
        MeldungInfo(QString::number(i));
    EXPECT_EQ(Meldungen::instance().lines().size(), 200);
    EXPECT_FALSE(QFile::exists(log()));
    MeldungZeit("neu");
    ASSERT_EQ(Meldungen::instance().lines().size(), 1);
    EXPECT_TRUE(Meldungen::instance().lines()[0].endsWith(" > neu"));
    const QByteArray b = logBytes();
    EXPECT_EQ(b.count("\r\n"), 200);
    EXPECT_TRUE(b.startsWith("*Info* : 1\r\n"));
    EXPECT_TRUE(b.endsWith("*Info* : 200\r\n"));
}

// Error lines never trigger the move to the log, so the list grows to 250; the next info line then
// writes all 250 at once.
TEST_F(MeldungenTest, ErrorLinesDoNotFlush)
{
    for (int i = 0; i < 250; ++i)
        MeldungFehler(QStringLiteral("Fehler im Datensatz !"));
    EXPECT_EQ(Meldungen::instance().lines().size(), 250);
    EXPECT_FALSE(QFile::exists(log()));
    MeldungInfo("danach");
    EXPECT_EQ(Meldungen::instance().lines().size(), 1);
    EXPECT_EQ(logBytes().count("\r\n"), 250);
}

// A directory at the log's path makes writing fail; flush still empties the list and does not
// report it.
TEST_F(MeldungenTest, UnwritableLogLosesLinesQuietly)
{
    WorkDir::set(dir.path());
    QDir().mkpath(log()); // a directory where the file should be
    MeldungInfo("weg");
    Meldungen::instance().flush();
    EXPECT_TRUE(Meldungen::instance().lines().isEmpty());
}
