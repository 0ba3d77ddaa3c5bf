/*
 * Drives the report designer window through simulated keys, mouse drags, clicks, panel edits and
 * menu actions, and compares the working layout it holds with the report it was opened on. Each
 * DesignerTest starts from the cheque layout and builds a fresh designer at zoom 2. On teardown it
 * clears any design function a test installed and requires every queued answer to have been used.
 * Geometry is given in millimetres within a band and turned into viewport pixels through
 * viewportPoint after the points are scrolled into view, so drags land on the intended spot at any
 * window size. DesignerFieldsTest switches to a layout with a data band bound to a dataset to test
 * the field list, dropping and the placement of new objects; the last test checks displayText on
 * its own.
 */
#include "reports/reportdesigner.h"

#include "reports/reportpreview.h"
#include "reports/reporttesting.h"
#include "support/modal.h"
#include "support/scriptedui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>

#include <functional>

namespace {

// A cheque form: fields placed on a pre-printed paper, and a summary band below.
const char *kCheque = R"(<report name="支票">
  <page width="240" height="100" left="10" top="10" right="10" bottom="10"/>
  <band kind="reportTitle" height="40">
    <text name="skr" x="20" y="10" width="60" height="6">ACME</text>
    <text name="jexx" x="100" y="10" width="50" height="6" align="right" charSpacing="4.5"/>
    <line name="rule" x="0" y="30" width="100" height="0"/>
  </band>
  <band kind="summary" height="30">
    <text name="yt" x="0" y="5" width="40" height="6">PURPOSE</text>
  </band>
</report>)";

// Decodes a UTF-8 C string; used both for object names passed as const char * and for the
// non-ASCII captions and messages the tests compare against.
QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// Declaration order destroys the designer before the report and ui it was constructed from, and
// the temporary folder first of all.
class DesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        report = loadReport(k(kCheque));
        // SetUp only builds the window; tests that need another starting layout reload the report
        // and call open() again.
        open();
    }

    void TearDown() override
    {
        // Clears the design function some tests install, so it cannot carry over into the next
        // test.
        Report::setDesignFunction(nullptr);
        // Every queued answer must be used by a question; a leftover one means a question the test
        // expected never came.
        EXPECT_TRUE(ui.answers.isEmpty()) << "question answers left unused";
    }

    void open()
    {
        // Replacing the unique_ptr destroys any earlier designer, so each call gives a window
        // built on the report as it is now.
        designer = std::make_unique<ReportDesigner>(report, ui);
        designer->resize(1400, 800);
        designer->show();
        // Viewport mapping and mouse events need an exposed, laid-out window; the test stops here
        // if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        // 7.6 px a mm: a pixel of rounding stays well under half a snap step.
        designer->setZoom(2.0);
    }

    QWidget *viewport() { return designer->canvas()->viewport(); }
    QGraphicsView *canvas() { return designer->canvas(); }
    // Looks the name up in the designer's working layout, not in the report's; on a miss it
    // records a failure and returns a static default object, so callers can still read fields
    // without a null dereference.
    const ReportObject &object(const char *name)
    {
        const ReportObject *o = designer->layout().findObject(k(name));
        EXPECT_NE(o, nullptr) << name;
        static const ReportObject none;
        return o ? *o : none;
    }
    QRectF rectOf(const char *name) { return object(name).rect; }
    // Finds an action by its object name; findChild gives null when there is none.
    QAction *action(const char *name) { return designer->findChild<QAction *>(k(name)); }
    template <class T> T *child(const char *name)
    {
        // A missing widget is recorded as a failure naming it, and the null is still returned.
        T *w = designer->findChild<T *>(k(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Scrolls the canvas so both points are in view.
    void reveal(int band, const QPointF &a, const QPointF &b)
    {
        // viewportPoint depends on the current scroll position; mapping to the scene gives the
        // fixed coordinates that ensureVisible takes, with a 20-pixel margin around both points.
        const QPointF sa = canvas()->mapToScene(designer->viewportPoint(band, a));
        const QPointF sb = canvas()->mapToScene(designer->viewportPoint(band, b));
        canvas()->ensureVisible(QRectF(sa, sb).normalized(), 20, 20);
    }

    // Drags with the left button from one point of a band to another, both in mm.
    void drag(int band, const QPointF &from, const QPointF &to, Qt::KeyboardModifiers mods = {})
    {
        // The pixel points are taken only after reveal, because scrolling changes what
        // viewportPoint returns.
        reveal(band, from, to);
        const QPoint a = designer->viewportPoint(band, from);
        const QPoint b = designer->viewportPoint(band, to);
        QTest::mousePress(viewport(), Qt::LeftButton, mods, a);
        // The midpoint move gives the canvas motion between press and release, rather than only a
        // press at one point and a release at another.
        QTest::mouseMove(viewport(), (a + b) / 2);
        QTest::mouseMove(viewport(), b);
        QTest::mouseRelease(viewport(), Qt::LeftButton, mods, b);
    }

    // A single left click at a band point in mm, after scrolling it into view; Ctrl in mods
    // toggles that object in the selection.
    void click(int band, const QPointF &at, Qt::KeyboardModifiers mods = {})
    {
        reveal(band, at, at);
        QTest::mouseClick(viewport(), Qt::LeftButton, mods, designer->viewportPoint(band, at));
    }

    // Names in selection order, each read through its ref's band and index into the working
    // layout.
    QStringList selectedNames()
    {
        QStringList names;
        for (const ReportDesigner::ObjectRef &ref : designer->selection())
            names << designer->layout().bands[ref.band].objects[ref.index].name;
        return names;
    }

    Report report;
    ScriptedUi ui;
    std::unique_ptr<ReportDesigner> designer;
    QTemporaryDir dir;
};

// Compares each coordinate within 1e-9, so half- and tenth-millimetre arithmetic is checked
// without exact floating-point equality; what labels the failure.
void expectRect(const QRectF &actual, const QRectF &expected, const std::string &what = {})
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

TEST_F(DesignerTest, ArrowKeysMoveAndShiftArrowsResizeInHalfAndTenthMillimetres)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRectF change; // dx, dy, dwidth, dheight for one press
    };
    // Plain arrows move by 0.5 mm, Ctrl makes the step 0.1 mm, and Shift changes width or height
    // instead of position; for example three Shift+Right presses take skr's width from 60 to 61.5.
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {0.5, 0, 0, 0}},
        {Qt::Key_Left, Qt::NoModifier, {-0.5, 0, 0, 0}},
        {Qt::Key_Down, Qt::NoModifier, {0, 0.5, 0, 0}},
        {Qt::Key_Up, Qt::ControlModifier, {0, -0.1, 0, 0}},
        {Qt::Key_Right, Qt::ControlModifier, {0.1, 0, 0, 0}},
        {Qt::Key_Right, Qt::ShiftModifier, {0, 0, 0.5, 0}},
        {Qt::Key_Down, Qt::ShiftModifier, {0, 0, 0, 0.5}},
        {Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, {0, 0, -0.1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(int(c.key) | int(c.mods)).toString().toStdString());
        // Each case starts from a freshly loaded report and designer, so geometry and undo history
        // do not carry over between cases.
        report = loadReport(k(kCheque));
        open();
        ASSERT_TRUE(designer->selectObject(QStringLiteral("skr")));
        const QRectF start = rectOf("skr");
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(canvas(), c.key, c.mods);
        // Three presses per case make the expected change three times the per-press delta in each
        // of the four values.
        expectRect(rectOf("skr"),
                   QRectF(start.x() + 3 * c.change.x(), start.y() + 3 * c.change.y(),
                          start.width() + 3 * c.change.width(), start.height() + 3 * c.change.height()));
        EXPECT_EQ(rectOf("jexx"), QRectF(100, 10, 50, 6)) << "only the selection moves";
        // Each press is one step back.
        for (int i = 0; i < 3; ++i)
            action("undoAction")->trigger();
        // After three undos the working layout equals the untouched report layout and no undo is
        // left, which shows one undo step per key press.
        EXPECT_EQ(designer->layout(), report.layout());
        EXPECT_FALSE(action("undoAction")->isEnabled());
    }
}

