// The request codes both sides name through one table: the server answers exactly the
// workstation's requests listed there, and the table itself is consistent.
#include "protocol/requestcodes.h"
#include "server/handler.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(RequestCodes, ServerAnswersEveryRequestOfTheTableAndNothingElse)
{
    const QStringList answered = server::RequestHandler::answeredCodes();
    QSet<QString> requests;
    for (const req::Code& c : req::codes())
        if (c.direction == req::Direction::Request)
            requests.insert(QString::fromLatin1(c.code));

    for (const QString& code : answered) {
        const req::Code* c = req::find(code);
        ASSERT_NE(c, nullptr) << "the server answers " << code.toStdString() << ", which the protocol does not know";
        EXPECT_EQ(c->direction, req::Direction::Request) << code.toStdString() << " is a notice, not a request";
    }
    for (const QString& code : requests)
        EXPECT_TRUE(answered.contains(code)) << "no server row for " << code.toStdString();
    EXPECT_EQ(answered.size(), QSet<QString>(answered.begin(), answered.end()).size()) << "a code with two rows";
}

TEST(RequestCodes, TableIsConsistent)
{
    QSet<QString> seen;
    for (const req::Code& c : req::codes()) {
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(code.size(), 2) << c.code;
        EXPECT_FALSE(seen.contains(code)) << "twice in the table: " << c.code;
        seen.insert(code);
        EXPECT_EQ(req::find(code), &c);
        // A fixed file is only for codes that read one.
        if (c.file) {
            EXPECT_EQ(c.answered, req::Payload::File) << c.code;
        }
    }
    EXPECT_EQ(req::find(u"ZZ"), nullptr);
    EXPECT_STREQ(req::fixedFile(u"CN"), "XNAM32.VMR");
    EXPECT_EQ(req::fixedFile(u"CX"), nullptr) << "CX reads the file named in the request";
    EXPECT_EQ(req::find(u"XX")->direction, req::Direction::Notice);
}

} // namespace
