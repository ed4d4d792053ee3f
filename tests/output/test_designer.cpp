// The report designer: placing, editing and saving objects of a project.
#include "output/ui/designer.h"
#include "output/reportengine.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder with a project created by ensureProject, plus one
// variable and one field for the designer to offer.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("Summenhäufigkeit.lst"));
        // ensureProject returns an error text that is empty on success; the new project already
        // holds defaults such as the object T2.
        ASSERT_TRUE(LlEngine::ensureProject(path, {}, {}).isEmpty());
        vars.insert(QStringLiteral("Zeitraum"), {QStringLiteral("2024"), false});
        fields.insert(QStringLiteral("ParamName"), {QStringLiteral("Lufttemperatur"), false});
    }
    QTemporaryDir dir;
    QString path;
    ReportValues vars, fields;
};

TEST_F(DesignerTest, PlacedAndEditedObjectsAreSaved)
{
    TFo_LLDesigner d(QStringLiteral("Summenhäufigkeit"), path, vars, fields);
    ASSERT_TRUE(d.isLoaded());
    // addObject returns the index of the new object and selects it, so the edits that follow apply
    // to it.
    const int text = d.addObject(ProjectObject::Type::Text);
    auto* lines = d.findChild<QPlainTextEdit*>(QStringLiteral("edZeilen"));
    ASSERT_NE(lines, nullptr);
    lines->setPlainText(QStringLiteral("Bearbeiter: {Zeitraum}\nzweite Zeile"));
    // Positions are in project units; 1500 and 1800 must come back unchanged from the saved file.
    d.moveSelected(1500, 1800);

    const int table = d.addObject(ProjectObject::Type::Table);
    auto* cols = d.findChild<QTableWidget*>(QStringLiteral("grSpalten"));
    ASSERT_NE(cols, nullptr);
    ASSERT_EQ(cols->rowCount(), 1);
    cols->item(0, 0)->setText(QStringLiteral("Name"));
    cols->item(0, 1)->setText(QStringLiteral("450"));
    cols->item(0, 2)->setText(QStringLiteral("rechts"));
    // The '|' typed here is stored as '/', as the expected column below shows.
    cols->item(0, 3)->setText(QStringLiteral("{ParamName}|x"));
    EXPECT_TRUE(d.isModified());
    ASSERT_TRUE(d.save());
    EXPECT_FALSE(d.isModified());

    const auto saved = ReportProject::load(path);
    ASSERT_TRUE(saved.has_value());
    // The reloaded file must equal the designer's in-memory project, so nothing is lost or changed
    // by saving.
    EXPECT_EQ(*saved, d.project());
    const ProjectObject& t = saved->objects[text];
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("Bearbeiter: {Zeitraum}"), QStringLiteral("zweite Zeile")}));
    EXPECT_EQ(t.x, 1500);
    EXPECT_EQ(t.y, 1800);
    const ProjectObject& tab = saved->objects[table];
    ASSERT_EQ(tab.columns.size(), 1);
    // The typed row comes back with width 450, "rechts" as 1 and the '|' turned into '/'.
    EXPECT_EQ(tab.columns[0], (ProjectColumn{QStringLiteral("Name"), 450, 1, QStringLiteral("{ParamName}/x")}));
    EXPECT_NE(saved->find(QStringLiteral("T2")), nullptr); // the defaults are kept
}

TEST_F(DesignerTest, DraggingOnThePageMovesTheObjectInWholeMillimetres)
{
    TFo_LLDesigner d(QStringLiteral("Summenhäufigkeit"), path, vars, fields);
    d.resize(1280, 820);
    d.show();
    DesignerPage* page = d.page();
    const int t2 = int(d.project().objects.indexOf(*d.project().find(QStringLiteral("T2"))));
    const ProjectObject before = d.project().objects[t2];
    const QRectF r = page->pageRect();
    // Pixels per project unit of the drawn page, taken from its width and used for both
    // directions.
    const double perUnit = r.width() / d.project().pageWidth;
    // Aims 50 units right of and 20 units below T2's origin, so the press lands inside the object;
    // objectAt confirms this before dragging.
    const QPoint start(int(r.left() + (before.x + 50) * perUnit), int(r.top() + (before.y + 20) * perUnit));
    ASSERT_EQ(d.objectAt(page->toProject(start)), t2);
    const QPoint end = start + QPoint(int(300 * perUnit), int(-200 * perUnit));
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, start);
    // QTest sends no mouse move with a button held, so the move event is built by hand with
    // LeftButton in its button state.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), page->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &move);
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_EQ(d.selectedIndex(), t2);
    const ProjectObject& after = d.project().objects[t2];
    // x keeps its last digit, so the drag shifts the object by whole multiples of 10 units; the
    // tolerance of 10 allows the rounding.
    EXPECT_EQ(after.x % 10, before.x % 10);
    EXPECT_NEAR(after.x - before.x, 300, 10);
    EXPECT_NEAR(after.y - before.y, -200, 10);
    d.save();
}

TEST_F(DesignerTest, NamesStayValidAndUnique)
{
    TFo_LLDesigner d(QStringLiteral("x"), path, vars, fields);
    d.addObject(ProjectObject::Type::Line);
    const QString own = d.project().objects[d.selectedIndex()].name;
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("edName"));
    struct Case { const char* typed; bool taken; };
    // A name already taken (T2), a name with ':' and an empty name are refused and the old name
    // stays; an unused name is taken.
    const Case cases[] = {{"T2", false}, {"a:b", false}, {"", false}, {"Fusslinie", true}};
    for (const Case& k : cases) {
        name->setText(QString::fromUtf8(k.typed));
        // setText does not emit editingFinished, so the signal is raised by hand.
        emit name->editingFinished();
        const QString now = d.project().objects[d.selectedIndex()].name;
        EXPECT_EQ(now, k.taken ? QString::fromUtf8(k.typed) : own) << k.typed;
        // After a refusal the field shows the kept name again.
        EXPECT_EQ(name->text(), now);
    }
    d.save();
}

} // namespace
