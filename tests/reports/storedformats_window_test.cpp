/*
 * Tests LoadStoredFormat, which looks up a report layout by name in the bbmc table, together with
 * fillCompanyObjects and ShowReport. StoredFormats runs once per database engine: SetUp empties
 * bbmc and inserts six rows covering a valid layout, empty and null layouts, two names differing
 * only in case, and damaged XML. CompanyObjects writes the company record and reloads it through
 * ctx. It then checks that the objects gsmc, gsdz, dhcz and gsbz of a loaded layout receive the
 * name, address, phone with fax, and logo. ShowReport is tested with the modal preview and with a
 * scoped handler.
 */
#include "reports/storedformats.h"

#include "app/companystore.h"
#include "reports/report.h"
#include "support/guitest.h"
#include "support/modal.h"

#include <QBuffer>
#include <QImage>

namespace {

QByteArray layoutNamed(const QString &name)
{
    // %1 becomes the layout name, which the tests read back to tell which row was loaded; GSDZ's
    // upper case checks that object lookup ignores case.
    return QStringLiteral(R"(<report name="%1"><page width="210" height="140"/>
        <band kind="reportTitle" height="30">
          <text name="gsmc" x="0" y="0" width="190" height="8"/>
          <text name="GSDZ" x="0" y="8" width="190" height="8"/>
          <text name="dhcz" x="0" y="16" width="190" height="8"/>
          <picture name="gsbz" x="0" y="0" width="20" height="20"/>
        </band></report>)")
        .arg(name)
        .toUtf8();
}

class StoredFormats : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // If the base SetUp skipped the test, there is nothing to seed.
        if (IsSkipped())
            return;
        // Only the formats of this test, whatever a new database comes with.
        db().exec(QStringLiteral("DELETE FROM bbmc"));
        add(QStringLiteral("制作合同"), layoutNamed(QStringLiteral("合同")));
        // Empty bytes here and a typed null QVariant next: both rows exist, yet each counts as no
        // format.
        add(QStringLiteral("送货单"), QByteArray(""));
        add(QStringLiteral("收据"), QVariant(QMetaType(QMetaType::QByteArray)));
        // The same name in other letter case; the first inserted row, 对账一, is the one found.
        add(QStringLiteral("JHDZD"), layoutNamed(QStringLiteral("对账一")));
        add(QStringLiteral("jhdzd"), layoutNamed(QStringLiteral("对账二")));
        add(QStringLiteral("对账单"), QByteArray("<report><band kind=\"data\"")); // damaged
    }

    void add(const QString &name, const QVariant &layout)
    {
        db().exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc) VALUES (:n, :bc)"),
                  {{QStringLiteral("n"), name}, {QStringLiteral("bc"), layout}});
    }
};

TEST_P(StoredFormats, FindsTheFirstFormatOfTheNameIgnoringLetterCase)
{
    struct Case
    {
        QString asked;
        QString loaded; // layout name, empty: no format
    };
    const Case cases[] = {
        {QStringLiteral("制作合同"), QStringLiteral("合同")},
        {QStringLiteral("jhdzd"), QStringLiteral("对账一")},
        {QStringLiteral("JhDzD"), QStringLiteral("对账一")},
        {QStringLiteral("送货单"), {}},
        {QStringLiteral("收据"), {}},
        {QStringLiteral("实收一览表"), {}},
        {QStringLiteral("制作合同 "), {}},
    };
    for (const Case &c : cases) {
        Report report;
        report.loadFromBytes(layoutNamed(QStringLiteral("原来的")));
        report.bindDataset(QStringLiteral("sdbst"), ReportDataset({QStringLiteral("a")}, {{1}}));
        // The name matches ignoring letter case but not trailing spaces, so '制作合同 ' finds nothing.
        const bool found = LoadStoredFormat(db(), report, c.asked);
        EXPECT_EQ(found, !c.loaded.isEmpty()) << c.asked.toStdString();
        // Without a format the report stays as it was; with one it holds only the new layout.
        EXPECT_EQ(report.layout().name, c.loaded.isEmpty() ? QStringLiteral("原来的") : c.loaded)
            << c.asked.toStdString();
        EXPECT_NE(report.data().dataset(QStringLiteral("sdbst")), nullptr) << "bound datasets stay";
    }
}