TEST_F(DesignerTest, TenthStepsLeaveALayoutThatReadsBackTheSame)
{
    designer->selectObject(QStringLiteral("skr"));
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(canvas(), Qt::Key_Right, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(canvas(), Qt::Key_Down, Qt::ControlModifier);
    const QByteArray xml = designer->layout().toXml();
    // skr starts at x 20, y 10; seven Ctrl+Right presses give 20.7 and three Ctrl+Down presses
    // give 10.3, written with no trailing binary digits.
    EXPECT_TRUE(xml.contains("x=\"20.7\" y=\"10.3\"")) << xml.toStdString();
    // Exactly what a file holding these numbers reads back, with no binary noise from adding tenths.
    EXPECT_EQ(designer->currentObject()->rect.x(), 20.7);
    EXPECT_EQ(designer->currentObject()->rect.y(), 10.3);
}

TEST_F(DesignerTest, KeysWithoutSelectionMoveNothingAndEscClearsTheSelection)
{
    // With nothing selected, an arrow key and Delete must leave the layout equal and the modified
    // flag unset.
    QTest::keyClick(canvas(), Qt::Key_Right);
    QTest::keyClick(canvas(), Qt::Key_Delete);
    EXPECT_EQ(designer->layout(), report.layout());
    EXPECT_FALSE(designer->isModified());
    designer->selectObject(QStringLiteral("skr"));
    QTest::keyClick(canvas(), Qt::Key_Escape);
    EXPECT_TRUE(designer->selection().isEmpty());
    EXPECT_TRUE(designer->isVisible()) << "the first Esc only clears the selection";
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    // The expected list is the title band's three objects in layout order; yt in the summary band
    // is left out.
    EXPECT_EQ(selectedNames(), (QStringList{QStringLiteral("skr"), QStringLiteral("jexx"), QStringLiteral("rule")}))
        << "Ctrl+A selects the current band's objects";
}

TEST_F(DesignerTest, PreviewShowsTheEditedLayoutWithTheReportsData)
{
    // The variable is set before open() rebuilds the designer, and the preview resolves [payee]
    // from it.
    report.setVariable(QStringLiteral("payee"), QStringLiteral("ZHANG"));
    open();
    designer->selectObject(QStringLiteral("skr"));
    child<QPlainTextEdit>("textEdit")->setPlainText(QStringLiteral("[payee]"));
    QTest::keyClick(canvas(), Qt::Key_Right);
    QList<ReportObject> shown;
    // The preview runs modally; the callback reads its prepared pages while it is open and rejects
    // it so that trigger() returns.
    onNextModal([&](QWidget *w) {
        auto *preview = qobject_cast<ReportPreview *>(w);
        ASSERT_NE(preview, nullptr);
        shown = placed(preview->prepared().pages.value(0), QStringLiteral("skr"));
        preview->reject();
    });
    action("previewAction")->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("ZHANG"));
    // skr's x 20 plus one 0.5 mm Right press is 20.5, plus the 10 mm left margin gives 30.5; y 10
    // plus the 10 mm top margin gives 20.
    EXPECT_EQ(shown[0].rect.topLeft(), QPointF(30.5, 20)) << "band position plus the margins";
    // The report's own layout still holds ACME: the preview used the designer's working copy
    // without applying it to the report.
    EXPECT_EQ(report.layout().findObject(QStringLiteral("skr"))->text, QStringLiteral("ACME"));
}

TEST_F(DesignerTest, LoadsAPictureFromAFile)
{
    // Adding a picture object makes it current, so the load and clear buttons act on it.
    action("addPictureAction")->trigger();
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(image.save(png));
    // The load button takes its file from this queued answer.
    ui.fileAnswers << png;
    child<QPushButton>("loadPictureButton")->click();
    EXPECT_EQ(QImage::fromData(designer->currentObject()->picture).size(), QSize(4, 3));

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    ui.fileAnswers << text;
    child<QPushButton>("loadPictureButton")->click();
    // A file that is not an image gives exactly one message naming the path and leaves the earlier
    // 4 × 3 picture in place.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, k("无法读取图片 %1").arg(text));
    EXPECT_EQ(QImage::fromData(designer->currentObject()->picture).size(), QSize(4, 3));
    child<QPushButton>("clearPictureButton")->click();
    EXPECT_TRUE(designer->currentObject()->picture.isEmpty());
}

TEST_F(DesignerTest, MouseDragMovesTheObjectInHalfMillimetreSteps)
{
    const QRectF start = rectOf("skr");
    // Pressing on skr's centre selects it and moves it by the drag distance; 12.5 and 4 are whole
    // multiples of the 0.5 mm step, so snapping leaves them exact.
    drag(0, start.center(), start.center() + QPointF(12.5, 4));
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("skr")});
    expectRect(rectOf("skr"), start.translated(12.5, 4));
    EXPECT_EQ(rectOf("jexx"), QRectF(100, 10, 50, 6));
    // The whole drag is one step back.
    action("undoAction")->trigger();
    EXPECT_EQ(designer->layout(), report.layout());

    // A drag that ends where it began changes nothing and leaves nothing to undo.
    drag(0, start.center(), start.center() + QPointF(0.1, 0.1));
    EXPECT_EQ(designer->layout(), report.layout());
    // A 0.1 mm drag is under half of the 0.5 mm step and rounds to no movement, so no undo step is
    // recorded.
    EXPECT_FALSE(designer->canUndo());
}

