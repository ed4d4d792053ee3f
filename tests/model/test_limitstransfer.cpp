/*
 * Tests that fetching a plant's LIMITS.INI deletes the local copy before the download callback
 * runs, then maps the server's answer to a result. The fixture points the work directory at a
 * temporary folder, empties the message list and seeds an old LIMITS.INI so each test can see
 * whether it was removed.
 */
#include "model/limitstransfer.h"
#include "model/meldungen.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LimitsTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorkDir::set(dir.path());
        Meldungen::instance().flush();
        writeLocal("[Anlage]\r\nalt=1\r\n");
    }
    QString path() const { return QDir(dir.path()).filePath("LIMITS.INI"); }
    void writeLocal(const QByteArray& b)
    {
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(b);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(LimitsTransferTest, FetchRemovesOldCopyFirst)
{
    ScriptedPrompt p;
    // Starting at true means the test fails if the callback is never called, since only the
    // callback can set it to false.
    bool sawOldCopy = true;
    auto arrives = [&] {
        sawOldCopy = QFile::exists(path());
        writeLocal("[Anlage]\r\nneu=1\r\n");
        return ServerAnswer::Ok;
    };
    EXPECT_EQ(fetchLimitsIni(arrives, "@_ANL2", p), LimitsFetchResult::Ok);
    EXPECT_FALSE(sawOldCopy);
    EXPECT_TRUE(p.messages.isEmpty());
    EXPECT_TRUE(Meldungen::instance().lines().last().endsWith("> LIMITS.INI für @_ANL2 neu eingelesen."));

    // Nothing arrives: the old copy is gone, so the caller learns the server has none.
    EXPECT_EQ(fetchLimitsIni([] { return ServerAnswer::Failed; }, "@_ANL2", p), LimitsFetchResult::Missing);
    EXPECT_FALSE(QFile::exists(path()));

    // The No answer is the only one that prompts the user; the Ok and Failed cases before it left
    // the message list empty.
    EXPECT_EQ(fetchLimitsIni([] { return ServerAnswer::No; }, "@_ANL7", p), LimitsFetchResult::PlantUnknown);
    EXPECT_EQ(p.messages,
              QStringList{QStringLiteral("Die Anlage @_ANL7 existiert nicht.\r\nÜberprüfen Sie die Server-Konfiguration !")});
}
