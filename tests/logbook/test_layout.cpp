/*
 * Checks the main window's layout with no server and no data. Every menu action starts disabled
 * until a handler is attached to it. The edit state decides which buttons, menus and the plant
 * choice can be used. The mode label carries both a text and a colour. The day-list delegate
 * paints neighbouring parameter groups in two alternating colours. Each test builds its own
 * TForm1Layout and reads the widgets and actions through its public members.
 */
#include "logbook/ui/U1.h"
#include "support/printers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(MainLayout, UnconnectedItemsAreDisabledAndConnectedOnesWork)
{
    TForm1Layout w;
    // actionPaths() names each menu item by a slash-separated path. On a fresh layout every one of
    // them must be off. The next loop checks that a few deep paths resolve to an action, including
    // one with a non-ASCII character.
    const QStringList paths = w.actionPaths();
    ASSERT_FALSE(paths.isEmpty());
    for (const QString& p : paths)
        EXPECT_FALSE(w.action(p)->isEnabled()) << p.toStdString();
    for (const char* p : {"Einstellungen/Netzwerk/Server-Port", "Berichte/Eigenkontrollverordnung/Baden-Württemberg",
                          "Einstellungen/Darstellung/Farbe/Liste Block2", "Popup/Neueingabe/Stundendaten", "Hilfe"})
        EXPECT_NE(w.action(QString::fromUtf8(p)), nullptr) << p;

    int hits = 0;
    // connectItem hands back the action it wired up. The action must now be enabled and must run
    // the lambda, so a single trigger has to leave hits at exactly 1.
    QAction* a = w.connectItem(QStringLiteral("Hilfe"), [&] { ++hits; });
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(hits, 1);
    // A renamed item must not leave its handler hanging nowhere.
    EXPECT_THROW(w.connectItem(QStringLiteral("Hilfe/Inhalt"), [] {}), UnbekannterMenuepunkt);
}

TEST(MainLayout, EditStateLocksReportsAndPlantChoice)
{
    TForm1Layout w;
    // Only the connected button is expected to come back on when setEditState(false) is called, as
    // the last check here shows for an unconnected one.
    w.connectButton(w.bt_Statistik, [] {});
    w.setEditState(true);
    EXPECT_FALSE(w.bt_Statistik->isEnabled());
    EXPECT_FALSE(w.lb_Subanlage->isEnabled());
    EXPECT_FALSE(w.menu(QStringLiteral("Berichte"))->isEnabled());
    EXPECT_TRUE(w.BitBt_Spei->isEnabled());
    w.setEditState(false);
    EXPECT_TRUE(w.bt_Statistik->isEnabled());
    EXPECT_TRUE(w.menu(QStringLiteral("Einstellungen"))->isEnabled());
    EXPECT_FALSE(w.BitBt_Spei->isEnabled());
    EXPECT_FALSE(w.bt_Jahresbericht->isEnabled()); // never connected: stays off
}

TEST(MainLayout, ModeLabels)
{
    TForm1Layout w;
    EXPECT_EQ(w.Panel_Modus->text(), QStringLiteral("Modus : Nur Lesen"));
    w.setModusLabel(TForm1Layout::modusText(Modus::Neueingabe), TForm1Layout::modusColor(Modus::Neueingabe));
    EXPECT_EQ(w.Panel_Modus->text(), QStringLiteral("Modus : Neueingabe"));
    EXPECT_TRUE(w.Panel_Modus->styleSheet().contains(QStringLiteral("#ff0000")));
}

TEST(DayListColours, BlocksAlternateByGroupPlace)
{
    // 33023 is 0x0080FF. Read with the low byte as red, it gives red 0xFF, green 0x80 and blue
    // 0x00, and colorRefFrom must turn that colour back into the same integer.
    EXPECT_EQ(colorFromRef(quint32(33023)), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(int(colorRefFrom(QColor(0xFF, 0x80, 0x00))), 33023);

    QListWidget list;
    MessnamDelegate d;
    d.block1 = Qt::red;
    d.block2 = Qt::blue;
    // Rows of group places 1, 2, 3: 1 and 3 in Block1, 2 in Block2.
    for (int k : {1, 2, 3}) {
        // BlockRole carries the group place that the delegate picks Block1 or Block2 from.
        auto* it = new QListWidgetItem(QStringLiteral("XXXXXXXX"), &list);
        it->setData(MessnamDelegate::BlockRole, k);
    }
    QImage img(200, 20, QImage::Format_RGB32);
    for (int row = 0; row < 3; ++row) {
        // The image is wiped before every row, so colour left over from the previous row cannot be
        // counted.
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 200, 20);
        opt.font = QFont(QStringLiteral("Liberation Mono"), 12);
        opt.palette.setBrush(QPalette::Base, Qt::white);
        d.paint(&p, opt, list.model()->index(row, 0));
        p.end();
        // A pixel counts only if its channel is above 200 and both other channels are below 60.
        // White background and blended edge pixels therefore do not register.
        bool red = false, blue = false;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 20; ++y) {
                const QColor c = img.pixelColor(x, y);
                red |= c.red() > 200 && c.blue() < 60 && c.green() < 60;
                blue |= c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        // Rows 0 and 2 (places 1 and 3) must show red and no blue, and row 1 (place 2) must show
        // blue and no red.
        EXPECT_EQ(red, row != 1) << row;
        EXPECT_EQ(blue, row == 1) << row;
    }
}