TEST_F(DesignerTest, DraggingAHandleResizesFromThatSide)
{
    struct Case
    {
        const char *what;
        QPointF handle; // in the object's rectangle, 0..1
        QPointF by;
        QRectF expected; // skr starts at 20, 10, 60 × 6
    };
    // skr's rectangle is 20, 10, 60 × 6. For top-left, x goes 20 → 22.5 and y 10 → 11, so the
    // width becomes 57.5 and the height 5. For top past the bottom, the top is dragged to 30,
    // beyond the bottom at 16, and stops 0.5 mm above that fixed bottom, at 15.5.
    const Case cases[] = {
        {"bottom-right", {1, 1}, {6, 3}, {20, 10, 66, 9}},
        {"left", {0, 0.5}, {-4, 0}, {16, 10, 64, 6}},
        {"top past the bottom", {0.5, 0}, {0, 20}, {20, 15.5, 60, 0.5}},
        {"top-left", {0, 0}, {2.5, 1}, {22.5, 11, 57.5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        report = loadReport(k(kCheque));
        open();
        designer->selectObject(QStringLiteral("skr"));
        const QRectF r = rectOf("skr");
        // The handle is a fraction of the rectangle: (1, 1) is the bottom-right corner at 80, 16,
        // and (0, 0.5) is the middle of the left edge at 20, 13.
        const QPointF at(r.x() + c.handle.x() * r.width(), r.y() + c.handle.y() * r.height());
        drag(0, at, at + c.by);
        expectRect(rectOf("skr"), c.expected);
    }
}

TEST_F(DesignerTest, DraggingALineEndMovesOnlyThatEnd)
{
    designer->selectObject(QStringLiteral("rule"));
    // The right end goes from (100, 30) to (110, 35) while the start stays at (0, 30), so the
    // rectangle spans both ends: width 110, height 5.
    drag(0, {100, 30}, {110, 35});
    expectRect(rectOf("rule"), QRectF(0, 30, 110, 5));
    // Then the start moves 5 mm right while the other end stays at x 110, which gives x 5 and
    // width 105.
    drag(0, {0, 30}, {5, 30});
    expectRect(rectOf("rule"), QRectF(5, 30, 105, 5));
}

TEST_F(DesignerTest, DraggingAnObjectIntoAnotherBandMovesItThere)
{
    // yt sits 5 mm into the summary band, which starts 40 mm below the title band.
    const QRectF start = rectOf("yt");
    // The drag starts in band 1 and ends 30 mm higher. yt's y 5 in the summary is 45 below the
    // title band's top, and 45 − 30 gives 15 in band 0; x 0 + 10 gives 10.
    drag(1, start.center(), start.center() + QPointF(10, -30));
    const ReportLayout &l = designer->layout();
    // The moved object is appended after the title band's own three objects.
    ASSERT_EQ(l.bands[0].objects.size(), 4);
    EXPECT_EQ(l.bands[0].objects.last().name, QStringLiteral("yt"));
    expectRect(l.bands[0].objects.last().rect, QRectF(10, 15, 40, 6));
    EXPECT_TRUE(l.bands[1].objects.isEmpty());
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("yt")});
    // The selection follows the object: keys move it in its new band.
    QTest::keyClick(canvas(), Qt::Key_Down);
    // l is a reference to the designer's layout, so it shows the key press without a new lookup: y
    // 15 + 0.5.
    expectRect(l.bands[0].objects.last().rect, QRectF(10, 15.5, 40, 6));
}

TEST_F(DesignerTest, DraggingABandsBottomEdgeChangesItsHeight)
{
    // The edge is grabbed in the caption column left of the paper.
    drag(0, {-20, 40}, {-20, 47.5});
    // Band 0 starts 40 mm high; its bottom edge at y 40 is dragged down by 7.5 mm.
    EXPECT_DOUBLE_EQ(designer->layout().bands[0].height, 47.5);
    // Changing a band's height leaves its objects' geometry as loaded.
    EXPECT_EQ(designer->layout().bands[0].objects, report.layout().bands[0].objects);
    EXPECT_EQ(designer->currentBand(), 0);
    // The band stays current and its height box shows the new value.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("bandHeightBox")->value(), 47.5);
}

TEST_F(DesignerTest, ClicksAndFramesSelectSeveralObjectsThatMoveTogether)
{
    // A plain click replaces the selection; Ctrl+click adds an object or, on one already selected,
    // removes it.
    click(0, rectOf("skr").center());
    click(0, rectOf("jexx").center(), Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), (QStringList{QStringLiteral("skr"), QStringLiteral("jexx")}));
    click(0, {50, 30}, Qt::ControlModifier); // on the rule
    EXPECT_EQ(selectedNames().size(), 3);
    click(0, rectOf("skr").center(), Qt::ControlModifier); // a second Ctrl+click deselects
    EXPECT_EQ(selectedNames(), (QStringList{QStringLiteral("jexx"), QStringLiteral("rule")}));
    click(0, {200, 20}); // empty paper
    EXPECT_TRUE(designer->selection().isEmpty());

    // A frame drawn over empty paper catches what it touches, in every band.
    drag(0, {-5, 5}, {60, 50});
    // The frame from (−5, 5) to (60, 50) in band 0 coordinates reaches 10 mm into the summary
    // band, which starts at 40, so it touches yt at y 5 there; jexx starts at x 100 and stays out.
    EXPECT_EQ(selectedNames(),
              (QStringList{QStringLiteral("skr"), QStringLiteral("rule"), QStringLiteral("yt")}));
    // One Up press moves all three by 0.5 mm, each in its own band's coordinates.
    QTest::keyClick(canvas(), Qt::Key_Up);
    expectRect(rectOf("skr"), QRectF(20, 9.5, 60, 6));
    expectRect(rectOf("rule"), QRectF(0, 29.5, 100, 0));
    expectRect(rectOf("yt"), QRectF(0, 4.5, 40, 6));
    EXPECT_EQ(rectOf("jexx"), QRectF(100, 10, 50, 6));

    // Dragging one of a selection moves all of it.
    drag(0, rectOf("skr").center(), rectOf("skr").center() + QPointF(3, 0));
    // rule and yt start at x 0, so dragging skr 3 mm to the right leaves them at 3.
    EXPECT_DOUBLE_EQ(rectOf("rule").x(), 3);
    EXPECT_DOUBLE_EQ(rectOf("yt").x(), 3);
}