TEST_P(StoredFormats, DamagedLayoutIsAFormatWhosePreviewShowsTheError)
{
    Report report;
    ScriptedUi ui;
    // A damaged layout still counts as found, and it leaves an empty report carrying an error
    // text.
    ASSERT_TRUE(LoadStoredFormat(db(), report, QStringLiteral("对账单")));
    EXPECT_TRUE(report.isEmpty());
    EXPECT_TRUE(report.errorString().startsWith(QStringLiteral("报表格式已损坏")))
        << report.errorString().toStdString();
    // With an error set, the preview is replaced by one message captioned 信息 that carries the
    // error text.
    ShowReport(report, nullptr, ui);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, report.errorString());
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
}

INSTANTIATE_ENGINES(StoredFormats);

QByteArray pngOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding as PNG preserves the 7 × 5 size that the logo check reads back after decoding.
    image.save(&buffer, "PNG");
    return bytes;
}

class CompanyObjects : public GuiTest
{
};

TEST_F(CompanyObjects, AreFilledFromTheCompanyRecordOfTheDatabase)
{
    db().exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = :n, 公司地址 = :a, 公司电话 = :t, 公司传真 = "
                             ":f, 公司图标 = :logo"),
              {{QStringLiteral("n"), QStringLiteral("明辉广告")},
               {QStringLiteral("a"), QStringLiteral("广州市白云区")},
               {QStringLiteral("t"), QStringLiteral("020-1111")},
               {QStringLiteral("f"), QStringLiteral("020-2222")},
               {QStringLiteral("logo"), pngOf(QSize(7, 5))}});
    db().exec(QStringLiteral("DELETE FROM bbmc"));
    db().exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc) VALUES (:n, :bc)"),
              {{QStringLiteral("n"), QStringLiteral("送货单")},
               {QStringLiteral("bc"), layoutNamed(QStringLiteral("送货"))}});
    // Without this, ctx->company() would not reflect the UPDATE above.
    ctx->reloadCompany();

    Report report;
    ASSERT_TRUE(LoadStoredFormat(db(), report, QStringLiteral("送货单")));
    fillCompanyObjects(report, ctx->company());
    const ReportLayout &layout = report.layout();
    EXPECT_EQ(layout.findObject(QStringLiteral("gsmc"))->text, QStringLiteral("明辉广告"));
    EXPECT_EQ(layout.findObject(QStringLiteral("gsdz"))->text, QStringLiteral("广州市白云区"));
    // Phone and fax combine into the single dhcz text.
    EXPECT_EQ(layout.findObject(QStringLiteral("dhcz"))->text,
              QStringLiteral("电话: 020-1111 传真: 020-2222"));
    // The logo bytes land in gsbz's picture and decode to the stored size.
    EXPECT_EQ(QImage::fromData(layout.findObject(QStringLiteral("gsbz"))->picture).size(), QSize(7, 5));
}

TEST_F(CompanyObjects, LayoutWithoutThemPrintsWithoutLogoOrError)
{
    Report report;
    ASSERT_TRUE(report.loadFromBytes(R"(<report><band kind="reportTitle" height="10">
        <text name="title" x="0" y="0" width="100" height="10">送货单</text></band></report>)"));
    CompanyRecord company;
    company.fields.insert(QStringLiteral("中文名称"), QStringLiteral("明辉广告"));
    company.logo = pngOf(QSize(4, 4));
    // The layout has none of the company object names, so only the title prints and no error
    // arises.
    fillCompanyObjects(report, company);
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1);
    ASSERT_EQ(prepared.pages[0].items.size(), 1);
    EXPECT_EQ(prepared.pages[0].items[0].text, QStringLiteral("送货单"));
}

TEST_F(CompanyObjects, ShowReportOpensTheModalPreviewOrTheInstalledHandler)
{
    Report report;
    ASSERT_TRUE(report.loadFromBytes(layoutNamed(QStringLiteral("收据"))));
    QString shownTitle;
    // Closes the dialog as soon as it opens so that ShowReport returns; its title joins 打印预览 with
    // the layout name.
    onNextModal([&shownTitle](QWidget *w) {
        shownTitle = w->windowTitle();
        w->close();
    });
    ShowReport(report, nullptr, ui);
    EXPECT_EQ(shownTitle, QStringLiteral("打印预览 - 收据"));

    int handled = 0;
    {
        // While this handler exists, ShowReport hands the same report to it instead of opening a
        // preview.
        ScopedShowReportHandler handler([&](Report &shown) {
            ++handled;
            EXPECT_EQ(&shown, &report);
        });
        ShowReport(report, nullptr, ui);
    }
    EXPECT_EQ(handled, 1);
    // A valid layout shows no message on either path.
    EXPECT_TRUE(ui.messages.isEmpty());
}

} // namespace
