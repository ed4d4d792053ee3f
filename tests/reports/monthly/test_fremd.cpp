// The foreign-water selection list: rows as the evaluation gives them, a row taken by the
// button or by the keyboard, and the old value kept by the other button or Esc.
#include "reports/monthly/ui/fremd.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Three rows in day order, shown as given: day, date and two values; a row's position is what the
// dialog reports back.
const QList<FremdZeile> kZeilen = {
    {QStringLiteral("Mo"), QStringLiteral("5.1.2026"), QStringLiteral("20,0"), QStringLiteral("3000,0")},
    {QStringLiteral("Sa *"), QStringLiteral("10.1.2026"), QStringLiteral("10,0"), QStringLiteral("2500,0")},
    {QStringLiteral("So *"), QStringLiteral("11.1.2026"), QStringLiteral("12,0"), QStringLiteral("2600,0")},
};
} // namespace

// Each case opens a fresh dialog on the same rows; gewaehlt gives the chosen row index, or nullopt
// when the old value is kept.
TEST(TFo_Fremd, ChoosingARow)
{
    struct Case {
        const char* name;
        std::function<void(TFo_Fremd&)> act;
        std::optional<int> row;
    };
    const Case cases[] = {
        {"button takes the selected row",
         [](TFo_Fremd& d) {
             d.Gr_Fremd->selectRow(2);
             QTest::mouseClick(d.btNeu, Qt::LeftButton);
         },
         2},
        {"arrow keys and Enter",
         [](TFo_Fremd& d) {
             // With the grid focused, one Down key lands on row 1 and Return takes it, so the
             // current row starts at 0.
             d.Gr_Fremd->setFocus();
             QTest::keyClick(d.Gr_Fremd, Qt::Key_Down);
             QTest::keyClick(d.Gr_Fremd, Qt::Key_Return);
         },
         1},
        {"old value kept", [](TFo_Fremd& d) { QTest::mouseClick(d.btAlt, Qt::LeftButton); }, std::nullopt},
        {"Esc keeps the old value", [](TFo_Fremd& d) { QTest::keyClick(&d, Qt::Key_Escape); }, std::nullopt},
    };
    for (const Case& c : cases) {
        TFo_Fremd d(kZeilen);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.Gr_Fremd->rowCount(), 3);
        EXPECT_EQ(d.Gr_Fremd->item(1, 0)->text(), QStringLiteral("Sa *"));
        EXPECT_EQ(d.Gr_Fremd->horizontalHeaderItem(3)->text(), QStringLiteral("Zulauf [m³/d]"));
        c.act(d);
        // Every way out, whether it takes a row or keeps the old value, closes the dialog.
        EXPECT_FALSE(d.isVisible()) << c.name;
        EXPECT_EQ(d.gewaehlt(), c.row) << c.name;
    }
}