TEST_F(DesignerTest, ThePanelShowsAndEditsTheSelectedObject)
{
    // The panel fields show jexx as loaded: x 100, character spacing 4.5 and right alignment.
    designer->selectObject(QStringLiteral("jexx"));
    EXPECT_EQ(child<QLineEdit>("nameEdit")->text(), QStringLiteral("jexx"));
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("xBox")->value(), 100);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("charSpacingBox")->value(), 4.5);
    EXPECT_EQ(child<QComboBox>("hAlignBox")->currentText(), k("右对齐"));
    // Entries in objectList start with the object name followed by a space, so only the first word
    // is compared.
    EXPECT_EQ(child<QComboBox>("objectList")->currentText().section(QLatin1Char(' '), 0, 0),
              QStringLiteral("jexx"));

    designer->selectObject(QStringLiteral("skr"));
    // activated is emitted by hand because setCurrentIndex does not emit it; the tests treat it as
    // the user's choice from the list.
    auto combo = [&](const char *name, const char *text) {
        auto *box = child<QComboBox>(name);
        const int i = box->findText(k(text));
        ASSERT_GE(i, 0) << text;
        box->setCurrentIndex(i);
        emit box->activated(i);
    };
    struct Case
    {
        const char *what;
        std::function<void()> edit;
        std::function<bool(const ReportObject &)> check;
    };
    // The cases run in order on the same object and later checks rely on earlier edits: width
    // expects x still at 33.3 from the x case, and bottom expects the horizontal centring set just
    // before it.
    const Case cases[] = {
        {"text", [&] { child<QPlainTextEdit>("textEdit")->setPlainText(QStringLiteral("张三\n[payee]")); },
         [](const ReportObject &o) { return o.text == QStringLiteral("张三\n[payee]"); }},
        {"x", [&] { child<QDoubleSpinBox>("xBox")->setValue(33.3); },
         [](const ReportObject &o) { return o.rect.x() == 33.3 && o.rect.width() == 60; }},
        {"y", [&] { child<QDoubleSpinBox>("yBox")->setValue(12.1); },
         [](const ReportObject &o) { return o.rect.y() == 12.1 && o.rect.height() == 6; }},
        {"width", [&] { child<QDoubleSpinBox>("widthBox")->setValue(44.4); },
         [](const ReportObject &o) { return o.rect.width() == 44.4 && o.rect.x() == 33.3; }},
        {"height", [&] { child<QDoubleSpinBox>("heightBox")->setValue(7.5); },
         [](const ReportObject &o) { return o.rect.height() == 7.5; }},
        {"font size", [&] { child<QDoubleSpinBox>("fontSizeBox")->setValue(14.5); },
         [](const ReportObject &o) { return o.font.sizePt == 14.5; }},
        {"bold", [&] { child<QCheckBox>("boldBox")->click(); },
         [](const ReportObject &o) { return o.font.bold; }},
        {"italic", [&] { child<QCheckBox>("italicBox")->click(); },
         [](const ReportObject &o) { return o.font.italic; }},
        {"centred", [&] { combo("hAlignBox", "居中"); },
         [](const ReportObject &o) { return o.alignment == (Qt::AlignHCenter | Qt::AlignVCenter); }},
        {"bottom", [&] { combo("vAlignBox", "底端"); },
         [](const ReportObject &o) { return o.alignment == (Qt::AlignHCenter | Qt::AlignBottom); }},
        {"word wrap", [&] { child<QCheckBox>("wordWrapBox")->click(); },
         [](const ReportObject &o) { return o.wordWrap; }},
        {"format", [&] { combo("formatBox", ",#.00"); },
         [](const ReportObject &o) { return o.format == QStringLiteral(",#.00"); }},
        {"character spacing", [&] { child<QDoubleSpinBox>("charSpacingBox")->setValue(5.1); },
         [](const ReportObject &o) { return o.charSpacing == 5.1; }},
        {"top frame", [&] { child<QCheckBox>("frameTopBox")->click(); },
         [](const ReportObject &o) { return o.frames == FrameTop; }},
        {"all frames", [&] { child<QPushButton>("frameAllButton")->click(); },
         [](const ReportObject &o) { return o.frames == FrameAll; }},
        {"line width", [&] { child<QDoubleSpinBox>("lineWidthBox")->setValue(0.5); },
         [](const ReportObject &o) { return o.lineWidth == 0.5; }},
        {"hidden", [&] { child<QCheckBox>("visibleBox")->click(); },
         [](const ReportObject &o) { return !o.visible; }},
        {"name",
         [&] {
             auto *name = child<QLineEdit>("nameEdit");
             name->setText(QStringLiteral("payee"));
             // setText alone does not finish editing, so editingFinished is emitted by hand and
             // the rename is applied then.
             emit name->editingFinished();
         },
         [](const ReportObject &o) { return o.name == QStringLiteral("payee"); }},
    };
    for (const Case &c : cases) {
        c.edit();
        const ReportObject *o = designer->currentObject();
        ASSERT_NE(o, nullptr) << c.what;
        EXPECT_TRUE(c.check(*o)) << c.what;
    }
    // After the rename, no object is called skr any more.
    EXPECT_EQ(designer->layout().findObject(QStringLiteral("skr")), nullptr);
    EXPECT_TRUE(child<QComboBox>("objectList")->currentText().startsWith(QStringLiteral("payee")));
    EXPECT_TRUE(ui.messages.isEmpty());

    // Typing into the content box is one step of undo, not one per character.
    const QString before = designer->currentObject()->text;
    auto *text = child<QPlainTextEdit>("textEdit");
    // Real key clicks need focus and the cursor at the end, so abc is appended to the current
    // text.
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("abc"));
    EXPECT_EQ(designer->currentObject()->text, before + QStringLiteral("abc"));
    action("undoAction")->trigger();
    EXPECT_EQ(designer->currentObject()->text, before);
    EXPECT_EQ(text->toPlainText(), before) << "the panel shows what undo restored";
}

