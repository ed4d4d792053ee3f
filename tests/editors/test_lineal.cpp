// The remarks editor's ruler: marker positions from indents and back, and a dragged marker.
#include "editors/lineal.h"
#include "editors/ui/lineal.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace lineal;

TEST(Lineal, MarkersFromIndentsAndBack)
{
    struct Fall {
        Einzuege e;
        int breite;
        int erste, links, rechts;
    };
    for (const Fall& f : {Fall{{0, 0, 0}, 600, 2, 2, 586}, Fall{{18, 18, 9}, 600, 26, 50, 574},
                          Fall{{36, -18, 0}, 400, 50, 26, 386}}) {
        const Marken m = marken(f.e, f.breite);
        EXPECT_EQ(m.erste, f.erste);
        EXPECT_EQ(m.links, f.links);
        EXPECT_EQ(m.rechts, f.rechts);
        // Positions of whole multiples of 3 points survive the way back unchanged.
        EXPECT_EQ(einzuege(m, f.breite), f.e);
    }
    // Letting go between two points truncates.
    EXPECT_EQ(einzuege(Marken{30, 30, 590}, 600).erste, 21);
}

TEST(Lineal, ParagraphMarginsMapOntoIndents)
{
    double l = 0, f = 0, r = 0;
    inAbsatz(Einzuege{18, 18, 9}, l, f, r);
    EXPECT_EQ(l, 36);
    EXPECT_EQ(f, -18);
    EXPECT_EQ(r, 9);
    EXPECT_EQ(ausAbsatz(l, f, r), (Einzuege{18, 18, 9}));
}

TEST(Lineal, DraggingTheFirstLineMarker)
{
    TLineal r;
    r.resize(600, 22);
    r.show();
    r.setzeEinzuege(Einzuege{0, 0, 0});
    QSignalSpy spy(&r, &TLineal::geaendert);
    QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(&r, QPoint(26, 2));
    QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(26, 2));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(r.einzuege().erste, 18);
    EXPECT_EQ(r.einzuege().links, -18);
}