TEST_F(DesignerTest, ANameTakenByAnotherObjectIsRefused)
{
    designer->selectObject(QStringLiteral("skr"));
    auto *name = child<QLineEdit>("nameEdit");
    // YT differs from yt only in case, and the expected warning shows the designer still treats
    // the name as taken.
    name->setText(QStringLiteral("YT"));
    emit name->editingFinished();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, k("已经有名为“YT”的对象，请换一个名称"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    // The refused name is not applied, and the name box returns to the current name.
    EXPECT_EQ(designer->currentObject()->name, QStringLiteral("skr"));
    EXPECT_EQ(name->text(), QStringLiteral("skr"));
}

TEST_F(DesignerTest, StyleEditsApplyToEverySelectedObjectOfThatKind)
{
    designer->selectObject(QStringLiteral("skr"));
    // true adds to the selection, giving skr, rule and yt with yt current as the last one
    // selected.
    designer->selectObject(QStringLiteral("rule"), true);
    designer->selectObject(QStringLiteral("yt"), true);
    child<QDoubleSpinBox>("fontSizeBox")->setValue(18);
    EXPECT_EQ(object("skr").font.sizePt, 18);
    EXPECT_EQ(object("yt").font.sizePt, 18);
    // The line's object is unchanged in every field, since it has no font to set.
    EXPECT_EQ(object("rule"), *report.layout().findObject(QStringLiteral("rule"))) << "a line has no font";
    child<QDoubleSpinBox>("xBox")->setValue(7);
    EXPECT_EQ(object("yt").rect.x(), 7) << "position is the current object's only";
    EXPECT_EQ(object("skr").rect.x(), 20);
}

TEST_F(DesignerTest, ThePanelEditsTheCurrentBand)
{
    // Selecting yt makes the summary band current.
    designer->selectObject(QStringLiteral("yt"));
    EXPECT_EQ(designer->currentBand(), 1);
    child<QDoubleSpinBox>("bandHeightBox")->setValue(45);
    EXPECT_DOUBLE_EQ(designer->layout().bands[1].height, 45);
    EXPECT_DOUBLE_EQ(designer->layout().bands[0].height, 40);
    child<QCheckBox>("canGrowBox")->click();
    EXPECT_TRUE(designer->layout().bands[1].canGrow);
    // Objects keep their place within the band while bands above change height.
    designer->setBandHeight(0, 50);
    // The gap between the tops of band 0 and band 1 equals 50 mm of band 0, so band 1 starts right
    // below the new height.
    EXPECT_EQ(designer->viewportPoint(1, {0, 0}).y() - designer->viewportPoint(0, {0, 0}).y(),
              designer->viewportPoint(0, {0, 50}).y() - designer->viewportPoint(0, {0, 0}).y());
    EXPECT_EQ(rectOf("yt"), QRectF(0, 5, 40, 6));
}

TEST_F(DesignerTest, AddsEachKindOfObjectToTheCurrentBandAndDeletesIt)
{
    struct Case
    {
        const char *action;
        ReportObjectKind kind;
        const char *name;
    };
    const Case cases[] = {
        {"addTextAction", ReportObjectKind::Text, "text1"},
        {"addPictureAction", ReportObjectKind::Picture, "picture1"},
        {"addBarcodeAction", ReportObjectKind::Barcode, "barcode1"},
        {"addLineAction", ReportObjectKind::Line, "line1"},
        {"addRectAction", ReportObjectKind::Rectangle, "rect1"},
    };
    // Band 1 already holds yt, so after each add it has two objects and after Delete one.
    designer->setCurrentBand(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        action(c.action)->trigger();
        const ReportObject *added = designer->currentObject();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->kind, c.kind);
        EXPECT_EQ(added->name, k(c.name));
        EXPECT_EQ(designer->selection().last().band, 1);
        EXPECT_EQ(designer->layout().bands[1].objects.size(), 2);
        EXPECT_TRUE(child<QComboBox>("objectList")->currentText().startsWith(k(c.name)));
        // Focus goes back to the canvas so that the Delete key reaches it.
        canvas()->setFocus();
        QTest::keyClick(canvas(), Qt::Key_Delete);
        EXPECT_EQ(designer->layout().findObject(k(c.name)), nullptr);
        EXPECT_TRUE(designer->selection().isEmpty());
        EXPECT_EQ(designer->layout().bands[1].objects.size(), 1);
    }
    // Two new objects get their own names and places.
    action("addTextAction")->trigger();
    action("addTextAction")->trigger();
    // Numbers restart from the names in use: text1 was deleted in the loop, so the two new objects
    // are text1 and text2.
    ASSERT_NE(designer->layout().findObject(QStringLiteral("text2")), nullptr);
    EXPECT_NE(rectOf("text1").topLeft(), rectOf("text2").topLeft());
    // The delete action removes a whole selection; undo brings it back.
    designer->selectObject(QStringLiteral("text1"), true);
    designer->selectObject(QStringLiteral("yt"), true);
    action("deleteAction")->trigger();
    EXPECT_TRUE(designer->layout().bands[1].objects.isEmpty());
    action("undoAction")->trigger();
    // Undo brings all three back in one step.
    EXPECT_EQ(designer->layout().bands[1].objects.size(), 3);
}

TEST_F(DesignerTest, AnEmptyLayoutGetsABandForItsFirstObject)
{
    // After clear() the first added object needs a new band, as the assertions show.
    report.clear();
    open();
    action("addTextAction")->trigger();
    ASSERT_EQ(designer->layout().bands.size(), 1);
    EXPECT_EQ(designer->layout().bands[0].kind, BandKind::ReportTitle);
    EXPECT_EQ(designer->layout().bands[0].objects.size(), 1);
    QTest::keyClick(canvas(), Qt::Key_Right);
    // The new text starts at x 0, so one Right press gives 0.5.
    EXPECT_DOUBLE_EQ(rectOf("text1").x(), 0.5);
}

TEST_F(DesignerTest, AddsBandsInPrintOrderAndAsksBeforeDeletingOneWithObjects)
{
    designer->setCurrentBand(0);
    auto addBand = [&](const char *caption) {
        // A band kind is chosen by its caption in the add-band menu; a caption with no match
        // triggers nothing.
        QMenu *menu = action("addBandAction")->menu();
        for (QAction *a : menu->actions())
            if (a->text() == k(caption))
                a->trigger();
    };
    addBand("页脚");
    addBand("数据");
    addBand("数据表头");
    QStringList kinds;
    for (const ReportBand &band : designer->layout().bands)
        kinds << ReportDesigner::bandCaption(band);
    // Bands are kept in print order whatever order they were added in, and the data header added
    // last is current.
    EXPECT_EQ(kinds, (QStringList{k("报表标题"), k("数据表头"), k("数据"), k("报表汇总"), k("页脚")}));
    EXPECT_EQ(designer->currentBand(), 1);

    designer->setCurrentBand(3); // the summary, holding yt
    // The first question is answered no, so the band and its one object stay.
    ui.answers << false;
    action("deleteBandAction")->trigger();
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0].text, k("要删除带区“报表汇总”和其中的 1 个对象吗?"));
    EXPECT_EQ(designer->layout().bands.size(), 5);
    ui.answers << true;
    action("deleteBandAction")->trigger();
    EXPECT_EQ(designer->layout().bands.size(), 4);
    EXPECT_EQ(designer->layout().findObject(QStringLiteral("yt")), nullptr);
    // An empty band goes without a question.
    designer->setCurrentBand(1);
    action("deleteBandAction")->trigger();
    EXPECT_EQ(designer->layout().bands.size(), 3);
    // The question count stays at 2, so the empty band went without asking.
    EXPECT_EQ(ui.questions.size(), 2);
}

TEST_F(DesignerTest, SavesALayoutThatReadsBackAsEdited)
{
    designer->selectObject(QStringLiteral("jexx"));
    // Ctrl+Right and Shift+Down give jexx x 100.1 and height 6.5, checked after the file is read
    // back.
    QTest::keyClick(canvas(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(canvas(), Qt::Key_Down, Qt::ShiftModifier);
    action("addBarcodeAction")->trigger();
    child<QPlainTextEdit>("textEdit")->setPlainText(QStringLiteral("[tmbdst.\"条码\"]"));
    auto *symbology = child<QComboBox>("symbologyBox");
    // EAN-13 is picked by its text and activated by hand, as in the combo helper.
    symbology->setCurrentIndex(symbology->findText(QStringLiteral("EAN-13")));
    emit symbology->activated(symbology->currentIndex());

    // The path has no extension; the saved file gets .fr3 appended.
    const QString path = dir.filePath(QStringLiteral("gsxjhd"));
    ui.fileAnswers << path;
    action("saveAction")->trigger();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
    QFile file(path + QStringLiteral(".fr3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the extension is added";
    ReportLayout read;
    ASSERT_TRUE(read.readXml(file.readAll()));
    // The file reads back equal to the designer's layout, tenth-millimetre values included.
    EXPECT_EQ(read, designer->layout());
    EXPECT_EQ(read.findObject(QStringLiteral("jexx"))->rect, QRectF(100.1, 10, 50, 6.5));
    EXPECT_EQ(read.findObject(QStringLiteral("barcode1"))->symbology, BarcodeSymbology::Ean13);
    EXPECT_NE(report.layout(), designer->layout()) << "saving to a file does not apply the layout";

    ui.fileAnswers << QString(); // cancelled
    // An empty answer cancels: saveLayout returns false and shows no message.
    EXPECT_FALSE(designer->saveLayout());
    ui.fileAnswers << QStringLiteral("/nonexistent-folder/x.fr3");
    EXPECT_FALSE(designer->saveLayout());
    // Only the path in the missing folder produced a message; the cancel produced none.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().startsWith(k("无法保存报表格式文件 /nonexistent-folder/x.fr3")));
}

TEST_F(DesignerTest, OpensALayoutFileAndRefusesADamagedOne)
{
    const QString good = dir.filePath(QStringLiteral("other.fr3"));
    ReportLayout other;
    other.name = QStringLiteral("标签");
    // A data band 12 mm high over tmbdst with no objects, written as the good file.
    other.bands << ReportBand{BandKind::Data, 12, QStringLiteral("tmbdst"), 0, false, {}};
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(other.toXml());
    }
    const QString bad = dir.filePath(QStringLiteral("bad.fr3"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An unknown band kind makes the file fail to parse.
        f.write("<report><band kind=\"nonsense\"/></report>");
    }
    designer->selectObject(QStringLiteral("skr"));
    ui.fileAnswers << bad;
    EXPECT_FALSE(designer->openLayout());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().startsWith(k("报表格式已损坏"))) << ui.lastMessage().toStdString();
    // A refused file leaves the working layout as it was.
    EXPECT_EQ(designer->layout(), report.layout());

    ui.fileAnswers << good;
    action("openAction")->trigger();
    EXPECT_EQ(designer->layout(), other);
    EXPECT_TRUE(designer->selection().isEmpty());
    // Opening replaces the layout, clears the selection and makes band 0 current.
    EXPECT_EQ(designer->currentBand(), 0);
    // Opening is one undo step, so undo returns to the cheque layout.
    action("undoAction")->trigger();
    EXPECT_EQ(designer->layout(), report.layout());
}

TEST_F(DesignerTest, OkAppliesTheEditedLayoutAndCancelKeepsTheReportAsItWas)
{
    // From here on report.design shows a ReportDesigner, as the modal callbacks assume.
    installReportDesigner(ui);
    const ReportLayout original = report.layout();

    // 取消 of an edited layout asks first; No keeps the designer open.
    onNextModal([&](QWidget *w) {
        auto *d = qobject_cast<ReportDesigner *>(w);
        ASSERT_NE(d, nullptr);
        d->selectObject(QStringLiteral("skr"));
        QTest::keyClick(d->canvas(), Qt::Key_Right);
        // Two answers for two Cancel clicks: no keeps the window open, yes discards the edits and
        // closes it.
        ui.answers << false << true;
        d->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        EXPECT_TRUE(d->isVisible());
        d->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    });
    // design returns false after a cancel and the report's layout is unchanged.
    EXPECT_FALSE(report.design(nullptr));
    EXPECT_EQ(report.layout(), original);
    EXPECT_EQ(ui.questionTexts(), QStringList(2, k("报表格式已经修改，确定放弃这些修改吗?")));

    // Esc on the page, with nothing selected and nothing changed, closes without a question.
    onNextModal(
        [&](QWidget *w) { QTest::keyClick(qobject_cast<ReportDesigner *>(w)->canvas(), Qt::Key_Escape); });
    EXPECT_FALSE(report.design(nullptr));
    // No new question was asked for the Esc close.
    EXPECT_EQ(ui.questions.size(), 2);

    onNextModal([&](QWidget *w) {
        auto *d = qobject_cast<ReportDesigner *>(w);
        d->selectObject(QStringLiteral("skr"));
        QTest::keyClick(d->canvas(), Qt::Key_Right);
        QTest::keyClick(d->canvas(), Qt::Key_Down, Qt::ControlModifier);
        d->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    EXPECT_TRUE(report.design(nullptr));
    // One Right press and one Ctrl+Down press give 20 + 0.5 = 20.5 and 10 + 0.1 = 10.1.
    EXPECT_EQ(report.layout().findObject(QStringLiteral("skr"))->rect, QRectF(20.5, 10.1, 60, 6));

    // 确定 without a change reports no change.
    onNextModal([&](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("okButton"))->click(); });
    EXPECT_FALSE(report.design(nullptr));
}

// The word's top-left corner in PDF points, as poppler finds it.
std::optional<QPointF> wordPosition(const QString &pdf, const QString &word)
{
    QProcess process;
    // With -bbox and - as the output file, pdftotext writes an HTML-like list of each word with
    // its box to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // A run that does not finish within 30 s, or a word that is not found, gives nullopt, so the
    // caller's ASSERT fails.
    if (!process.waitForFinished(30000))
        return std::nullopt;
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // The word is regex-escaped and must be the whole element text; the first match is used, so a
    // word printed twice reports where it first appears.
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1</word>")
                                    .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = re.match(html);
    if (!m.hasMatch())
        return std::nullopt;
    return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

TEST_F(DesignerTest, AnObjectMovedInTheDesignerPrintsMovedBySoMuch)
{
    const QString before = dir.filePath(QStringLiteral("before.pdf"));
    // The baseline PDF is exported before the designer changes anything.
    ASSERT_TRUE(report.exportPdf(before));

    const QRectF start = rectOf("skr");
    // The drag moves skr 12.5 mm right and 4 mm down, then two Ctrl+Right presses add 0.2 mm: 20,
    // 10 becomes 32.7, 14.
    drag(0, start.center(), start.center() + QPointF(12.5, 4));
    designer->selectObject(QStringLiteral("skr"));
    QTest::keyClick(canvas(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(canvas(), Qt::Key_Right, Qt::ControlModifier);
    ui.fileAnswers << dir.filePath(QStringLiteral("gsxjhd.fr3"));
    ASSERT_TRUE(designer->saveLayout());

    Report saved;
    ASSERT_TRUE(saved.loadFromFile(dir.filePath(QStringLiteral("gsxjhd.fr3"))));
    EXPECT_EQ(saved.layout().findObject(QStringLiteral("skr"))->rect, QRectF(32.7, 14, 60, 6));
    const QString after = dir.filePath(QStringLiteral("after.pdf"));
    ASSERT_TRUE(saved.exportPdf(after));

    const auto a = wordPosition(before, QStringLiteral("ACME"));
    const auto b = wordPosition(after, QStringLiteral("ACME"));
    ASSERT_TRUE(a && b);
    // 72 points per inch over 25.4 mm per inch converts millimetres to PDF points: 12.7 mm is 36
    // points and 4 mm about 11.34.
    constexpr double ptPerMm = 72 / 25.4;
    EXPECT_NEAR(b->x() - a->x(), 12.7 * ptPerMm, 0.2);
    EXPECT_NEAR(b->y() - a->y(), 4 * ptPerMm, 0.2);
    // The other objects stay put.
    const auto p1 = wordPosition(before, QStringLiteral("PURPOSE"));
    const auto p2 = wordPosition(after, QStringLiteral("PURPOSE"));
    ASSERT_TRUE(p1 && p2);
    // PURPOSE is in another band and must print at the same spot within 0.01 points.
    EXPECT_NEAR(p1->x(), p2->x(), 0.01);
    EXPECT_NEAR(p1->y(), p2->y(), 0.01);
}

TEST_F(DesignerTest, ALayoutFileIsWrittenBackWithoutWhatTheWindowFilledIn)
{
    const QString path = dir.filePath(QStringLiteral("送货单.fr3"));
    const char *xml = R"(<report name="送货单">
  <page width="210" height="140" left="10" top="10" right="10" bottom="8"/>
  <band kind="reportTitle" height="30">
    <text name="gsmc" x="0" y="0" width="190" height="9">公司名称</text>
    <text name="shdno" x="150" y="10" width="40" height="6"/>
    <text name="dhcz" x="0" y="10" width="100" height="6"/>
    <picture name="gsbz" x="0" y="20" width="10" height="10"/>
  </band>
</report>)";
    ASSERT_TRUE(report.loadFromBytes(QByteArray(xml)));
    // The file on disk holds the bare layout, saved before any text or picture is set.
    ASSERT_TRUE(report.saveToFile(path));
    // These fills change the report in memory only; the test checks that none of them reach the
    // file.
    report.setText(QStringLiteral("gsmc"), k("明辉广告"));
    report.setText(QStringLiteral("shdno"), QStringLiteral("20240301-001"));
    report.setText(QStringLiteral("dhcz"), QStringLiteral("TEL: 1 FAX: 2"));
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    report.setPicture(QStringLiteral("gsbz"), logo);

    // The user moves the company name and writes an expression into the order number.
    Report::setDesignFunction([](Report &r, QWidget *) {
        r.layout().findObject(QStringLiteral("gsmc"))->rect.moveLeft(5);
        ReportObject *no = r.layout().findObject(QStringLiteral("shdno"));
        no->text = QStringLiteral("[xhbdbst.\"送货单号\"]");
        no->expressions = true;
        return true;
    });
    // The file written back has the moved rectangle and the new expression, but gsmc keeps its
    // original text and dhcz and gsbz keep their empty text and picture.
    EXPECT_TRUE(designLayoutFile(report, path, nullptr, ui));
    Report written;
    ASSERT_TRUE(written.loadFromFile(path));
    const ReportLayout &l = written.layout();
    EXPECT_EQ(l.findObject(QStringLiteral("gsmc"))->rect.x(), 5);
    EXPECT_EQ(l.findObject(QStringLiteral("gsmc"))->text, k("公司名称"));
    EXPECT_TRUE(l.findObject(QStringLiteral("gsmc"))->expressions);
    EXPECT_EQ(l.findObject(QStringLiteral("shdno"))->text, k("[xhbdbst.\"送货单号\"]"));
    EXPECT_TRUE(l.findObject(QStringLiteral("dhcz"))->text.isEmpty());
    EXPECT_TRUE(l.findObject(QStringLiteral("gsbz"))->picture.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());

    // No change: the file is not touched.
    const QByteArray kept = written.toBytes();
    Report::setDesignFunction([](Report &, QWidget *) { return false; });
    EXPECT_FALSE(designLayoutFile(report, path, nullptr, ui));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kept);

    Report::setDesignFunction([](Report &, QWidget *) { return true; });
    // A design that reports a change but has an unwritable path returns false and shows one save
    // error.
    EXPECT_FALSE(designLayoutFile(report, QStringLiteral("/nonexistent-folder/a.fr3"), nullptr, ui));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().startsWith(k("无法保存报表格式文件")));
}

TEST_F(DesignerTest, ZoomScalesTheCanvas)
{
    designer->setZoom(1.0);
    const int at100 = designer->viewportPoint(0, {100, 0}).x() - designer->viewportPoint(0, {0, 0}).x();
    // At zoom 1 a millimetre is logicalDpiX / 25.4 pixels; viewportPoint gives whole pixels, hence
    // the 1-pixel tolerance.
    EXPECT_NEAR(at100, 100 / 25.4 * canvas()->logicalDpiX(), 1);
    action("zoomInAction")->trigger();
    // One zoom-in step takes 1.0 to 1.25.
    EXPECT_DOUBLE_EQ(designer->zoom(), 1.25);
    const int at125 = designer->viewportPoint(0, {100, 0}).x() - designer->viewportPoint(0, {0, 0}).x();
    EXPECT_NEAR(at125, at100 * 1.25, 1);
    auto *zoomBox = child<QComboBox>("zoomBox");
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("125%"));
    // The page-width entry fits the whole sheet into the viewport's width.
    zoomBox->setCurrentIndex(zoomBox->findText(k("页宽")));
    emit zoomBox->activated(zoomBox->currentIndex());
    const QRectF sheet = canvas()->sceneRect();
    EXPECT_LE(canvas()->mapFromScene(sheet.topRight()).x() - canvas()->mapFromScene(sheet.topLeft()).x(),
              viewport()->width());
    // For this window size the fitted zoom stays above 0.25.
    EXPECT_GT(designer->zoom(), 0.25);
}

} // namespace

namespace {

// A contract-like layout: a logo in the title's corner, a data band over the order's lines.
const char *kContract = R"(<report name="合同">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <band kind="reportTitle" height="30">
    <picture name="gsbz" x="0" y="0" width="30" height="20"/>
    <text name="gsmc" x="40" y="2" width="100" height="8">[gs."中文名称"]</text>
  </band>
  <band kind="data" height="8" dataset="sdbst">
    <text name="xh" x="0" y="0" width="10" height="8">[Line#]</text>
  </band>
</report>)";

// Reuses DesignerTest's helpers on the contract layout; sdbst is bound with two fields and no rows
// before open(), so the field list can show them.
class DesignerFieldsTest : public DesignerTest
{
protected:
    void SetUp() override
    {
        report = loadReport(k(kContract));
        report.bindDataset(QStringLiteral("sdbst"),
                           ReportDataset({QStringLiteral("名称"), QStringLiteral("规格型号")}, {}));
        open();
    }
    QTreeWidgetItem *fieldItem(const QString &text)
    {
        // Searches the whole tree for an exact caption and returns the first hit, or null.
        const QList<QTreeWidgetItem *> found = designer->fieldList()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(DesignerFieldsTest, AFieldDoubleClickedGoesIntoItsDataBandAsItsExpression)
{
    QTreeWidgetItem *item = fieldItem(QStringLiteral("规格型号"));
    ASSERT_TRUE(item) << "the field list names the dataset's fields";
    // Besides the dataset's fields, the list offers the row number under its own caption.
    EXPECT_TRUE(fieldItem(QStringLiteral("序号")));
    // Emitting itemDoubleClicked acts as the user's double-click on the field.
    emit designer->fieldList()->itemDoubleClicked(item, 0);
    const ReportObject *added = designer->currentObject();
    ASSERT_TRUE(added);
    // The field becomes an expression quoting the dataset and field names, placed in band 1, the
    // data band bound to sdbst.
    EXPECT_EQ(added->text, QStringLiteral("[sdbst.\"规格型号\"]"));
    EXPECT_EQ(designer->selection().last().band, 1);
    EXPECT_FALSE(added->rect.intersects(rectOf("xh"))) << "not over the row number";
}

TEST_F(DesignerFieldsTest, NewObjectsGoWhereTheUserClickedElseWhereNothingIs)
{
    designer->setCurrentBand(0);
    // With no click, the new object goes to a free spot in the title band, clear of the logo and
    // the company name.
    action("addTextAction")->trigger();
    EXPECT_FALSE(rectOf("text1").intersects(rectOf("gsbz"))) << "not over the logo";
    EXPECT_FALSE(rectOf("text1").intersects(rectOf("gsmc")));

    // A click on empty paper at (150, 22) sets where the next object goes; only one object uses
    // that point.
    click(0, QPointF(150, 22));
    action("addTextAction")->trigger();
    EXPECT_EQ(rectOf("text2").topLeft(), QPointF(150, 22));
    action("addTextAction")->trigger();
    EXPECT_NE(rectOf("text3").topLeft(), QPointF(150, 22)) << "a click places one object";
}

TEST_F(DesignerFieldsTest, AFieldDroppedOnThePageLandsThere)
{
    // The drop point is scrolled into view so viewportPoint maps it inside the viewport.
    reveal(0, QPointF(120, 20), QPointF(120, 20));
    const QPoint at = designer->viewportPoint(0, QPointF(120, 20));
    QMimeData data;
    data.setText(QStringLiteral("[sdbst.\"名称\"]"));
    // The drag-enter must be accepted before the drop is taken; both events go straight to the
    // viewport.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &drop);
    const ReportObject *added = designer->currentObject();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->text, QStringLiteral("[sdbst.\"名称\"]"));
    EXPECT_EQ(designer->selection().last().band, 0);
    // The 0.5 mm tolerance allows for the conversion from pixels back to millimetres.
    EXPECT_NEAR(added->rect.x(), 120, 0.5);
    EXPECT_NEAR(added->rect.y(), 20, 0.5);
}

TEST(DesignerDisplayText, ShowsFieldsByTheirNames)
{
    // Field references show as the bare field name in 【】, built-in variables and sums get
    // captions, and text with no recognised reference, including an unknown [kh] or an expression
    // like [a - b], is left as written.
    const std::pair<const char *, const char *> cases[] = {
        {"[sdbst.\"规格型号\"]", "【规格型号】"},
        {"[sdbst.名称]", "【名称】"},
        {"[Line#]", "【序号】"},
        {"第[Page#]页共[TotalPages#]页", "第【页码】页共【总页数】页"},
        {"合计：[SUM(<sdbst.\"金额\">)]", "合计：【金额合计】"},
        {"[SUM(<sdbst.\"金额\">, Page)]", "【金额本页合计】"},
        {"[kh]", "[kh]"},
        {"电话: 1", "电话: 1"},
        {"[a - b]", "[a - b]"},
    };
    for (const auto &[text, shown] : cases)
        EXPECT_EQ(ReportDesigner::displayText(k(text)), k(shown)) << text;
}

} // namespace
